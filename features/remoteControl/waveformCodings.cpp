/*
 * Keeps one coding for each source and format, and runs the caller's coder only when none is made
 * or the stamp differs.
 */
#include "waveformCodings.h"

#include <stdexcept>

const CodedWaveform& WaveformCodings::Get(int source, WaveformFormat format, unsigned long stamp,
                                          const std::function<CodedWaveform()>& code) {
    if (source < 1 || source > kSources)
        throw std::out_of_range("no waveform source " + std::to_string(source));
    Kept& kept = kept_[source - 1][static_cast<int>(format)];
    if (!kept.made || kept.stamp != stamp) {
        // Not made until the coding has succeeded: a throw keeps nothing.
        kept.made = false;
        kept.coded = code();
        kept.stamp = stamp;
        kept.made = true;
    }
    // The reference is to the slot itself, so a later stamp's coding overwrites what it shows.
    return kept.coded;
}
