/*
 * Runs the event loop in short steps on the calling thread until a condition holds or a
 * steady-clock deadline passes. PumpUntil is the one loop, and the other waits hand it their own
 * condition. Timer ticks and paint counts let a test control or observe single events.
 */
#include "pump.h"

#include <X11/Xlib.h>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <thread>

bool PumpUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the deadline, so one that already holds succeeds without
    // dispatching anything.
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

bool PumpUntilIdle(double seconds) {
    return PumpUntil(
        [] {
            // The toolkit has read an answer only once it is on its connection.
            const wxDisplayInfo display = wxGetDisplayInfo();
            // False keeps the events that arrive in the queue, where the Pending check below can
            // see them.
            if (display.type == wxDisplayX11)
                XSync(static_cast<Display*>(display.dpy), False);
            return !wxTheApp->Pending() && !wxTheApp->HasPendingEvents();
        },
        seconds);
}

void HoldTimer(wxTimer* timer) {
    timer->Stop();
}

void Tick(wxTimer* timer) {
    wxTimerEvent event(*timer);
    timer->GetOwner()->ProcessEvent(event);
}

PaintCounter::PaintCounter(wxWindow* window) : window_(window) {
    window_->Bind(wxEVT_PAINT, &PaintCounter::OnPaint, this);
}

PaintCounter::~PaintCounter() {
    window_->Unbind(wxEVT_PAINT, &PaintCounter::OnPaint, this);
}

void PaintCounter::OnPaint(wxPaintEvent& event) {
    ++paints;
    // Skipping lets the window's own paint handler run as well.
    event.Skip();
}

bool Repainted(wxWindow* window, int paints) {
    PaintCounter counter(window);
    // Refreshes made before a paint can merge into one, so each is waited for before the next.
    for (int wanted = 1; wanted <= paints; ++wanted) {
        window->Refresh();
        if (!PumpUntil([&] { return counter.paints >= wanted; }))
            return false;
    }
    return true;
}
