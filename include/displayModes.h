// The display modes of the Capture menu: the trigger mode, persistence,
// averaging and roll. At their defaults (Auto, Off, Off, unchecked) the
// program shows and does exactly what it does without them.
#ifndef VANTOR_DISPLAY_MODES_H
#define VANTOR_DISPLAY_MODES_H

#include <wx/event.h>
#include <wx/menu.h>

#include "dataManager.h"
#include "sweepAverager.h"

struct CompleteSweep;
class DisplayModeLayer;
class MainFrame;
class PersistenceLayer;
class TriggerStatusLayer;

/// Menu command identifiers of the modes, above the toolkit's own (which
/// GTK gives stock accelerators and icons).
enum {
    Vantor_Trigger_Auto = 6101,
    Vantor_Trigger_Normal,
    Vantor_Persistence_Off,
    Vantor_Persistence_Half_Second,
    Vantor_Persistence_Two_Seconds,
    Vantor_Persistence_Ten_Seconds,
    Vantor_Persistence_Infinite,
    Vantor_Persistence_Clear,
    Vantor_Average_Off,
    Vantor_Average_2,
    Vantor_Average_4,
    Vantor_Average_8,
    Vantor_Average_16,
    Vantor_Average_64,
    Vantor_Average_256,
    Vantor_Roll,
};

class DisplayModes : public wxEvtHandler {
public:
    /// Puts the persistence, trigger status and mode indicator layers on the
    /// frame's canvas; the frame's canvas and acquisition thread object must
    /// exist.
    explicit DisplayModes(MainFrame* frame);
    ~DisplayModes() override;

    /// Appends the modes' submenus and items to `capture`, after what it holds.
    void AppendMenus(wxMenu* capture);

    /// Whether the window needs each complete sweep copied (averaging or
    /// persistence is on).
    bool WantsSweeps() const;
    /// GUI thread, a sweep just completed and copied into `sweep`: averages
    /// it in place while averaging is on, and adds what the canvas then shows
    /// to the persistence picture.
    void SweepDone(CompleteSweep& sweep);
    /// The averaged sweep the canvas draws and the CSV export and
    /// measurements read: null while averaging is off, while the trace rolls,
    /// and until a sweep has been averaged since the picture last changed.
    /// `revision`, when given, grows with every sweep averaged.
    const CompleteSweep* ShownSweep(unsigned long* revision = nullptr) const;

    bool NormalTrigger() const { return normalTrigger; }
    /// 0 for off, else seconds (PersistenceImage::kInfinite for Infinite).
    double Persistence() const;
    /// Sweeps averaged over, 0 for off.
    int AverageDepth() const { return averageDepth; }
    /// Sweeps in the average since it last started.
    long AveragedSweeps() const { return averager.Count(); }
    bool Roll() const;

    PersistenceLayer* persistence;
    TriggerStatusLayer* triggerStatus;
    /// Names the modes that are on in the canvas's corner.
    DisplayModeLayer* indicator;

private:
    void OnTriggerMode(wxCommandEvent& event);
    void OnPersistence(wxCommandEvent& event);
    void OnClearPersistence(wxCommandEvent& event);
    void OnAverage(wxCommandEvent& event);
    void OnRoll(wxCommandEvent& event);
    /// A sweep Normal mode discarded: the next one is asked for, unless the
    /// picture changed since, which has asked already.
    void OnSweepDiscarded(wxCommandEvent& event);
    /// Puts the radio item `id` on, as the toolkit does for a click, so that
    /// a command from elsewhere leaves the menu showing the mode.
    void CheckItem(int id);

    MainFrame* frame;
    wxMenu* menu = nullptr;
    bool normalTrigger = false;
    int averageDepth = 0;
    SweepAverager averager;
    unsigned averagedAt = 0;  ///< the acquisition's `pictureChanges` the average belongs to
    SweepTiming averagedTiming;
    unsigned long averageRevision = 0;
};

#endif  // VANTOR_DISPLAY_MODES_H
