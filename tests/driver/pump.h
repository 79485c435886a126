// Running the GUI thread from a test or a benchmark: its events, its timers
// and its paints, waited for as conditions rather than for a time.
#ifndef VANTOR_PUMP_H
#define VANTOR_PUMP_H

#include <functional>

class wxPaintEvent;
class wxTimer;
class wxWindow;

/// Dispatches GUI events (timers, queued calls, idle) until `done` holds;
/// false if `seconds` pass first.
bool PumpUntil(const std::function<bool()>& done, double seconds = 10.0);
/// Dispatches GUI events for `seconds`: a quiet period in which something
/// must not happen, never a wait for something to happen.
void PumpFor(double seconds);
/// Dispatches until the X server has answered everything asked of it and
/// neither the toolkit nor wx has anything ready to dispatch: a window moved,
/// resized or raised has been laid out and drawn.
bool PumpUntilIdle(double seconds = 10.0);

/// Stops `timer` so that a test decides when it fires, keeping its binding.
void HoldTimer(wxTimer* timer);
/// One tick of `timer`, delivered to its owner as the toolkit would.
void Tick(wxTimer* timer);

/// Counts the paints of a window while it lives.
class PaintCounter {
public:
    explicit PaintCounter(wxWindow* window);
    ~PaintCounter();
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    int paints = 0;

private:
    void OnPaint(wxPaintEvent& event);
    wxWindow* window_;
};

/// Asks `window` to repaint and waits for `paints` fresh paints; false if
/// they do not come.
bool Repainted(wxWindow* window, int paints = 1);

#endif  // VANTOR_PUMP_H
