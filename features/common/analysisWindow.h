// A modeless window beside the main one that works on its sweeps (the
// measurements, spectrum and decoders windows): placed by the rule they all
// share, and letting go of the main window as it closes, so that nothing it
// holds outlives what it reads.
#ifndef VANTOR_ANALYSIS_WINDOW_H
#define VANTOR_ANALYSIS_WINDOW_H

#include <wx/frame.h>

#include <functional>
#include <string>

#include "common/windowPlacement.h"
#include "dataManager.h"

class AnalysisWindow;
class MainFrame;

/// Where a feature keeps its window: the window while it is open (it clears
/// this as it goes), and where it opens.
struct AnalysisWindowHome {
    AnalysisWindow* window = nullptr;
    WindowPlacement placement;
};

class AnalysisWindow : public wxFrame {
public:
    AnalysisWindow(MainFrame* owner, const wxString& title, AnalysisWindowHome& home);

    /// GUI thread, a sweep complete in the main window's last sweep.
    virtual void SweepDone() = 0;
    /// An input switched on or off, the display mode changed, the instrument
    /// gone: shown at once.
    virtual void FollowControls() {}

protected:
    /// As wide as `content` (a window size) and as tall as the main window it
    /// stands beside, never shorter than `content`; where the user last left
    /// it when the screen has no room beside the main window.
    void PlaceBesideOwner(const wxSize& content);
    /// Lets go of the main window (what LetGo lets go of first, then where
    /// the user left this window); from then on `owner` is null. The
    /// derived windows' destructors call it too.
    void Detach();
    /// What the derived window stops or unbinds as it lets go.
    virtual void LetGo() {}
    /// Whether the picture has changed since the last call: an interruption,
    /// or a stopped scope's time base, which the sweep's own timing tells.
    bool PictureChanged();
    /// Puts UTF-8 text on the clipboard (Copy).
    void CopyText(const std::string& text);
    /// Asks for a file with a save dialog titled `title`, suggesting `name`,
    /// and writes the CSV `text` makes there, reporting a failure (Save...).
    void SaveCsvAs(const char* title, const char* name, const std::function<std::string()>& text);
    /// The timing of the sweeps the window last took the picture from.
    const SweepTiming& SeenTiming() const { return seenTiming; }

    MainFrame* owner;

private:
    void OnClose(wxCloseEvent& event);

    AnalysisWindowHome& home;
    unsigned seenPictureChanges;
    SweepTiming seenTiming;
};

#endif  // VANTOR_ANALYSIS_WINDOW_H
