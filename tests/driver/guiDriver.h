// Driving the real application from a test or a benchmark: opening and
// closing the main window, the instrument's connection, and reading back
// what the instrument was told and what the acquisition thread queued.
#ifndef VANTOR_GUI_DRIVER_H
#define VANTOR_GUI_DRIVER_H

#include <wx/eventfilter.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "VantorSim.h"
#include "pump.h"

class MainFrame;
class plotDataList;

/// Resets the instrument with `simOptions`, creates the main window through
/// VantorApp::OnInit and runs it to its first idle event (acquisition started).
/// Null if any step fails.
MainFrame* OpenMainWindow(const std::string& simOptions);
/// Closes the window as the user would and waits until it is destroyed;
/// false if it is still there after `seconds`.
bool CloseMainWindow(double seconds = 10.0);
/// Waits until an instrument is open and the window has gone through Startup.
bool WaitConnected(double seconds = 10.0);
/// Waits until the pulse outputs' panel has sent what it held (its timer
/// sends the duty and frequency the controls marked).
bool WaitPulsesSent(double seconds = 10.0);
/// The instrument drops off the bus during a sweep and is plugged in again:
/// the window goes through Shutdown and, once reconnected, Startup. Sweeps
/// must be running when it is called.
bool Reconnect();
/// The run control on Stop, so that nothing sweeps while the inputs switch,
/// then exactly `inputs` (numbered from 1) on and the others off.
void StopWithInputsOn(const std::vector<int>& inputs);
/// Puts the time base at `index` (0 = 2 s/div … 16 = 10 μs/div) as a release
/// of the slider would.
void SetTimeBase(int index);

/// The (position, volts) pairs of a trace list, copied under its lock.
std::vector<std::pair<double, double>> CopyPairs(plotDataList& list);

/// The instrument's `state` answer, parsed.
nlohmann::json SimState();
/// The sweeps the instrument has delivered whole since it was reset.
int SweepsCompleted();
/// The last `n` recorded calls, one per line, for failure messages.
std::string RecentCalls(size_t n = 40);
/// Recorded calls with this name, in order.
std::vector<vantor_sim::Call> CallsNamed(const std::string& name);
/// The argument lists of the recorded calls with this name, in order.
std::vector<std::string> ArgsOf(const std::string& name);
/// The calls recorded whose names start with `prefix`, as "name(args)".
std::vector<std::string> CallsStartingWith(const std::string& prefix);
/// The sweeps asked for since the log was cleared. A request the thread had
/// taken before a Stop is still made and then stopped at once, without a
/// sweep; how soon the thread gets to it is up to the scheduler, so it is left out.
std::vector<vantor_sim::Call> SweepRequests();
/// The calls of `calls` made after the first successful Vantor_open.
std::vector<vantor_sim::Call> AfterFirstOpen(const std::vector<vantor_sim::Call>& calls);

/// Records, in order, what the acquisition thread queues for the GUI thread:
/// the texts given to the message panel ("" for a cleared panel) and, as
/// "frame", every call queued on the main window. It runs each queued call
/// itself so that no message is missed however fast they follow each other.
class QueuedCallLog : public wxEventFilter {
public:
    QueuedCallLog();
    ~QueuedCallLog() override;
    int FilterEvent(wxEvent& event) override;

    /// Index of the first entry equal to `text` at or after `from`, or -1.
    int Find(const std::string& text, size_t from = 0) const;
    int Count(const std::string& text) const;

    std::vector<std::string> entries;
};

#endif  // VANTOR_GUI_DRIVER_H
