// What the recording tests share: the files read back as a CSV reader
// takes them, A1 and A2 set on the instrument, and a file size limit.
#ifndef VANTOR_RECORDING_FILES_H
#define VANTOR_RECORDING_FILES_H

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "files.h"
#include "mainframe.h"

namespace recording_test {

namespace fs = std::filesystem;

inline std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(separator, at)) != std::string::npos; at = next + 1)
        parts.push_back(text.substr(at, next - at));
    parts.push_back(text.substr(at));
    return parts;
}

/// A log as read back: its titles and rows of cells, the settings skipped.
struct LogFile {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> rows;
    bool whole = true;  ///< every row has the titles' cells and the file ends a line

    explicit LogFile(const fs::path& path) {
        const std::string text = ReadFile(path);
        whole = !text.empty() && text.back() == '\n';
        for (const std::string& line : Split(text, '\n')) {
            if (line.empty() || line[0] == '#')
                continue;
            std::vector<std::string> cells = Split(line, ',');
            if (titles.empty())
                titles = cells;
            else
                rows.push_back(cells);
            whole = whole && cells.size() == titles.size();
        }
    }
    /// The column titled `title`; fails the test when there is none.
    std::size_t Column(const std::string& title) const {
        for (std::size_t c = 0; c < titles.size(); ++c) {
            if (titles[c] == title)
                return c;
        }
        ADD_FAILURE() << "no column " << title;
        return 0;
    }
    double Number(std::size_t row, const std::string& title) const {
        return std::stod(rows[row][Column(title)]);
    }
};

inline void Analog(int n, double hz, double volts, WaveType wave) {
    Vantor_set_AX_frequency_in_hz(Vantor, n, hz);
    Vantor_set_AX_amplitude(Vantor, n, volts);
    Vantor_set_AX_wave_type(Vantor, n, wave);
    Vantor_set_AX_unipolar(Vantor, n, false);
    Vantor_set_AX_on(Vantor, n, true);
}

/// The process's file size limit at `bytes` while it lives; a write past it
/// fails with EFBIG rather than raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    sighandler_t previousHandler;
};

}  // namespace recording_test

#endif  // VANTOR_RECORDING_FILES_H
