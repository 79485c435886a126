#include "guiDriver.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <chrono>
#include <thread>

#include "Vantor.h"
#include "VantorAPI.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "mainframe.h"
#include "runControl.h"

bool PumpUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        wxYield();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void PumpFor(double seconds) {
    PumpUntil([] { return false; }, seconds);
}

MainFrame* OpenMainWindow(const std::string& simOptions) {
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

void SetTimeBase(int index) {
    TimeSlider* time = VantorFrame->hcPanel->tSlider;
    time->slider->SetValue(10 * index);
    wxScrollEvent release(wxEVT_SCROLL_CHANGED, time->slider->GetId(), 10 * index, wxHORIZONTAL);
    release.SetEventObject(time->slider);
    time->slider->GetEventHandler()->ProcessEvent(release);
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

std::string RecentCalls(size_t n) {
    const std::vector<vantor_sim::Call> calls = vantor_sim::callLog();
    std::string text;
    for (size_t i = calls.size() > n ? calls.size() - n : 0; i < calls.size(); ++i) {
        text += calls[i].text() + " -> " + std::to_string(calls[i].status) + "\n";
    }
    return text;
}
