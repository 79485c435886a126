// The menu commands of the main window: exports, About box, update check and
// the forced firmware update.
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "completeSweep.h"
#include "dataManager.h"
#include "fileSave.h"
#include "mainframe.h"
#include "runControl.h"
#include "updateCheck.h"

namespace {

const int kProgramBuild = 149;

/// A fixed-point number right-aligned in `width` characters, always with a
/// full stop: std::to_chars ignores the user's locale.
std::string FixedCell(double value, int width, int decimals) {
    char digits[64];
    const std::to_chars_result result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    std::string cell(digits, result.ptr);
    if (static_cast<int>(cell.size()) < width)
        cell.insert(0, width - cell.size(), ' ');
    return cell;
}

/// Cells joined by ", ", trailing blanks removed, so no line ends with a
/// separator unless its last cell is empty.
std::string JoinCells(const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += cells[i];
    }
    line.erase(line.find_last_not_of(" \t") + 1);
    return line + "\r\n";
}

}  // namespace

void MainFrame::OnAbout(wxCommandEvent&) {
    double firmware = 0.0;
    double library = 0.0;
    int libraryBuild = 0;
    Vantor_check_FW_version(&firmware);
    Vantor_check_API_version(&library);
    Vantor_check_API_build(&libraryBuild);

    const char* const credit = "Made by the Vantor developers.";
    wxString text;
    if (firmware > 0.05) {
        text =
            wxString::Format("Vantor v%s: build %d\nVantorAPI v%.2g: build %d\nfirmware version %.2g\n\n%s",
                             VANTOR_VERSION, kProgramBuild, library, libraryBuild, firmware, credit);
    } else {
        text = wxString::Format("Vantor v%s: build %d\nVantorAPI v%.2g: build %d\n%s", VANTOR_VERSION,
                                kProgramBuild, library, libraryBuild, credit);
    }
    wxMessageBox(text, "Vantor", wxOK | wxICON_INFORMATION, this);
}

void MainFrame::SaveCSV(wxCommandEvent&) {
    rcPanel->SetSelection(2);

    std::vector<int> channels;
    for (int c = 0; c < 4; ++c) {
        bool on = false;
        Vantor_get_ChX_on(Vantor, c + 1, &on);
        if (on)
            channels.push_back(c);
    }
    if (channels.empty())
        return;

    wxFileDialog dialog(this, "Save .csv file...", "", "", "CSV Files (*.csv)|*.csv",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;

    // While averaging, the file holds the averaged sweep the canvas shows.
    const CompleteSweep* averaged = ShownSweep();
    // The time column follows the interval the saved sweep was taken at; the
    // instrument's may have changed with the time base since. Before any
    // sweep there is only the instrument's.
    double interval = averaged ? averaged->timing.intervalUs : dManager->LastSweepTiming().intervalUs;
    if (interval <= 0)
        Vantor_get_time_between_samples_in_us(Vantor, &interval);
    const bool milliseconds = interval < 100;
    const double step = milliseconds ? interval / 1000 : interval / 1000000;

    std::vector<std::string> cells{milliseconds ? "Time (ms)" : "Time  (s)"};
    for (int c : channels)
        cells.push_back("Ch " + std::to_string(c + 1) + " (volts)");

    // A channel switched on while stopped has a shorter list (often empty)
    // than the others: the file has as many rows as the longest column, and
    // the missing cells of the shorter ones stay empty.
    CompleteSweep saved;
    saved.timing.intervalUs = interval;
    std::vector<std::vector<double>> columns;
    size_t rows = 0;
    for (int c : channels) {
        if (averaged)
            saved.volts[c] = averaged->volts[c];
        else
            graphPanel->newTraceData[c].copy_volts(saved.volts[c]);
        columns.push_back(saved.volts[c]);
        rows = std::max(rows, columns.back().size());
    }
    std::vector<ExportColumn> extra;
    for (const std::unique_ptr<Feature>& feature : features)
        feature->AddExportColumns(saved, &extra);
    for (ExportColumn& column : extra) {
        cells.push_back(column.heading);
        columns.push_back(std::move(column.values));
        rows = std::max(rows, columns.back().size());
    }
    std::string text = JoinCells(cells);
    for (size_t i = 0; i < rows; ++i) {
        cells.assign(1, FixedCell(static_cast<double>(i) * step, 9, 5));
        for (const std::vector<double>& column : columns) {
            const bool value = i < column.size() && std::isfinite(column[i]);
            cells.push_back(value ? FixedCell(column[i], 12, 4) : std::string());
        }
        text += JoinCells(cells);
    }
    SaveOrReport(this, dialog.GetPath(), text.data(), text.size());
}

void MainFrame::SaveScreenshot(wxCommandEvent&) {
    rcPanel->SetSelection(2);
    // GTK takes the menu down and repaints what it covered only while events
    // are handled: the wait lets repaints through, but no user input. A close
    // request from the window manager is among what comes through; it is held
    // (OnClose) and then ends the export rather than the window under it.
    screenshotWaiting = true;
    const wxLongLong end = wxGetLocalTimeMillis() + 500;
    while (wxGetLocalTimeMillis() < end) {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI);
        wxMilliSleep(10);
    }
    screenshotWaiting = false;
    if (closeAfterScreenshotWait) {
        Close(true);
        return;
    }

    wxScreenDC screen;
    const wxSize screenSize = screen.GetSize();
    wxBitmap picture(screenSize.x, screenSize.y, screen.GetDepth());
    wxMemoryDC memory(picture);
    memory.Blit(0, 0, screenSize.x, screenSize.y, &screen, 0, 0);

    const wxString stamp = wxDateTime::Now().Format("%x %X");
    const wxRect client(ClientToScreen(wxPoint(0, 0)), GetClientSize());
    memory.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    memory.DrawText(stamp, client.x + client.width - 350, client.y + client.height - 30);
    memory.SelectObject(wxNullBitmap);

    // Only what lies on the screen can be copied: a window partly off it is
    // cut down to its visible part.
    const wxRect visible = client.Intersect(wxRect(screenSize));
    const wxImage image = visible.IsEmpty() ? wxImage() : picture.GetSubBitmap(visible).ConvertToImage();

    wxFileDialog dialog(this, _("Save screenshot as PNG"), "", "", "PNG files (*.png)|*.png",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    if (!image.IsOk()) {
        wxMessageBox(wxString::Format("Could not save \"%s\":\nthe window is not on the screen.", path),
                     "Vantor", wxOK | wxICON_ERROR, this);
        return;
    }
    wxMemoryOutputStream png;
    if (!image.SaveFile(png, wxBITMAP_TYPE_PNG)) {
        wxMessageBox(
            wxString::Format("Could not save \"%s\":\nthe picture could not be encoded as PNG.", path),
            "Vantor", wxOK | wxICON_ERROR, this);
        return;
    }
    std::vector<char> bytes(png.GetLength());
    png.CopyTo(bytes.data(), bytes.size());
    SaveOrReport(this, path, bytes.data(), bytes.size());
}

void MainFrame::CheckForUpdates(wxCommandEvent&) {
    win_sparkle_check_update_with_ui();
}

void MainFrame::UpdateFirmware(wxCommandEvent&) {
    dManager->fwUpdateRequest = true;
    ScopeHandle handle = Vantor.exchange(nullptr);
    Vantor_close(&handle);
    dManager->NotifyAll();
}

std::string MainFrame::AppcastUrl() {
    if (const char* fromEnvironment = std::getenv("VANTOR_APPCAST_URL"))
        return fromEnvironment;
    return VANTOR_APPCAST_URL;
}
