// Driving the real application from a test or a benchmark: pumping the GUI
// thread, opening and closing the main window, reading the instrument back.
#ifndef VANTOR_GUI_DRIVER_H
#define VANTOR_GUI_DRIVER_H

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "VantorSim.h"

class MainFrame;

/// Dispatches GUI events (timers, queued calls, idle) until `done` holds;
/// false if `seconds` pass first.
bool PumpUntil(const std::function<bool()>& done, double seconds = 10.0);
/// Dispatches GUI events for `seconds`.
void PumpFor(double seconds);

/// Resets the instrument with `simOptions`, creates the main window through
/// VantorApp::OnInit and runs it to its first idle event (acquisition started).
/// Null if any step fails.
MainFrame* OpenMainWindow(const std::string& simOptions);
/// Closes the window as the user would and waits until it is destroyed;
/// false if it is still there after `seconds`.
bool CloseMainWindow(double seconds = 10.0);
/// Waits until an instrument is open and the window has gone through Startup.
bool WaitConnected(double seconds = 10.0);
/// Puts the time base at `index` (0 = 2 s/div … 16 = 10 μs/div) as a release
/// of the slider would.
void SetTimeBase(int index);

/// The instrument's `state` answer, parsed.
nlohmann::json SimState();
/// The sweeps the instrument has delivered whole since it was reset.
int SweepsCompleted();
/// The last `n` recorded calls, one per line, for failure messages.
std::string RecentCalls(size_t n = 40);
/// Recorded calls with this name, in order.
std::vector<vantor_sim::Call> CallsNamed(const std::string& name);

#endif  // VANTOR_GUI_DRIVER_H
