// The measurement logger's CSV, written while it runs: a row at a time, each
// in one write, so that a crash loses at most the row being written, and a
// row that cannot be written whole is taken back, so that what is on disk
// stays a valid CSV whatever stopped it.
#ifndef VANTOR_MEASUREMENT_LOG_H
#define VANTOR_MEASUREMENT_LOG_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MeasurementLog {
public:
    using Clock = std::chrono::system_clock;

    MeasurementLog() = default;
    MeasurementLog(const MeasurementLog&) = delete;
    MeasurementLog& operator=(const MeasurementLog&) = delete;
    ~MeasurementLog();

    /// Creates (or empties) the file at `path` and writes the settings as
    /// "# key: value" lines, then the column titles: "time", "seconds", each
    /// of `columns`, "event". False, with Error() saying why, when it cannot.
    bool Open(const std::string& path, const std::vector<std::pair<std::string, std::string>>& settings,
              const std::vector<std::string>& columns);
    /// A row of readings, one per column given to Open; an empty cell for
    /// each that could not be made. False, the file closed, on an error.
    bool WriteRow(Clock::time_point when, double seconds, const std::vector<std::optional<double>>& values);
    /// A row that says what happened ("instrument lost"), its readings empty.
    bool WriteEvent(Clock::time_point when, double seconds, const std::string& event);
    void Close();

    bool IsOpen() const { return fd >= 0; }
    /// Why the last call failed, as a sentence.
    const std::string& Error() const { return error; }
    /// The bytes written so far.
    std::uintmax_t Size() const { return size; }
    /// Rows written so far, events included, titles not.
    std::uintmax_t Rows() const { return rows; }

private:
    bool WriteLine(const std::string& line);
    bool Fail(const std::string& why);

    int fd = -1;
    std::size_t columnCount = 0;
    std::uintmax_t size = 0;
    std::uintmax_t rows = 0;
    std::string error;
    Clock::time_point lastSync{};
};

/// `when` as ISO 8601 in UTC with milliseconds: "2027-01-04T16:20:00.123Z".
std::string Iso8601(MeasurementLog::Clock::time_point when);
/// The shortest text that reads back as `value`, a full stop whatever the
/// locale; empty for infinity or NaN.
std::string CsvNumber(double value);

#endif  // VANTOR_MEASUREMENT_LOG_H
