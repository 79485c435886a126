/*
 * Codes a sweep's volts for transfer and describes the coding. CodeWaveform has PreambleOf find
 * the scale from the samples, then passes that one preamble both to FormatPreamble and to
 * EncodeWaveform, so the text and the bytes agree. BYTE and WORD samples go through Code; ASCii
 * ones are written as volts.
 */
#include "waveformBlock.h"

#include <algorithm>
#include <cmath>

#include "scpiResponse.h"

namespace {

/// The codes either side of the reference a format has.
double HalfRange(WaveformFormat format) {
    return format == WaveformFormat::Word ? 32767.0 : 127.0;
}

double Reference(WaveformFormat format) {
    return format == WaveformFormat::Word ? 32768.0 : 128.0;
}

// With a largest magnitude of 2 V in BYTE the step is 2/127 V and the reference 128: +2 V gives
// 255, 0 V gives 128 and -2 V gives 1. The clamp matters when the preamble was made from other
// samples.
long Code(double volts, const WaveformPreamble& preamble) {
    const double top = 2 * preamble.yReference - 1;
    const double code = std::round(volts / preamble.yIncrement + preamble.yReference);
    // A sample that is no number has no code: it goes to the reference (0 V).
    if (!std::isfinite(code))
        return static_cast<long>(preamble.yReference);
    return static_cast<long>(std::clamp(code, 0.0, top));
}

}  // namespace

WaveformPreamble PreambleOf(const std::vector<double>& volts, double intervalS, WaveformFormat format) {
    WaveformPreamble preamble;
    preamble.format = format;
    preamble.points = volts.size();
    preamble.xIncrement = intervalS;
    double largest = 0.0;
    for (double v : volts) {
        // With an infinite sample let in, the step would be infinite and each sample would code to
        // the reference.
        if (std::isfinite(v))
            largest = std::max(largest, std::abs(v));
    }
    // A flat zero sweep still needs a step a client can divide by.
    if (largest == 0.0)
        largest = 1e-3;
    // yReference stays 0 here, so the usual formula with a step of 1 gives the volts unchanged.
    if (format == WaveformFormat::Ascii) {
        preamble.yIncrement = 1.0;
        return preamble;
    }
    preamble.yIncrement = largest / HalfRange(format);
    preamble.yReference = Reference(format);
    return preamble;
}

std::string FormatPreamble(const WaveformPreamble& p) {
    // The enum's own numbers go to the client, so renumbering WaveformFormat changes the answer.
    return FormatScpiNr1(static_cast<int>(p.format)) + ",0," +
           FormatScpiNr1(static_cast<long long>(p.points)) + ",1," + FormatScpiNr3(p.xIncrement) + "," +
           FormatScpiNr3(p.xOrigin) + "," + FormatScpiNr3(p.xReference) + "," + FormatScpiNr3(p.yIncrement) +
           "," + FormatScpiNr3(p.yOrigin) + "," + FormatScpiNr3(p.yReference);
}

std::string EncodeWaveform(const std::vector<double>& volts, const WaveformPreamble& preamble) {
    std::string bytes;
    switch (preamble.format) {
        case WaveformFormat::Byte:
            bytes.reserve(volts.size());
            for (double v : volts)
                bytes.push_back(static_cast<char>(Code(v, preamble)));
            break;
        case WaveformFormat::Word:
            bytes.reserve(2 * volts.size());
            for (double v : volts) {
                const long code = Code(v, preamble);
                // Code 40000, 0x9C40, is sent as 0x40 and then 0x9C.
                bytes.push_back(static_cast<char>(code & 0xff));
                bytes.push_back(static_cast<char>(code >> 8));
            }
            break;
        case WaveformFormat::Ascii:
            bytes.reserve(14 * volts.size());
            for (std::size_t i = 0; i < volts.size(); ++i) {
                if (i)
                    bytes.push_back(',');
                bytes += FormatScpiNr3(volts[i]);
            }
            break;
    }
    return bytes;
}

CodedWaveform CodeWaveform(const std::vector<double>& volts, double intervalS, WaveformFormat format) {
    const WaveformPreamble preamble = PreambleOf(volts, intervalS, format);
    return CodedWaveform{FormatPreamble(preamble), FormatScpiBlock(EncodeWaveform(volts, preamble))};
}
