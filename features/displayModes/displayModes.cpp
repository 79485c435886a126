/*
 * Carries out the Capture menu's commands for the trigger mode, persistence, averaging and roll,
 * and keeps what they choose. A completed sweep goes through PrepareSweep, which averages it first
 * and then hands it to the persistence layer; ShownSweep decides whether there is an average fit
 * to show. The acquisition's pictureChanges counter ties an average to the picture it was taken
 * in. ApplySetup works by choosing menu items instead of setting the fields, so a setup and a
 * click share one path. Until AppendMenuItems has run, `menu` is null and no check marks are
 * moved.
 */
#include "displayModes.h"

#include <iterator>
#include <memory>

#include "VantorGraph.h"
#include "common/analysisWindowFeature.h"
#include "common/controlActions.h"
#include "completeSweep.h"
#include "displayModeLayer.h"
#include "displayModesSetup.h"
#include "mainframe.h"
#include "persistenceImage.h"
#include "persistenceLayer.h"
#include "triggerStatusLayer.h"

// Reserved in one block each so that a submenu's radio items, bound as a
// range, are consecutive.
namespace {
const int kTriggerIds = wxWindow::NewControlId(2);
// Five radio items and Clear, which comes last so that it stays outside the range bound to
// OnPersistence.
const int kPersistenceIds = wxWindow::NewControlId(6);
const int kAverageIds = wxWindow::NewControlId(7);
}  // namespace
// These take their values from the blocks above and must stay below them: such initialisers run
// from top to bottom within one source file.
const int Vantor_Trigger_Auto = kTriggerIds;
const int Vantor_Trigger_Normal = kTriggerIds + 1;
const int Vantor_Persistence_Off = kPersistenceIds;
const int Vantor_Persistence_Half_Second = kPersistenceIds + 1;
const int Vantor_Persistence_Two_Seconds = kPersistenceIds + 2;
const int Vantor_Persistence_Ten_Seconds = kPersistenceIds + 3;
const int Vantor_Persistence_Infinite = kPersistenceIds + 4;
const int Vantor_Persistence_Clear = kPersistenceIds + 5;
const int Vantor_Average_Off = kAverageIds;
const int Vantor_Average_2 = kAverageIds + 1;
const int Vantor_Average_4 = kAverageIds + 2;
const int Vantor_Average_8 = kAverageIds + 3;
const int Vantor_Average_16 = kAverageIds + 4;
const int Vantor_Average_64 = kAverageIds + 5;
const int Vantor_Average_256 = kAverageIds + 6;
const int Vantor_Roll = wxWindow::NewControlId();

namespace {

struct PersistenceChoice {
    int id;
    const char* text;
    double seconds;
};
// In menu order: AppendMenuItems makes one radio item per row, and OnPersistence finds the seconds
// by the row's id.
const PersistenceChoice kPersistence[] = {
    {Vantor_Persistence_Off, "Off", 0.0},
    {Vantor_Persistence_Half_Second, "0.5 s", 0.5},
    {Vantor_Persistence_Two_Seconds, "2 s", 2.0},
    {Vantor_Persistence_Ten_Seconds, "10 s", 10.0},
    {Vantor_Persistence_Infinite, "Infinite", PersistenceImage::kInfinite},
};

struct AverageChoice {
    int id;
    const char* text;
    int depth;
};
const AverageChoice kAverage[] = {
    {Vantor_Average_Off, "Off", 0},   {Vantor_Average_2, "2", 2},    {Vantor_Average_4, "4", 4},
    {Vantor_Average_8, "8", 8},       {Vantor_Average_16, "16", 16}, {Vantor_Average_64, "64", 64},
    {Vantor_Average_256, "256", 256},
};

}  // namespace

// The canvas takes over the layers, so each plain pointer is fetched before std::move leaves its
// unique_ptr empty. The indicator holds a reference to this object to read the modes from.
DisplayModes::DisplayModes(MainFrame& frame) : frame(&frame) {
    VantorGraphGL* canvas = frame.graphPanel;
    auto persistenceLayer = std::make_unique<PersistenceLayer>(*canvas);
    persistence = persistenceLayer.get();
    canvas->AddLayer(std::move(persistenceLayer), LayerPlace::UnderTraces);
    auto statusLayer = std::make_unique<TriggerStatusLayer>(*frame.dManager);
    triggerStatus = statusLayer.get();
    canvas->AddLayer(std::move(statusLayer), LayerPlace::OverTraces);
    auto indicatorLayer = std::make_unique<DisplayModeLayer>(*this);
    indicator = indicatorLayer.get();
    canvas->AddLayer(std::move(indicatorLayer), LayerPlace::OverTraces);

    frame.Bind(wxEVT_MENU, &DisplayModes::OnTriggerMode, this, Vantor_Trigger_Auto, Vantor_Trigger_Normal);
    frame.Bind(wxEVT_MENU, &DisplayModes::OnPersistence, this, Vantor_Persistence_Off,
               Vantor_Persistence_Infinite);
    frame.Bind(wxEVT_MENU, &DisplayModes::OnClearPersistence, this, Vantor_Persistence_Clear);
    frame.Bind(wxEVT_MENU, &DisplayModes::OnAverage, this, Vantor_Average_Off, Vantor_Average_256);
    frame.Bind(wxEVT_MENU, &DisplayModes::OnRoll, this, Vantor_Roll);
    frame.Bind(VANTOR_SWEEP_DISCARDED, &DisplayModes::OnSweepDiscarded, this);
}

// Unbind finds a handler only if the event type, method, object and id range are the ones given to
// Bind, so a range changed in the constructor must be changed here too. The frame must still exist
// at this point.
DisplayModes::~DisplayModes() {
    frame->Unbind(VANTOR_SWEEP_DISCARDED, &DisplayModes::OnSweepDiscarded, this);
    frame->Unbind(wxEVT_MENU, &DisplayModes::OnRoll, this, Vantor_Roll);
    frame->Unbind(wxEVT_MENU, &DisplayModes::OnAverage, this, Vantor_Average_Off, Vantor_Average_256);
    frame->Unbind(wxEVT_MENU, &DisplayModes::OnClearPersistence, this, Vantor_Persistence_Clear);
    frame->Unbind(wxEVT_MENU, &DisplayModes::OnPersistence, this, Vantor_Persistence_Off,
                  Vantor_Persistence_Infinite);
    frame->Unbind(wxEVT_MENU, &DisplayModes::OnTriggerMode, this, Vantor_Trigger_Auto, Vantor_Trigger_Normal);
}

// wxWidgets joins neighbouring radio items into a group and checks the first, so the submenus
// start at Auto, Off and Off. That agrees with the initial values of the members without a call to
// Check; a new first row would break the match.
void DisplayModes::AppendMenuItems(wxMenuBar& menus) {
    wxMenu* capture = NewCaptureGroup(menus);
    menu = capture;

    auto* trigger = new wxMenu;
    trigger->AppendRadioItem(Vantor_Trigger_Auto, "Auto", "Sweep by itself when no edge comes");
    trigger->AppendRadioItem(Vantor_Trigger_Normal, "Normal", "Show only sweeps the trigger started");
    capture->AppendSubMenu(trigger, "Trigger Mode", "Whether untriggered sweeps are shown");

    auto* persistenceMenu = new wxMenu;
    for (const PersistenceChoice& choice : kPersistence)
        persistenceMenu->AppendRadioItem(choice.id, choice.text, "How long past traces stay on the screen");
    persistenceMenu->AppendSeparator();
    persistenceMenu->Append(Vantor_Persistence_Clear, "Clear Persistence", "Forget the past traces");
    capture->AppendSubMenu(persistenceMenu, "Persistence", "Past traces fading with their age");

    auto* average = new wxMenu;
    for (const AverageChoice& choice : kAverage)
        average->AppendRadioItem(choice.id, choice.text, "Sweeps averaged");
    capture->AppendSubMenu(average, "Average", "Show the running average of the last sweeps");

    capture->AppendCheckItem(Vantor_Roll, "Roll at Slow Time Bases",
                             "At 100 ms/div and slower with the trigger off, scroll the trace");
}

// FindItem looks through submenus as well, so the Capture menu is enough to reach the radio items.
// Checking one of them takes the mark off the others in its group.
void DisplayModes::CheckItem(int id) {
    if (menu) {
        if (wxMenuItem* item = menu->FindItem(id))
            item->Check(true);
    }
}

double DisplayModes::Persistence() const {
    return persistence->Persistence();
}

bool DisplayModes::Roll() const {
    return frame->graphPanel->rollAtSlowTimeBases;
}

bool DisplayModes::WantsSweeps() const {
    return averageDepth > 0 || persistence->Persistence() > 0;
}

// The order matters: averaging rewrites the sweep's volts, so the persistence picture then
// receives the averaged trace. With averaging off it receives the sweep as measured.
void DisplayModes::PrepareSweep(CompleteSweep& sweep) {
    // A rolling trace is not a sweep on the screen: nothing to average or keep.
    if (frame->graphPanel->RollsNow())
        return;
    if (averageDepth > 0) {
        const unsigned pictureChanges = frame->dManager->pictureChanges;
        // Sweeps taken under other settings or with another sample spacing cannot be averaged
        // point by point, so a mismatch starts the average again. With averagedAt at 7 and
        // pictureChanges at 8, the earlier sweeps are dropped and this one is the first of the new
        // average.
        if (averagedAt != pictureChanges || averagedTiming.intervalUs != sweep.timing.intervalUs ||
            averagedTiming.samplesPerDiv != sweep.timing.samplesPerDiv)
            averager.Reset();
        averagedAt = pictureChanges;
        averagedTiming = sweep.timing;
        averager.Add(sweep.volts);
        ++averageRevision;
    }
    persistence->AddSweep(sweep);
}

// The average has no buffer of its own here: the answer is the frame's lastSweep, which counts on
// PrepareSweep having averaged that sweep in place. The revision is filled in even when the answer
// is null.
const CompleteSweep* DisplayModes::ShownSweep(unsigned long* revision) const {
    if (revision)
        *revision = averageRevision;
    // After a setting changes, averagedAt lags behind pictureChanges until PrepareSweep has
    // averaged a sweep of the new picture; in between, the old average must not be shown at the
    // new settings.
    if (averageDepth == 0 || averager.Count() == 0 || averagedAt != frame->dManager->pictureChanges ||
        frame->graphPanel->RollsNow())
        return nullptr;
    return &frame->lastSweep;
}

// The mode is held in three places that must agree: here for the setup and the indicator, in the
// acquisition for the sweeps it keeps, and in the status layer for its text.
void DisplayModes::OnTriggerMode(wxCommandEvent& event) {
    CheckItem(event.GetId());
    // The sweep under way ends as it began; the next one is asked for in the new mode.
    normalTrigger = event.GetId() == Vantor_Trigger_Normal;
    frame->dManager->onlyTriggeredSweeps = normalTrigger;
    triggerStatus->SetNormal(normalTrigger);
}

// Choosing the value already set still goes through SetPersistence, which empties the picture.
void DisplayModes::OnPersistence(wxCommandEvent& event) {
    CheckItem(event.GetId());
    for (const PersistenceChoice& choice : kPersistence) {
        if (choice.id == event.GetId())
            persistence->SetPersistence(choice.seconds);
    }
}

void DisplayModes::OnClearPersistence(wxCommandEvent&) {
    persistence->Clear();
}

void DisplayModes::OnAverage(wxCommandEvent& event) {
    CheckItem(event.GetId());
    for (const AverageChoice& choice : kAverage) {
        if (choice.id == event.GetId())
            averageDepth = choice.depth;
    }
    averager.SetDepth(averageDepth);
    // A new depth can change what ShownSweep answers before another sweep arrives, so readers
    // comparing revisions have to see a step here too.
    ++averageRevision;
}

// RollsNow is read before and after the flag changes, because the flag alone does not decide
// whether the trace rolls. If the answer is the same both times, the running acquisition is left
// undisturbed.
void DisplayModes::OnRoll(wxCommandEvent& event) {
    VantorGraphGL* canvas = frame->graphPanel;
    const bool rolled = canvas->RollsNow();
    canvas->rollAtSlowTimeBases = event.IsChecked();
    if (menu) {
        if (wxMenuItem* item = menu->FindItem(Vantor_Roll))
            item->Check(event.IsChecked());
    }
    // Rolling traces run on without the gap between sweeps: the acquisition
    // starts afresh in the new way.
    if (canvas->RollsNow() != rolled)
        frame->dManager->Interrupt();
}

// The event carries a count to compare with the acquisition's interruptions. An event carrying 4
// when the count is 5 is out of date, and answering it would ask for one sweep too many.
void DisplayModes::OnSweepDiscarded(wxCommandEvent& event) {
    if (static_cast<unsigned>(event.GetExtraLong()) != frame->dManager->interruptions)
        return;
    frame->dManager->MakeRequest();
}

const SetupSection* DisplayModes::SetupPart() const {
    return &kCaptureModesSection;
}

std::any DisplayModes::CaptureSetup() const {
    CaptureModesSetup setup;
    setup.normalTriggerMode = NormalTrigger();
    setup.persistenceSeconds = Persistence();
    setup.averageDepth = AverageDepth();
    setup.roll = Roll();
    return setup;
}

// A field the setup leaves empty keeps its mode as it is. The std::any must hold a
// CaptureModesSetup, or any_cast throws.
void DisplayModes::ApplySetup(const std::any& settings) {
    using ControlActions::ChooseMenuItem;
    const CaptureModesSetup& setup = std::any_cast<const CaptureModesSetup&>(settings);
    if (setup.normalTriggerMode)
        ChooseMenuItem(*frame, *setup.normalTriggerMode ? Vantor_Trigger_Normal : Vantor_Trigger_Auto);
    if (setup.persistenceSeconds) {
        // Matches kSetupPersistences index by index: 10.0 is at index 3, which gives
        // Vantor_Persistence_Ten_Seconds. A value added to one list needs its partner in the
        // other, at the same place.
        const int ids[] = {Vantor_Persistence_Off, Vantor_Persistence_Half_Second,
                           Vantor_Persistence_Two_Seconds, Vantor_Persistence_Ten_Seconds,
                           Vantor_Persistence_Infinite};
        for (size_t i = 0; i < kSetupPersistences.size(); ++i) {
            if (kSetupPersistences[i] == *setup.persistenceSeconds)
                ChooseMenuItem(*frame, ids[i]);
        }
    }
    if (setup.averageDepth) {
        // Matches kSetupAverageDepths in the same way: a depth of 64 is at index 5, which gives
        // Vantor_Average_64. A depth that is not in the table chooses nothing.
        const int ids[] = {Vantor_Average_Off, Vantor_Average_2,  Vantor_Average_4,  Vantor_Average_8,
                           Vantor_Average_16,  Vantor_Average_64, Vantor_Average_256};
        for (size_t i = 0; i < kSetupAverageDepths.size(); ++i) {
            if (kSetupAverageDepths[i] == *setup.averageDepth)
                ChooseMenuItem(*frame, ids[i]);
        }
    }
    if (setup.roll)
        ChooseMenuItem(*frame, Vantor_Roll, *setup.roll);
}
