// Reading back the sweep CSV the program saves, to keep it as a reference
// trace: the time column and one volts column for each input it holds.
#ifndef VANTOR_REFERENCE_CSV_H
#define VANTOR_REFERENCE_CSV_H

#include <functional>
#include <string>
#include <vector>

/// One input or math trace of a sweep as saved.
struct ReferenceTrace {
    int input = 1;  ///< 1 to 4; 0 for a math trace
    std::vector<double> volts;
    std::string name;  ///< a math trace's, as its column is headed
    std::string unit;  ///< a math trace's
};

struct ReferenceSweep {
    double intervalSeconds = 0;  ///< between two samples
    std::vector<ReferenceTrace> traces;
};

/// The most rows a saved sweep has: one input at the slowest time bases,
/// 12 divisions of 400 samples each, four times over.
constexpr std::size_t kMostReferenceRows = 48 * 400;

/// Why samples `seconds` apart cannot be a sweep to draw: not a finite,
/// positive time, or outside a picosecond to an hour; empty when they can.
std::string SampleIntervalFault(double seconds);

/// Reads a CSV as the program writes it ("Time (ms)" or "Time  (s)", then
/// "Ch N (volts)" columns, then math traces' "<name> (<unit>)" columns for
/// each name `isMath` takes, whose empty cells are values that were not
/// finite). On success fills `sweep` and returns an empty string; otherwise
/// returns why, naming the line, and leaves `sweep` alone.
using MathColumnFilter = std::function<bool(const std::string& name)>;
std::string ReadReferenceCsv(const std::string& text, ReferenceSweep* sweep,
                             const MathColumnFilter& isMath = {});

#endif  // VANTOR_REFERENCE_CSV_H
