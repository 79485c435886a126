/*
 * Drives the application's main window on the GUI thread against a simulated instrument. Actions
 * go through the window's own controls or the simulator's commands, and the waits pump events
 * until the window's state shows the effect. The remaining helpers read the simulator's state and
 * call log, or intercept calls queued for the window. Apart from opening and closing, the window
 * helpers need an open main window, since they use VantorFrame unchecked.
 */
#include "guiDriver.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <algorithm>

#include "Vantor.h"
#include "VantorAPI.h"
#include "VantorGraph.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "poControl.h"
#include "runControl.h"

MainFrame* OpenMainWindow(const std::string& simOptions) {
    // The simulator is reset before OnInit, so the window starts against an instrument that
    // already has the requested options.
    if (!vantor_sim::reset(simOptions))
        return nullptr;
    if (!wxGetApp().OnInit())
        return nullptr;
    MainFrame* frame = VantorFrame;
    if (!PumpUntil([frame] { return !frame->dManager->stopped; }))
        return nullptr;
    return frame;
}

bool CloseMainWindow(double seconds) {
    if (!VantorFrame)
        return true;
    VantorFrame->Close(true);
    // Close only starts the destruction, which finishes while events are pumped. The global
    // pointer is cleared after that, so a timeout leaves it set and the call can be repeated.
    if (!PumpUntil([] { return wxTopLevelWindows.empty(); }, seconds))
        return false;
    VantorFrame = nullptr;
    return true;
}

bool WaitConnected(double seconds) {
    return PumpUntil(
        [] { return Vantor.load() != nullptr && VantorFrame->rcPanel->continuousButton->IsEnabled(); },
        seconds);
}

bool WaitPulsesSent(double seconds) {
    PoPanel* pulses = VantorFrame->poPanel;
    return PumpUntil([pulses] { return !pulses->dutyNeedsUpdate && !pulses->freqNeedsUpdate; }, seconds);
}

bool Reconnect() {
    if (vantor_sim::command("comm-error") != "ok")
        return false;
    // The loss must be seen before plugging in again. Otherwise WaitConnected could succeed at
    // once on the state left from the old connection.
    if (!PumpUntil(
            [] { return Vantor.load() == nullptr && !VantorFrame->rcPanel->continuousButton->IsEnabled(); }))
        return false;
    return vantor_sim::command("plug") == "ok" && WaitConnected();
}

void StopWithInputsOn(const std::vector<int>& inputs) {
    VantorFrame->rcPanel->SetSelection(2);
    for (InputControl* channel : VantorFrame->icPanels) {
        // Only channels whose button differs from the wanted state are switched. A number that
        // matches no channel is ignored.
        const bool wanted = std::find(inputs.begin(), inputs.end(), channel->chID) != inputs.end();
        const bool on = channel->ooButton->GetValue();
        if (wanted && !on)
            channel->TurnOn();
        if (!wanted && on)
            channel->TurnOff();
    }
}

void SetTimeBase(int index) {
    TimeSlider* time = VantorFrame->hcPanel->tSlider;
    // The slider has ten positions per index, so index 3 sets 30. SetValue raises no event of its
    // own, so the scroll event is sent by hand.
    time->slider->SetValue(10 * index);
    wxScrollEvent release(wxEVT_SCROLL_CHANGED, time->slider->GetId(), 10 * index, wxHORIZONTAL);
    release.SetEventObject(time->slider);
    time->slider->GetEventHandler()->ProcessEvent(release);
}

std::vector<std::pair<double, double>> CopyPairs(plotDataList& list) {
    list.listlock();
    // The copy is finished before the lock is released, so the caller can use the pairs without
    // holding it.
    std::vector<std::pair<double, double>> pairs(list.begin_locked(), list.end_locked());
    list.listunlock();
    return pairs;
}

nlohmann::json SimState() {
    return nlohmann::json::parse(vantor_sim::command("state"));
}

int SweepsCompleted() {
    return SimState()["sweeps_completed"].get<int>();
}

std::vector<vantor_sim::Call> CallsNamed(const std::string& name) {
    std::vector<vantor_sim::Call> found;
    for (const vantor_sim::Call& call : vantor_sim::callLog()) {
        if (call.name == name)
            found.push_back(call);
    }
    return found;
}

std::vector<std::string> ArgsOf(const std::string& name) {
    std::vector<std::string> args;
    for (const vantor_sim::Call& call : CallsNamed(name))
        args.push_back(call.args);
    return args;
}

std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const vantor_sim::Call& call : vantor_sim::callLog()) {
        // A name shorter than the prefix does not match, and an empty prefix matches every call.
        if (call.name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call.text());
    }
    return found;
}

std::vector<vantor_sim::Call> SweepRequests() {
    // One copy of the log is kept for the whole search, because the iterators below must all
    // belong to the same vector.
    const std::vector<vantor_sim::Call> log = vantor_sim::callLog();
    std::vector<vantor_sim::Call> sweeps;
    for (auto call = log.begin(); call != log.end(); ++call) {
        if (call->name != "Vantor_request_data")
            continue;
        const auto next = std::find_if(call + 1, log.end(), [](const vantor_sim::Call& later) {
            return later.name == "Vantor_request_data" || later.name == "Vantor_stop_request" ||
                   later.name == "Vantor_release_request";
        });
        // Only the next request, stop or release decides. For request, stop, request, release the
        // first request is dropped and the second kept; a request with none of these after it
        // counts too.
        if (next == log.end() || next->name != "Vantor_stop_request")
            sweeps.push_back(*call);
    }
    return sweeps;
}

std::vector<vantor_sim::Call> AfterFirstOpen(const std::vector<vantor_sim::Call>& calls) {
    std::vector<vantor_sim::Call> after;
    bool opened = false;
    for (const vantor_sim::Call& call : calls) {
        // Tested before the flag is set, so the successful open itself is left out while any later
        // open is included.
        if (opened)
            after.push_back(call);
        if (call.name == "Vantor_open" && call.status == 0)
            opened = true;
    }
    return after;
}

std::string RecentCalls(size_t n) {
    const std::vector<vantor_sim::Call> calls = vantor_sim::callLog();
    std::string text;
    // The comparison keeps the unsigned subtraction from wrapping. With n at 40, 100 calls start
    // at index 60 and 10 calls start at 0.
    for (size_t i = calls.size() > n ? calls.size() - n : 0; i < calls.size(); ++i) {
        text += calls[i].text() + " -> " + std::to_string(calls[i].status) + "\n";
    }
    return text;
}

QueuedCallLog::QueuedCallLog() {
    wxEvtHandler::AddFilter(this);
}

QueuedCallLog::~QueuedCallLog() {
    wxEvtHandler::RemoveFilter(this);
}

int QueuedCallLog::FilterEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_ASYNC_METHOD_CALL || !VantorFrame)
        return Event_Skip;
    wxObject* target = event.GetEventObject();
    if (target != VantorFrame->mPanel && target != VantorFrame)
        return Event_Skip;
    // The call runs here, and returning Event_Processed below keeps it from running a second time.
    // The event type checked above makes the cast valid.
    static_cast<wxAsyncMethodCallEvent&>(event).Execute();
    if (target == VantorFrame) {
        entries.push_back("frame");
    } else {
        // Read after the call has run, so the entry holds what the call left on the panel.
        const MessagePanel* panel = VantorFrame->mPanel;
        entries.push_back(panel->IsShown() ? panel->message.ToStdString(wxConvUTF8) : "");
    }
    return Event_Processed;
}

int QueuedCallLog::Find(const std::string& text, size_t from) const {
    // To find the next match, pass the last index plus one; a start past the end gives -1.
    for (size_t i = from; i < entries.size(); ++i) {
        if (entries[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

int QueuedCallLog::Count(const std::string& text) const {
    int count = 0;
    for (const std::string& entry : entries)
        count += entry == text;
    return count;
}
