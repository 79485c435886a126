// The display modes of the Capture menu: the trigger mode, persistence,
// averaging and roll. At their defaults (Auto, Off, Off, unchecked) the
// program shows and does exactly what it does without them.
#ifndef VANTOR_DISPLAY_MODES_H
#define VANTOR_DISPLAY_MODES_H

#include <wx/event.h>
#include <wx/menu.h>

#include "dataManager.h"
#include "feature.h"
#include "sweepAverager.h"

struct CompleteSweep;
class DisplayModeLayer;
class MainFrame;
class PersistenceLayer;
class TriggerStatusLayer;

/// Menu command identifiers of the modes; the radio items of a submenu are consecutive.
extern const int Vantor_Trigger_Auto;
extern const int Vantor_Trigger_Normal;
extern const int Vantor_Persistence_Off;
extern const int Vantor_Persistence_Half_Second;
extern const int Vantor_Persistence_Two_Seconds;
extern const int Vantor_Persistence_Ten_Seconds;
extern const int Vantor_Persistence_Infinite;
extern const int Vantor_Persistence_Clear;
extern const int Vantor_Average_Off;
extern const int Vantor_Average_2;
extern const int Vantor_Average_4;
extern const int Vantor_Average_8;
extern const int Vantor_Average_16;
extern const int Vantor_Average_64;
extern const int Vantor_Average_256;
extern const int Vantor_Roll;

class DisplayModes : public Feature, public wxEvtHandler {
public:
    /// Puts the persistence, trigger status and mode indicator layers on the
    /// frame's canvas; the frame's canvas and acquisition thread object must
    /// exist.
    explicit DisplayModes(MainFrame& frame);
    ~DisplayModes() override;

    /// Appends the modes' submenus and items to the Capture menu, after a separator.
    void AppendMenuItems(wxMenuBar& menus) override;

    /// Whether the window needs each complete sweep copied (averaging or
    /// persistence is on).
    bool WantsSweeps() const override;
    /// GUI thread, a sweep just completed and copied into `sweep`: averages
    /// it in place while averaging is on, and adds what the canvas then shows
    /// to the persistence picture.
    void PrepareSweep(CompleteSweep& sweep) override;
    /// The averaged sweep the canvas draws and the CSV export and
    /// measurements read: null while averaging is off, while the trace rolls,
    /// and until a sweep has been averaged since the picture last changed.
    /// `revision`, when given, grows with every sweep averaged.
    const CompleteSweep* ShownSweep(unsigned long* revision = nullptr) const override;

    const SetupSection* SetupPart() const override;
    std::any CaptureSetup() const override;
    void ApplySetup(const std::any& settings) override;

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
