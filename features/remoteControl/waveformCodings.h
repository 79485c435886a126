// The waveform sources' codings kept while the samples they were made from
// stay the same: a client reading one sweep again and again is served the
// bytes made at its first read, not a new coding each time.
#ifndef VANTOR_WAVEFORM_CODINGS_H
#define VANTOR_WAVEFORM_CODINGS_H

#include <array>
#include <functional>

#include "waveformBlock.h"

class WaveformCodings {
public:
    static constexpr int kSources = 8;  ///< 1 to 4 the inputs, 5 to 8 the math traces

    /// The coding of `source` in `format` whose samples carry `stamp` (a
    /// sweep's serial, a revision): `code` makes it when the one kept is of
    /// another stamp, or there is none.
    const CodedWaveform& Get(int source, WaveformFormat format, unsigned long stamp,
                             const std::function<CodedWaveform()>& code);

private:
    struct Kept {
        bool made = false;
        unsigned long stamp = 0;
        CodedWaveform coded;
    };
    std::array<std::array<Kept, 3>, kSources> kept_;
};

#endif  // VANTOR_WAVEFORM_CODINGS_H
