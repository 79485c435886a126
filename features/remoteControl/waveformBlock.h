// One input's sweep as a client reads it: the samples coded in BYTE, WORD
// or ASCii and the preamble that turns the codes back into volts.
#ifndef VANTOR_WAVEFORM_BLOCK_H
#define VANTOR_WAVEFORM_BLOCK_H

#include <string>
#include <vector>

enum class WaveformFormat { Word = 0, Byte = 1, Ascii = 2 };

/// The ten fields of the preamble. yorigin is always 0, so that
/// volts = (code - yreference) * yincrement in both common dialects.
struct WaveformPreamble {
    WaveformFormat format = WaveformFormat::Byte;
    std::size_t points = 0;
    double xIncrement = 0.0;
    double xOrigin = 0.0;
    double xReference = 0.0;
    double yIncrement = 0.0;
    double yOrigin = 0.0;
    double yReference = 0.0;
};

/// The codes' scale for these samples: the largest magnitude reaches the
/// top code, so nothing clips and a step is as fine as the format allows.
WaveformPreamble PreambleOf(const std::vector<double>& volts, double intervalS, WaveformFormat format);

/// "format,type,points,count,xincrement,xorigin,xreference,yincrement,yorigin,yreference".
std::string FormatPreamble(const WaveformPreamble& preamble);

/// The block's bytes, without its header: one unsigned byte a sample, two
/// (least significant first, as pyvisa and the common scopes read them) or
/// comma-separated volts.
std::string EncodeWaveform(const std::vector<double>& volts, const WaveformPreamble& preamble);

/// What a client reads of one source's samples in one format: the
/// preamble's text and the definite-length block, header and bytes.
struct CodedWaveform {
    std::string preamble;
    std::string block;
};

CodedWaveform CodeWaveform(const std::vector<double>& volts, double intervalS, WaveformFormat format);

#endif  // VANTOR_WAVEFORM_BLOCK_H
