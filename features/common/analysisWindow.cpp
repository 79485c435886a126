/*
 * Ties a floating frame to its feature's `home` record and to the main window it reads. The
 * constructor registers the frame in `home`; Detach undoes that and nulls `owner`, whether reached
 * by closing or from a derived destructor. In between, PictureChanged compares the data manager's
 * change count and sweep timing with those last seen.
 */
#include "analysisWindow.h"

#include <wx/clipbrd.h>
#include <wx/filedlg.h>

#include "fileSave.h"
#include "mainframe.h"

AnalysisWindow::AnalysisWindow(MainFrame* owner, const wxString& title, AnalysisWindowHome& home)
    : wxFrame(owner, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      owner(owner),
      home(home),
      seenPictureChanges(owner->dManager->pictureChanges),
      seenTiming(owner->dManager->LastSweepTiming()) {
    home.window = this;
    Bind(wxEVT_CLOSE_WINDOW, &AnalysisWindow::OnClose, this);
}

void AnalysisWindow::PlaceBesideOwner(const wxSize& content) {
    home.placement.Place(this, BesideMainWindow(*owner, wxSize(content.x, owner->GetSize().y), content.y));
}

// The null `owner` makes a second call do nothing, so closing and then destroying runs LetGo once.
// Call it from the derived destructor: in the base's, the virtual LetGo would resolve to the empty
// one.
void AnalysisWindow::Detach() {
    if (!owner)
        return;
    LetGo();
    home.placement.Remember(this);
    home.window = nullptr;
    owner = nullptr;
}

// Asking uses the change up: the new values are stored, so the same change is reported once. It
// needs a live `owner`, so not after Detach.
bool AnalysisWindow::PictureChanged() {
    const unsigned changes = owner->dManager->pictureChanges;
    const SweepTiming timing = owner->dManager->LastSweepTiming();
    if (changes == seenPictureChanges && timing.intervalUs == seenTiming.intervalUs &&
        timing.samplesPerDiv == seenTiming.samplesPerDiv)
        return false;
    seenPictureChanges = changes;
    seenTiming = timing;
    return true;
}

void AnalysisWindow::OnClose(wxCloseEvent&) {
    // At once: the window itself goes only at the next idle time, and the
    // main window's children may go before it.
    Detach();
    Destroy();
}

void AnalysisWindow::CopyText(const std::string& text) {
    if (!wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
    wxTheClipboard->Close();
}

void AnalysisWindow::SaveCsvAs(const char* title, const char* name,
                               const std::function<std::string()>& text) {
    wxFileDialog dialog(this, title, "", name, "CSV files (*.csv)|*.csv", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Made only once a file is chosen, so a cancelled dialog builds no text.
    const std::string csv = text();
    SaveOrReport(this, dialog.GetPath(), csv.data(), csv.size());
}
