/*
 * Waits for a sweep to end with one flag and an idle handler on the main frame, bound and unbound
 * together. SweepDone ends the wait, and so does an idle event that finds no sweep coming; both go
 * through Finish, which calls back once per wait.
 */
#include "sweepAwaiter.h"

#include "inputControl.h"
#include "mainframe.h"
#include "onOffButton.h"
#include "runControl.h"

SweepAwaiter::SweepAwaiter(MainFrame& frame, std::function<void()> ended)
    : frame(frame), ended(std::move(ended)) {}

SweepAwaiter::~SweepAwaiter() {
    Cancel();
}

bool SweepAwaiter::Needed() const {
    return SweepWillEnd() && !frame.ShownSweep() && !frame.LastSweepCurrent();
}

bool SweepAwaiter::SweepWillEnd() const {
    bool anyOn = false;
    for (const InputControl* input : frame.icPanels)
        anyOn = anyOn || input->ooButton->GetValue();
    return frame.rcPanel->isRunning() && anyOn && Vantor;
}

void SweepAwaiter::Await() {
    if (awaiting)
        return;
    awaiting = true;
    frame.Bind(wxEVT_IDLE, &SweepAwaiter::OnIdle, this);
}

void SweepAwaiter::Cancel() {
    if (!awaiting)
        return;
    awaiting = false;
    frame.Unbind(wxEVT_IDLE, &SweepAwaiter::OnIdle, this);
}

void SweepAwaiter::SweepDone() {
    if (awaiting)
        Finish();
}

void SweepAwaiter::OnIdle(wxIdleEvent& event) {
    event.Skip();
    if (!SweepWillEnd())
        Finish();
}

void SweepAwaiter::Finish() {
    // The wait is dropped first, so the callback may call Await again.
    Cancel();
    ended();
}
