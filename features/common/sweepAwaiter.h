// The end of the sweep in progress, waited for without holding the GUI
// thread. Nothing copies a whole sweep until one is asked for: a feature that
// asks wants sweeps until the next one ends, and is called back then, or at
// once, with what is on show, when none will end (stopped, every input off,
// the instrument gone).
#ifndef VANTOR_SWEEP_AWAITER_H
#define VANTOR_SWEEP_AWAITER_H

#include <wx/event.h>

#include <functional>

class MainFrame;

class SweepAwaiter : public wxEvtHandler {
public:
    SweepAwaiter(MainFrame& frame, std::function<void()> ended);
    ~SweepAwaiter() override;

    /// Running continuously with neither an average nor a whole sweep kept:
    /// a whole sweep is there only once the one in progress ends.
    bool Needed() const;
    /// Running continuously, an input on, an instrument there.
    bool SweepWillEnd() const;
    void Await();
    /// Forgets the wait without the call back.
    void Cancel();
    bool Awaiting() const { return awaiting; }
    /// For the feature's `SweepDone`: calls back if a sweep was awaited.
    void SweepDone();

private:
    void OnIdle(wxIdleEvent& event);
    void Finish();

    MainFrame& frame;
    std::function<void()> ended;
    bool awaiting = false;
};

#endif  // VANTOR_SWEEP_AWAITER_H
