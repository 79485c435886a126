/*
 * Reads a sweep saved as CSV back into traces and a sample interval. ReadReferenceCsv calls
 * ReadCsv and turns a lack of memory into a message; ReadCsv splits the text into lines, makes one
 * trace per header column after the time, and then appends each row's cells to those traces. It
 * stops at the first fault and returns it with its line and, where it can, its column. An empty
 * string means success.
 */
#include "referenceCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <sstream>

namespace {

/// The line's cells, split at commas, blanks around each removed.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    while (true) {
        const size_t comma = line.find(',', start);
        std::string cell = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // In a cell of blanks alone nothing is found, so npos erases the whole cell; the line
        // below then adds 1 to npos, which wraps to 0 and is harmless on the empty string.
        cell.erase(0, cell.find_first_not_of(" \t"));
        cell.erase(cell.find_last_not_of(" \t") + 1);
        cells.push_back(cell);
        if (comma == std::string::npos)
            return cells;
        start = comma + 1;
    }
}

/// The whole cell as one finite number, whatever the locale.
bool ParseNumber(const std::string& cell, double* number) {
    if (cell.empty())
        return false;
    const char* end = cell.data() + cell.size();
    const std::from_chars_result result = std::from_chars(cell.data(), end, *number);
    // Text left over, as in "1.5V", is refused, and so is a number too large for a double.
    // from_chars also reads "inf" and "nan", which isfinite turns away.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(*number);
}

std::string Line(size_t number) {
    return "line " + std::to_string(number);
}

std::string ReadCsv(const std::string& text, ReferenceSweep* sweep, const MathColumnFilter& isMath);

/// A math trace's column header, "<name> (<unit>)", split; false for another.
bool MathHeader(const std::string& cell, const MathColumnFilter& isMath, ReferenceTrace* trace) {
    // Takes the last " (", so the name itself may hold brackets. For "A-B (V)" `open` is 3, the
    // name is the first 3 characters, and the unit starts at 5 and is 7 - 3 - 3 = 1 long.
    const size_t open = cell.rfind(" (");
    if (!isMath || open == std::string::npos || open == 0 || cell.back() != ')')
        return false;
    const std::string name = cell.substr(0, open);
    if (!isMath(name))
        return false;
    *trace = {0, {}, name, cell.substr(open + 2, cell.size() - open - 3)};
    return true;
}

}  // namespace

std::string SampleIntervalFault(double seconds) {
    if (std::isfinite(seconds) && seconds >= 1e-12 && seconds <= 3600)
        return std::string();
    // A stream prints a tiny interval as 2e-13, where std::to_string would show 0.000000.
    std::ostringstream why;
    why << "the samples lie " << seconds << " s apart, not a picosecond to an hour";
    return why.str();
}

std::string ReadReferenceCsv(const std::string& text, ReferenceSweep* sweep, const MathColumnFilter& isMath) {
    try {
        return ReadCsv(text, sweep, isMath);
    } catch (const std::bad_alloc&) {
        return "it is too large to read into the memory left";
    }
}

namespace {

std::string ReadCsv(const std::string& text, ReferenceSweep* sweep, const MathColumnFilter& isMath) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
        // One more than the limit, for the header. Checked while splitting, so an oversized text
        // is given up early.
        if (lines.size() > kMostReferenceRows + 1)
            return "it has more than " + std::to_string(kMostReferenceRows) +
                   " rows, more than any sweep this program saves";
    }
    if (lines.empty())
        return "the file is empty";

    const std::vector<std::string> header = Cells(lines[0]);
    double secondsPerUnit = 0;
    if (header[0] == "Time (ms)")
        secondsPerUnit = 1e-3;
    else if (header[0] == "Time  (s)")
        secondsPerUnit = 1;
    else
        return Line(1) + ": not a sweep saved by this program (it starts \"Time (ms)\" or \"Time  (s)\")";
    // Filled here and moved to the caller's sweep at the very end, so a fault leaves theirs as it
    // was.
    ReferenceSweep read;
    for (size_t c = 1; c < header.size(); ++c) {
        const std::string& cell = header[c];
        ReferenceTrace math;
        if (MathHeader(cell, isMath, &math)) {
            const bool repeated = std::any_of(read.traces.begin(), read.traces.end(),
                                              [&](const ReferenceTrace& t) { return t.name == math.name; });
            if (repeated)
                return Line(1) + ", column " + std::to_string(c + 1) + ": \"" + cell + "\" comes twice";
            read.traces.push_back(std::move(math));
            continue;
        }
        // "Ch 3 (volts)" is 12 characters with the digit at index 3, giving input 3. Whatever does
        // not match becomes 0, and the range check below refuses that along with digits such as 0
        // or 7.
        const int input = cell.size() == 12 && cell.rfind("Ch ", 0) == 0 && cell.substr(4) == " (volts)"
                              ? cell[3] - '0'
                              : 0;
        const bool repeated =
            std::any_of(read.traces.begin(), read.traces.end(),
                        [input](const ReferenceTrace& trace) { return trace.input == input; });
        if (input < 1 || input > 4 || repeated)
            return Line(1) + ", column " + std::to_string(c + 1) + ": \"" + cell +
                   "\" is not an input's column";
        read.traces.push_back({input, {}, {}, {}});
    }
    if (read.traces.empty())
        return Line(1) + ": the file holds no input's column";

    std::vector<double> times;
    // Runs in parallel with the traces. Each header column after the first has added exactly one
    // trace, so column c belongs to index c - 1 in both.
    std::vector<bool> ended(read.traces.size(), false);
    for (size_t n = 1; n < lines.size(); ++n) {
        // The file ends with a line break: nothing after the last one.
        if (n + 1 == lines.size() && lines[n].empty())
            break;
        const std::vector<std::string> cells = Cells(lines[n]);
        if (cells.size() != header.size())
            return Line(n + 1) + ": " + std::to_string(cells.size()) +
                   (cells.size() == 1 ? " cell" : " cells") + ", where the header has " +
                   std::to_string(header.size());
        double time = 0;
        if (!ParseNumber(cells[0], &time))
            return Line(n + 1) + ", column 1: \"" + cells[0] + "\" is not a time";
        // An equal time is refused too, so the times rise strictly and the interval comes out
        // above zero.
        if (!times.empty() && time <= times.back())
            return Line(n + 1) + ", column 1: the time goes back";
        times.push_back(time);
        for (size_t c = 1; c < cells.size(); ++c) {
            ReferenceTrace& trace = read.traces[c - 1];
            // A math trace's value that is not finite is saved as an empty cell.
            if (trace.input == 0 && cells[c].empty()) {
                // Holding the place with a NaN keeps the later values of this trace at the index
                // of their times.
                trace.volts.push_back(std::numeric_limits<double>::quiet_NaN());
                continue;
            }
            // A column shorter than the others ends in empty cells.
            if (cells[c].empty()) {
                ended[c - 1] = true;
                continue;
            }
            double volts = 0;
            if (!ParseNumber(cells[c], &volts))
                return Line(n + 1) + ", column " + std::to_string(c + 1) + ": \"" + cells[c] +
                       "\" is not a number";
            // An input's column may stop early but not resume: a gap would move the later samples
            // to earlier times.
            if (ended[c - 1])
                return Line(n + 1) + ", column " + std::to_string(c + 1) +
                       ": a sample after the column ended";
            read.traces[c - 1].volts.push_back(volts);
        }
    }
    // Two times are needed for the division by size - 1 below. Times 0, 0.5 and 1.0 in ms give 1.0
    // / 2 * 1e-3 = 0.0005 s.
    if (times.size() < 2)
        return "it holds " + std::string(times.empty() ? "no samples" : "only one sample") +
               ", too few to draw";
    // From the first and last times: each is rounded to its five decimals.
    read.intervalSeconds = (times.back() - times.front()) / (times.size() - 1) * secondsPerUnit;
    const std::string interval = SampleIntervalFault(read.intervalSeconds);
    if (!interval.empty())
        return interval;
    *sweep = std::move(read);
    return std::string();
}

}  // namespace
