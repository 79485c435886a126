/*
 * Writes measurements to a CSV file through a bare file descriptor, so a row has been handed to
 * the system when its call returns. Open writes the settings as "# " lines and then the column
 * header; WriteRow and WriteEvent each build one line with as many cells as that header and pass
 * it to WriteLine, which writes it, counts the bytes and syncs from time to time. On a failure
 * Fail keeps the reason and closes the file, so later writes fail until Open succeeds again.
 */
#include "measurementLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

namespace {

/// Data reach the disk at most this long after their row was written: a
/// sync per row would cost a disk's latency per sweep.
constexpr auto kSyncEvery = std::chrono::seconds(1);

/// A cell as RFC 4180 has it: quoted when it holds a comma, quote or line end.
std::string Cell(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string Reason(int code) {
    switch (code) {
        case ENOSPC:
            return "The disk is full.";
        case EFBIG:
            return "The file has grown as large as this system allows.";
        case EDQUOT:
            return "The disk quota is used up.";
        case EACCES:
        case EPERM:
            return "Permission denied.";
        case ENOENT:
            return "The folder does not exist.";
        case EROFS:
            return "The disk is read-only.";
        default:
            return std::string(std::strerror(code)) + ".";
    }
}

}  // namespace

std::string Iso8601(MeasurementLog::Clock::time_point when) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    // Division rounds toward zero, so a time before 1970 is shifted to round down: -1 ms gives
    // second -1 and 999 ms, not a negative millisecond field.
    const std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm parts{};
    gmtime_r(&secs, &parts);
    char text[64];
    const int millis = static_cast<int>(ms - static_cast<long long>(secs) * 1000);
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return text;
}

std::string CsvNumber(double value) {
    if (!std::isfinite(value))
        return {};
    // The shortest text that reads back as the same double takes at most 24 characters. to_chars
    // ignores the locale, so no decimal comma can split a cell.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

MeasurementLog::~MeasurementLog() {
    Close();
}

bool MeasurementLog::Open(const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& settings,
                          const std::vector<std::string>& columns) {
    Close();
    error.clear();
    size = 0;
    rows = 0;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return Fail(Reason(errno));
    columnCount = columns.size();
    std::string header;
    for (const auto& [key, value] : settings)
        header += "# " + key + ": " + value + "\n";
    header += "time,seconds";
    for (const std::string& column : columns)
        header += "," + Cell(column);
    header += ",event\n";
    return WriteLine(header);
}

bool MeasurementLog::WriteRow(Clock::time_point when, double seconds,
                              const std::vector<std::optional<double>>& values) {
    std::string line = Iso8601(when) + "," + CsvNumber(seconds);
    // Counts by the header's columns, not by `values`, so the event cell stays in place: with 2
    // columns and the one value 1.5 the row ends in ",1.5,,".
    for (std::size_t c = 0; c < columnCount; ++c) {
        line += ',';
        if (c < values.size() && values[c])
            line += CsvNumber(*values[c]);
    }
    line += ",\n";
    return WriteLine(line) && ++rows;
}

bool MeasurementLog::WriteEvent(Clock::time_point when, double seconds, const std::string& event) {
    std::string line =
        Iso8601(when) + "," + CsvNumber(seconds) + std::string(columnCount, ',') + "," + Cell(event) + "\n";
    return WriteLine(line) && ++rows;
}

bool MeasurementLog::WriteLine(const std::string& line) {
    if (fd < 0)
        return Fail("The file is not open.");
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Kept now, because ftruncate may overwrite errno. With 500 bytes in the file and 30
            // of an 80-byte row written, the file is cut back to 500, as `size` still leaves this
            // row out.
            const int code = n < 0 ? errno : ENOSPC;
            // Half a row would leave a file no CSV reader takes.
            if (done > 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0)
                return Fail(Reason(code) + " The last row could not be taken back.");
            return Fail(Reason(code));
        }
        done += static_cast<std::size_t>(n);
    }
    size += line.size();
    // A file whose folder was removed takes writes that no one will read.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink == 0)
        return Fail("The file or its folder was removed.");
    const auto now = Clock::now();
    // Rows written since the last sync are synced by Close at the latest.
    if (now - lastSync >= kSyncEvery) {
        ::fdatasync(fd);
        lastSync = now;
    }
    return true;
}

bool MeasurementLog::Fail(const std::string& why) {
    error = why;
    Close();
    return false;
}

void MeasurementLog::Close() {
    // A negative `fd` means closed, so Open, Fail and the destructor can all call this without
    // asking first.
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::close(fd);
    fd = -1;
}
