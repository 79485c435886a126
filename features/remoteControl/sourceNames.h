// The sources a client names, the inputs then the math traces, as the
// waveform, spectrum and measurement commands take and answer them.
#ifndef VANTOR_SOURCE_NAMES_H
#define VANTOR_SOURCE_NAMES_H

#include <cstddef>
#include <string>

class ScpiCall;

/// "CHANnel<n>" of argument `index`, 1 to 4.
int SourceChannel(const ScpiCall& call, std::size_t index);
/// "CHANnel<n>" (1 to 4) or "MATH<n>" (5 to 8, after the inputs) of argument `index`.
int WaveformSource(const ScpiCall& call, std::size_t index);

/// "CHAN2".
std::string ChannelName(int n);
/// "CHAN2", "MATH1" for source 5.
std::string WaveformSourceName(int source);

#endif  // VANTOR_SOURCE_NAMES_H
