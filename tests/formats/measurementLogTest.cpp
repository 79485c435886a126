// The logger's CSV: what a CSV reader (Python's csv module) takes from it,
// whatever the locale, and what is left on disk when a write fails: a full
// device, a file size limit reached mid-row, a folder removed or missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "files.h"
#include "measurementLog.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::pair<std::string, std::string>> kSettings = {{"interval", "each sweep"},
                                                                    {"note", "a, \"quoted\" value"}};
const std::vector<std::string> kColumns = {"Ch1 Frequency (Hz)", "Ch1 Amplitude (V)", "USB power (W)"};

/// What Python's csv module reads of `path`, the settings' lines skipped:
/// "rows=N" when every row has the titles' number of cells, each reading
/// empty or a number and the time ISO 8601, else what is wrong; then each
/// event and each reading as read, one a line.
std::string CsvReader(const fs::path& path) {
    const std::string script = R"(
import csv, sys, datetime
lines = [l for l in open(sys.argv[1], newline='') if not l.startswith('#')]
rows = list(csv.reader(lines))
title, body = rows[0], rows[1:]
out = []
for r in body:
    if len(r) != len(title): print('cells', len(r), 'of', len(title), r); sys.exit()
    datetime.datetime.strptime(r[0], '%Y-%m-%dT%H:%M:%S.%fZ')
    float(r[1])
    out.append(' '.join([r[-1] or '-'] + [repr(float(c)) if c else '_' for c in r[2:-1]]))
print('rows=%d' % len(body))
print('\n'.join(out))
)";
    const fs::path reader = path.parent_path() / "csvReader.py";
    WriteFile(reader, script);
    return CommandOutput("python3 '" + reader.string() + "' '" + path.string() + "'");
}

/// In a child process, with the file size limited to `limit` bytes: opens
/// the log at `path` and writes rows until one fails; exits 0 having seen
/// the failure and its reason be `reason`.
int WriteUntilLimit(const fs::path& path, rlim_t limit, const std::string& reason) {
    const pid_t child = fork();
    if (child == 0) {
        // The limit's signal would end the process before write returns.
        signal(SIGXFSZ, SIG_IGN);
        rlimit fsize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fsize);
        MeasurementLog log;
        if (!log.Open(path.string(), kSettings, kColumns))
            _exit(log.Error() == reason ? 0 : 2);
        for (int row = 0; row < 100000; ++row) {
            if (!log.WriteRow(MeasurementLog::Clock::now(), row * 0.5, {1000.0 + row, 2.0, std::nullopt}))
                _exit(log.Error() == reason && !log.IsOpen() ? 0 : 3);
        }
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A row per call, numbers that read back exactly in a locale whose decimal
// mark is a comma, an empty cell for each reading not made, events in the
// last column, the settings quoted in their comment lines untouched.
TEST(MeasurementLog, WritesRowsACsvReaderTakesWhateverTheLocale) {
    const char* before = std::setlocale(LC_ALL, nullptr);
    const std::string saved = before ? before : "C";
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    TempFolder folder;
    const fs::path path = folder.path / "log.csv";
    MeasurementLog log;
    ASSERT_TRUE(log.Open(path.string(), kSettings, kColumns)) << log.Error();
    const auto t0 = MeasurementLog::Clock::now();
    EXPECT_TRUE(log.WriteRow(t0, 0.0, {999.75, 1.0 / 3, 0.48}));
    EXPECT_TRUE(log.WriteRow(t0, 0.25, {std::nullopt, -2.5e-7, std::nullopt}));
    EXPECT_TRUE(log.WriteEvent(t0, 0.5, "instrument lost"));
    EXPECT_TRUE(log.WriteRow(t0, 0.75, {std::numeric_limits<double>::quiet_NaN(), 1e300}));
    EXPECT_EQ(log.Rows(), 4u);
    log.Close();
    std::setlocale(LC_ALL, saved.c_str());

    const std::string text = ReadFile(path);
    EXPECT_EQ(log.Size(), text.size());
    EXPECT_EQ(text.rfind("# interval: each sweep\n# note: a, \"quoted\" value\n", 0), 0u) << text;
    EXPECT_EQ(CsvReader(path),
              "rows=4\n"
              "- 999.75 0.3333333333333333 0.48\n"
              "- _ -2.5e-07 _\n"
              "instrument lost _ _ _\n"
              "- _ 1e+300 _\n");
}

TEST(MeasurementLog, IsoTimeStampsInUtcWithMilliseconds) {
    using namespace std::chrono;
    const struct {
        long long ms;
        const char* text;
    } cases[] = {{0, "1970-01-01T00:00:00.000Z"},
                 {1799146800123, "2027-01-05T11:00:00.123Z"},
                 {951782400999, "2000-02-29T00:00:00.999Z"},
                 {-1, "1969-12-31T23:59:59.999Z"}};
    for (const auto& c : cases)
        EXPECT_EQ(Iso8601(MeasurementLog::Clock::time_point(milliseconds(c.ms))), c.text);
}

// Each failure stops the log with its reason, and what is on disk is whole
// rows only: the row cut short by a size limit is taken back.
TEST(MeasurementLog, AFailedWriteStopsWithTheReasonAndLeavesAValidCsv) {
    TempFolder folder;
    for (rlim_t limit : {4000, 4096, 12345}) {
        SCOPED_TRACE(limit);
        const fs::path path = folder.path / ("limited" + std::to_string(limit) + ".csv");
        ASSERT_EQ(WriteUntilLimit(path, limit, "The file has grown as large as this system allows."), 0);
        const std::string text = ReadFile(path);
        ASSERT_LE(text.size(), limit);
        EXPECT_EQ(text.back(), '\n');
        const std::string read = CsvReader(path);
        EXPECT_EQ(read.rfind("rows=", 0), 0u) << read;
        EXPECT_GT(std::stoi(read.substr(5)), 10);
    }
    // A limit below the header's size: not even the titles fit.
    ASSERT_EQ(
        WriteUntilLimit(folder.path / "tiny.csv", 20, "The file has grown as large as this system allows."),
        0);
    EXPECT_EQ(ReadFile(folder.path / "tiny.csv"), "");

    MeasurementLog log;
    EXPECT_FALSE(log.Open("/dev/full", kSettings, kColumns));
    EXPECT_EQ(log.Error(), "The disk is full.");
    EXPECT_FALSE(log.Open((folder.path / "no such folder" / "log.csv").string(), kSettings, kColumns));
    EXPECT_EQ(log.Error(), "The folder does not exist.");

    const fs::path removed = folder.path / "removed";
    fs::create_directory(removed);
    ASSERT_TRUE(log.Open((removed / "log.csv").string(), kSettings, kColumns));
    EXPECT_TRUE(log.WriteRow(MeasurementLog::Clock::now(), 0, {1.0, 2.0, 3.0}));
    fs::remove_all(removed);
    EXPECT_FALSE(log.WriteRow(MeasurementLog::Clock::now(), 1, {1.0, 2.0, 3.0}));
    EXPECT_EQ(log.Error(), "The file or its folder was removed.");
    EXPECT_FALSE(log.IsOpen());
}
