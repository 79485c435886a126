// "Save CSV..." and "Save Screenshot...": what the files hold, and that a
// failed save is reported and never costs the user an existing file.
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "appHarness.h"
#include "dialogs.h"
#include "files.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "runControl.h"
#include "windowManager.h"

namespace fs = std::filesystem;

namespace {

/// The lines of a text whose every line ends with CR LF.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

}  // namespace

class Export : public AppTest {
protected:
    /// Connected with the run control on "Stop" before the instrument came,
    /// so no sweep touches the lists the test fills.
    void LaunchStopped() {
        ASSERT_NO_FATAL_FAILURE(Launch("absent"));
        frame->rcPanel->SetSelection(2);
        vantor_sim::command("plug");
        ASSERT_TRUE(WaitConnected());
        ASSERT_EQ(SimState()["requests"].get<int>(), 0);
    }
    /// Only the given channels on, each with its samples; the interval in μs.
    void Fill(const std::vector<std::pair<int, std::vector<double>>>& channels, double interval) {
        for (int ch = 1; ch <= 4; ++ch)
            Vantor_set_ChX_on(Vantor, ch, false);
        for (const auto& [ch, volts] : channels) {
            Vantor_set_ChX_on(Vantor, ch, true);
            for (size_t i = 0; i < volts.size(); ++i)
                frame->graphPanel->newTraceData[ch - 1].emplace_back(i / double(volts.size()), volts[i]);
        }
        Vantor_set_time_between_samples_in_us(Vantor, interval);
    }
    /// "Save CSV..." answered with `path`; returns the dialogs shown.
    std::vector<ShownDialog> SaveCsv(const fs::path& path) { return Save(Vantor_Save_CSV, path); }
    /// A save command answered with `path`, then OK to any error box.
    std::vector<ShownDialog> Save(int menu, const fs::path& path) {
        DialogRecorder dialogs;
        // The path's bytes are UTF-8 whatever the process's locale.
        dialogs.Answer(wxID_OK, wxString::FromUTF8(path.string()));
        dialogs.Answer(wxID_OK);
        RunMenu(frame, menu);
        return dialogs.shown;
    }
    TempFolder folder;
};

TEST_F(Export, CsvHoldsTheChannelsThatAreOnWithTheirUnits) {
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    Fill({{2, {1.5, -2.25, 0.125}}}, 2.0);
    const std::vector<ShownDialog> shown = SaveCsv(folder.path / "ch2.csv");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].isFileDialog);
    EXPECT_EQ(shown[0].message, "Save .csv file...");
    EXPECT_EQ(ReadFile(folder.path / "ch2.csv"),
              "Time (ms), Ch 2 (volts)\r\n"
              "  0.00000,       1.5000\r\n"
              "  0.00200,      -2.2500\r\n"
              "  0.00400,       0.1250\r\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"ch2.csv"}) << "no temporary file is left";

    struct Case {
        double interval;
        const char* header;
        const char* second;
    };
    for (const Case& c : {Case{99.5, "Time (ms), Ch 1 (volts)", "  0.09950,       0.0000"},
                          Case{100.0, "Time  (s), Ch 1 (volts)", "  0.00010,       0.0000"},
                          Case{1250.0, "Time  (s), Ch 1 (volts)", "  0.00125,       0.0000"}}) {
        for (plotDataList& list : frame->graphPanel->newTraceData)
            list.clear();
        Fill({{1, {0.0, 0.0}}}, c.interval);
        const fs::path path = folder.path / "units.csv";
        SaveCsv(path);
        const std::vector<std::string> lines = Lines(ReadFile(path));
        ASSERT_EQ(lines.size(), 3u) << c.interval;
        EXPECT_EQ(lines[0], c.header) << c.interval;
        EXPECT_EQ(lines[2], c.second) << c.interval;
    }
}

TEST_F(Export, CsvLeavesTheCellsOfShorterListsEmpty) {
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    Fill({{1, {1, 2, 3}}, {3, {10}}, {4, {-1, -2}}}, 10.0);
    SaveCsv(folder.path / "ragged.csv");
    EXPECT_EQ(ReadFile(folder.path / "ragged.csv"),
              "Time (ms), Ch 1 (volts), Ch 3 (volts), Ch 4 (volts)\r\n"
              "  0.00000,       1.0000,      10.0000,      -1.0000\r\n"
              "  0.01000,       2.0000, ,      -2.0000\r\n"
              "  0.02000,       3.0000, ,\r\n");
}

TEST_F(Export, CsvUsesFullStopsInAGermanLocale) {
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale really uses a decimal comma";
    Fill({{1, {1.5, -0.25}}}, 2.0);
    SaveCsv(folder.path / "de.csv");
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(ReadFile(folder.path / "de.csv"),
              "Time (ms), Ch 1 (volts)\r\n"
              "  0.00000,       1.5000\r\n"
              "  0.00200,      -0.2500\r\n");
}

TEST_F(Export, CsvOfAFullSlowSweepHas19200Rows) {
    ASSERT_NO_FATAL_FAILURE(Launch("speed=200"));
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(0);
    frame->rcPanel->SetSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped(); }, 60)) << RecentCalls();
    ASSERT_EQ(frame->graphPanel->newTraceData[0].size(), 19200);
    SaveCsv(folder.path / "slow.csv");
    const std::vector<std::string> lines = Lines(ReadFile(folder.path / "slow.csv"));
    ASSERT_EQ(lines.size(), 19201u);
    EXPECT_EQ(lines[0], "Time  (s), Ch 1 (volts)");
    EXPECT_EQ(lines.back().substr(0, 10), " 23.99875,");
}

// A sweep taken at 2 s/div and finished after the time base moved to 1 ms/div
// (which the run control's "Stop" allows) is saved with the interval it was
// taken at, not the instrument's new one, 250 times shorter.
TEST_F(Export, CsvTimesAreThoseOfTheSweepNotOfTheTimeBaseMovedSince) {
    ASSERT_NO_FATAL_FAILURE(Launch("speed=20"));
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(0);
    frame->rcPanel->SetSelection(0);
    const int completed = SweepsCompleted();
    ASSERT_TRUE(PumpUntil([&] { return frame->graphPanel->newTraceData[0].size() > 0; })) << RecentCalls();
    Click(frame->rcPanel->stopButton);
    SetTimeBase(10);
    ASSERT_TRUE(PumpUntil([&] { return SweepsCompleted() > completed; }, 60)) << RecentCalls();
    ASSERT_TRUE(PumpUntil([&] { return SimState()["interval_us"].get<double>() == 5.0; }))
        << "the sweep's end made a request at the new time base";
    ASSERT_EQ(frame->graphPanel->newTraceData[0].size(), 19200);

    SaveCsv(folder.path / "moved.csv");
    const std::vector<std::string> lines = Lines(ReadFile(folder.path / "moved.csv"));
    ASSERT_EQ(lines.size(), 19201u);
    EXPECT_EQ(lines[0], "Time  (s), Ch 1 (volts)");
    EXPECT_EQ(lines[2].substr(0, 10), "  0.00125,");
    EXPECT_EQ(lines.back().substr(0, 10), " 23.99875,");
}

// Input 2's sweep on screen, input 1 switched on while stopped: input 1's list
// is empty, and the file still holds input 2's sweep beside an empty column.
TEST_F(Export, CsvKeepsTheSweepOnScreenWhenAnEmptyInputComesFirst) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    SetTimeBase(10);
    Click(frame->icPanels[1]->ooButton);
    Click(frame->icPanels[0]->ooButton);
    ASSERT_FALSE(frame->icPanels[0]->ooButton->GetValue());
    frame->rcPanel->SetSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return frame->rcPanel->isStopped(); }, 30)) << RecentCalls();
    const size_t samples = frame->graphPanel->newTraceData[1].size();
    ASSERT_EQ(samples, 48u * 50u);
    Click(frame->icPanels[0]->ooButton);
    ASSERT_TRUE(frame->graphPanel->newTraceData[0].empty());

    SaveCsv(folder.path / "second.csv");
    const std::vector<std::string> lines = Lines(ReadFile(folder.path / "second.csv"));
    ASSERT_EQ(lines.size(), samples + 1);
    EXPECT_EQ(lines[0], "Time (ms), Ch 1 (volts), Ch 2 (volts)");
    EXPECT_EQ(lines[2].substr(0, 13), "  0.00500, , ") << lines[2];
    EXPECT_EQ(lines.back().substr(0, 13), " 11.99500, , ") << lines.back();
}

TEST_F(Export, CancellingOrNoChannelOnWritesNothingButStops) {
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    // Running, but with no channel on no sweep starts to fill the lists.
    Fill({}, 2.0);
    frame->rcPanel->SetSelection(0);
    Vantor_set_ChX_on(Vantor, 1, true);
    {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_CANCEL, (folder.path / "no.csv").string());
        RunMenu(frame, Vantor_Save_CSV);
        EXPECT_EQ(dialogs.shown.size(), 1u);
    }
    EXPECT_TRUE(frame->rcPanel->isStopped());
    frame->rcPanel->SetSelection(0);
    Fill({}, 2.0);
    {
        DialogRecorder dialogs;
        RunMenu(frame, Vantor_Save_CSV);
        EXPECT_TRUE(dialogs.shown.empty()) << "no dialog without a channel on";
    }
    EXPECT_TRUE(frame->rcPanel->isStopped());
    EXPECT_TRUE(folder.Names().empty());
}

TEST_F(Export, FailedCsvSavesAreReportedAndKeepTheOldFile) {
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    Fill({{1, std::vector<double>(4000, 1.25)}}, 2.0);

    // sysfs refuses new files to root as to anyone.
    const fs::path refused = "/sys/vantor-export-test.csv";
    std::vector<ShownDialog> shown = SaveCsv(refused);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].message.find("\"" + refused.string() + "\""), std::string::npos) << shown[1].message;
    EXPECT_NE(shown[1].message.find("cannot create a file in its folder: Permission denied"),
              std::string::npos)
        << shown[1].message;
    EXPECT_FALSE(fs::exists(refused));

    // The last step, the rename, fails over a folder.
    fs::create_directory(folder.path / "taken.csv");
    shown = SaveCsv(folder.path / "taken.csv");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].message.find("cannot replace it: Is a directory"), std::string::npos)
        << shown[1].message;
    EXPECT_TRUE(fs::is_directory(folder.path / "taken.csv"));

    // A full disk, as the file-size limit makes one for this process.
    const fs::path existing = folder.path / "existing.csv";
    WriteFile(existing, "yesterday's sweep\r\n");
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 16 * 1024;
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    shown = SaveCsv(existing);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].message.find("cannot write it: File too large"), std::string::npos)
        << shown[1].message;
    EXPECT_EQ(ReadFile(existing), "yesterday's sweep\r\n");

    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"existing.csv", "taken.csv"}))
        << "no temporary file is left";
}

TEST_F(Export, ReplacingAFileKeepsItsPermissionsAndLinks) {
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    Fill({{1, {0.5}}}, 2.0);
    const fs::path real = folder.path / "real.csv";
    const fs::path link = folder.path / "link.csv";
    WriteFile(real, "old\r\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, link);
    SaveCsv(link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "Time (ms), Ch 1 (volts)\r\n  0.00000,       0.5000\r\n");
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.csv", "real.csv"}));
}

namespace {

/// The client area of `frame` as the screen shows it now.
wxImage CaptureClientArea(MainFrame* frame) {
    const wxSize client = frame->GetClientSize();
    const wxPoint origin = frame->ClientToScreen(wxPoint(0, 0));
    wxBitmap plain(client.x, client.y);
    wxScreenDC screen;
    wxMemoryDC memory(plain);
    memory.Blit(0, 0, client.x, client.y, &screen, origin.x, origin.y);
    memory.SelectObject(wxNullBitmap);
    return plain.ConvertToImage();
}

/// The smallest rectangle holding every pixel where the images differ.
wxRect Difference(const wxImage& a, const wxImage& b) {
    wxRect changed;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                a.GetBlue(x, y) != b.GetBlue(x, y))
                changed = changed.IsEmpty() ? wxRect(x, y, 1, 1) : changed.Union(wxRect(x, y, 1, 1));
        }
    }
    return changed;
}

}  // namespace

TEST_F(Export, ScreenshotIsTheClientAreaWithTheTimeStamp) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    ASSERT_TRUE(PumpUntil([&] { return frame->mPanel->IsShown(); }));
    const wxSize client = frame->GetClientSize();
    wxMemoryDC measure;
    const wxSize stamp = measure.GetTextExtent(wxDateTime::Now().Format("%x %X"));
    const wxRect stampBox(client.x - 350, client.y - 30, stamp.x + 2, stamp.y);
    const fs::path path = folder.path / "shot.png";

    // The picture is compared with the same area taken again, which lacks
    // only the stamp. Tests running beside this one share the screen, and a
    // window of theirs may come up over this one between the two pictures:
    // such a try is taken again.
    wxRect changed;
    for (int attempt = 0; attempt < 3 && !(stampBox.Contains(changed) && !changed.IsEmpty()); ++attempt) {
        frame->Raise();
        ASSERT_TRUE(PumpUntilIdle());
        {
            DialogRecorder dialogs;
            dialogs.Answer(wxID_OK, path.string());
            RunMenu(frame, Vantor_Save_Screenshot);
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].message, "Save screenshot as PNG");
        }
        EXPECT_TRUE(frame->rcPanel->isStopped());
        wxImage saved;
        ASSERT_TRUE(saved.LoadFile(path.string(), wxBITMAP_TYPE_PNG));
        ASSERT_EQ(saved.GetSize(), client);
        changed = Difference(saved, CaptureClientArea(frame));
    }
    ASSERT_FALSE(changed.IsEmpty()) << "no time stamp in the picture";
    EXPECT_TRUE(stampBox.Contains(changed))
        << "changed " << changed.x << "," << changed.y << " " << changed.width << "x" << changed.height;
    EXPECT_LE(changed.x, client.x - 350 + 3);
    EXPECT_LE(changed.y, client.y - 30 + 8);
}

// The screenshot's wait lets the window system's events through, and a close
// request among them. Run then, the close would stop everything and schedule
// the window's destruction under the export, whose file dialog would then run
// with a window that is going away. The close waits for the wait's end, the
// export is given up (the user is leaving) and the window then closes.
TEST_F(Export, CloseRequestedDuringTheScreenshotsWaitGivesTheExportUpThenCloses) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(SendCloseRequest(frame->GetTitle()));
    std::vector<ShownDialog> shown = Save(Vantor_Save_Screenshot, folder.path / "late.png");
    EXPECT_TRUE(shown.empty()) << "no file dialog after a close request";
    EXPECT_TRUE(folder.Names().empty());
    ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.empty(); })) << "the window closes after the export";
    VantorFrame = nullptr;
    frame = nullptr;
    EXPECT_EQ(Vantor.load(), nullptr) << "the acquisition thread closed the instrument on its way out";
}

TEST_F(Export, ScreenshotOfAWindowPartlyOffTheScreenKeepsItsVisiblePart) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    frame->Move(-300, -200);
    ASSERT_TRUE(PumpUntil([&] {
        const wxPoint at = frame->GetScreenPosition();
        return at.x < 0 && at.y < 0;
    }));
    ASSERT_TRUE(PumpUntilIdle());
    const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    const wxRect visible = client.Intersect(wxRect(wxGetDisplaySize()));
    ASSERT_LT(visible.width, client.width);
    ASSERT_LT(visible.height, client.height);
    const fs::path path = folder.path / "edge.png";
    {
        DialogRecorder dialogs;
        dialogs.Answer(wxID_OK, path.string());
        RunMenu(frame, Vantor_Save_Screenshot);
        ASSERT_EQ(dialogs.shown.size(), 1u);
    }
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(path.string(), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(saved.GetSize(), visible.GetSize());
}

TEST_F(Export, FailedScreenshotSaveIsReported) {
    ASSERT_NO_FATAL_FAILURE(Launch("absent"));
    const fs::path refused = "/sys/vantor-export-test.png";
    DialogRecorder dialogs;
    dialogs.Answer(wxID_OK, refused.string());
    dialogs.Answer(wxID_OK);
    RunMenu(frame, Vantor_Save_Screenshot);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].message, "Could not save \"" + refused.string() +
                                            "\":\ncannot create a file in its folder: Permission denied.");
    EXPECT_FALSE(fs::exists(refused));
}

namespace {

/// A tmpfs of `kib` KiB mounted on a fresh folder, unmounted and removed
/// however the test ends. Mounting makes a refused or full folder real even
/// for root, whom permission bits do not stop.
class TmpfsFolder {
public:
    explicit TmpfsFolder(int kib) {
        char pattern[] = "/tmp/vantor-tmpfs-XXXXXX";
        if (!mkdtemp(pattern)) {
            reason = std::string("no temporary folder: ") + std::strerror(errno);
            return;
        }
        path = pattern;
        const std::string options = "size=" + std::to_string(kib) + "k,mode=0755";
        if (::mount("tmpfs", pattern, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            reason = std::string("this process may not mount a tmpfs: ") + std::strerror(errno);
        else
            mounted = true;
    }
    ~TmpfsFolder() {
        if (mounted && ::umount2(path.c_str(), 0) != 0)
            ::umount2(path.c_str(), MNT_DETACH);
        if (!path.empty())
            ::rmdir(path.c_str());
    }
    bool MakeReadOnly() {
        return ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                       nullptr) == 0;
    }
    /// Bytes still free.
    unsigned long long Free() const {
        struct statvfs info {};
        ::statvfs(path.c_str(), &info);
        return static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    }
    std::vector<std::string> Names() const { return SortedNames(path); }

    fs::path path;
    bool mounted = false;
    std::string reason;
};

struct SaveCommand {
    int menu;
    const char* extension;
};

const SaveCommand kSaveCommands[] = {{Vantor_Save_CSV, ".csv"}, {Vantor_Save_Screenshot, ".png"}};

}  // namespace

TEST_F(Export, FileNamesWithSpacesQuotesAndOtherScriptsAreKeptExactly) {
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    Fill({{1, {0.5, -1.0}}}, 2.0);
    const wxSize client = frame->GetClientSize();
    std::string longest;  // 80 letters of 3 bytes and the extension: 244 of the 255 bytes a name may have
    for (int i = 0; i < 80; ++i)
        longest += "測";
    const std::string names[] = {"Messung – Grüße ü", "it's a \"quoted\" name", "Измерение 1", "測定 データ",
                                 longest};
    for (const SaveCommand& e : kSaveCommands) {
        for (const std::string& name : names) {
            const std::string file = name + e.extension;
            SCOPED_TRACE(file);
            const fs::path path = folder.path / file;
            const std::vector<ShownDialog> shown = Save(e.menu, path);
            EXPECT_EQ(shown.size(), 1u) << "no error box: " << (shown.empty() ? "" : shown.back().message);
            ASSERT_EQ(folder.Names(), std::vector<std::string>{file}) << "that name and nothing else";
            if (e.menu == Vantor_Save_CSV) {
                EXPECT_EQ(ReadFile(path),
                          "Time (ms), Ch 1 (volts)\r\n"
                          "  0.00000,       0.5000\r\n"
                          "  0.00200,      -1.0000\r\n");
            } else {
                wxImage saved;
                ASSERT_TRUE(saved.LoadFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG));
                EXPECT_EQ(saved.GetSize(), client);
            }
            fs::remove(path);
        }
    }
}

// Each save: into the folder under new names, and over a file already there.
TEST_F(Export, SavingIntoAReadOnlyFolderIsReportedAndKeepsTheOldFiles) {
    TmpfsFolder disk(64);
    if (!disk.mounted)
        GTEST_SKIP() << "no read-only folder can be made: " << disk.reason;
    WriteFile(disk.path / "old.csv", "yesterday's sweep\r\n");
    WriteFile(disk.path / "old.png", "yesterday's picture");
    ASSERT_TRUE(disk.MakeReadOnly()) << std::strerror(errno);
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    Fill({{1, {0.5, -1.0}}}, 2.0);

    for (const SaveCommand& e : kSaveCommands) {
        for (const std::string stem : {"new", "Messung – Grüße", "old"}) {
            const fs::path path = disk.path / (stem + e.extension);
            SCOPED_TRACE(path.string());
            const std::vector<ShownDialog> shown = Save(e.menu, path);
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[1].message,
                      "Could not save \"" + path.string() +
                          "\":\ncannot create a file in its folder: " + std::strerror(EROFS) + ".");
        }
    }
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"old.csv", "old.png"}));
    EXPECT_EQ(ReadFile(disk.path / "old.csv"), "yesterday's sweep\r\n");
    EXPECT_EQ(ReadFile(disk.path / "old.png"), "yesterday's picture");
}

TEST_F(Export, AFullDiskIsReportedAndLeavesNoPartialFileAndTheOldOneWhole) {
    // Two pages for the old files leave 8 KiB: the window's picture takes
    // about 65 KB in PNG.
    TmpfsFolder disk(16);
    if (!disk.mounted)
        GTEST_SKIP() << "no small disk can be made: " << disk.reason;
    WriteFile(disk.path / "old.csv", "yesterday's sweep\r\n");
    WriteFile(disk.path / "old.png", "yesterday's picture");
    ASSERT_NO_FATAL_FAILURE(LaunchStopped());
    // A whole sweep of the slowest time base: about 470 KB of text.
    Fill({{1, std::vector<double>(19200, -1.25)}}, 125000.0);
    const unsigned long long before = disk.Free();
    // Taken before the window has painted, or under another test's window,
    // the picture is mostly one colour and may fit: wait until it would not.
    frame->Raise();
    size_t pictureBytes = 0;
    ASSERT_TRUE(PumpUntil([&] {
        wxMemoryOutputStream picture;
        CaptureClientArea(frame).SaveFile(picture, wxBITMAP_TYPE_PNG);
        pictureBytes = picture.GetLength();
        return pictureBytes > before;
    })) << "the window's picture must not fit either: "
        << pictureBytes << " of " << before << " bytes";

    for (const SaveCommand& e : kSaveCommands) {
        for (const std::string stem : {"new", "old"}) {
            const fs::path path = disk.path / (stem + e.extension);
            SCOPED_TRACE(path.string());
            const std::vector<ShownDialog> shown = Save(e.menu, path);
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[1].message, "Could not save \"" + path.string() +
                                            "\":\ncannot write it: " + std::strerror(ENOSPC) + ".");
            EXPECT_EQ(disk.Free(), before) << "the partial file's room is given back";
        }
    }
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"old.csv", "old.png"})) << "no partial file is left";
    EXPECT_EQ(ReadFile(disk.path / "old.csv"), "yesterday's sweep\r\n");
    EXPECT_EQ(ReadFile(disk.path / "old.png"), "yesterday's picture");
}
