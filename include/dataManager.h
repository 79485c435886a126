// The acquisition thread: owns the connection to the instrument, runs the
// firmware update when one is due, and reads each requested sweep sample by
// sample, handing the samples to the canvas's trace lists a block at a time.
#ifndef VANTOR_DATA_MANAGER_H
#define VANTOR_DATA_MANAGER_H

#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "VantorAPI.h"
#include "triggerCheck.h"

class VantorGraphGL;

/// The sweeps a caller that drives the instrument itself (an analyser) asks for, in place of
/// the time base's and whatever the run control shows.
struct HeldSweeps {
    double intervalUs = 0.0;
    int samples = 0;
    bool wanted = true;  ///< false while the caller waits (a settling time) before the next
};

/// How a sweep was taken: what its samples mean in time.
struct SweepTiming {
    double intervalUs = 0.0;  ///< between two samples of one channel; 0 before any sweep
    int samplesPerDiv = 0;
    /// The clock when the sweep was asked for: its first sample's time, as
    /// near as the program can observe it.
    std::chrono::steady_clock::time_point requested{};
};

/// Posted once per completed sweep to the run control's "Single" button; it
/// travels up to the main window. Its extra long is the `interruptions` count
/// the sweep was asked for at, so that a sweep interrupted since is told apart.
wxDECLARE_EVENT(VANTOR_DATA_MANAGER_DONE, wxCommandEvent);
/// Posted like VANTOR_DATA_MANAGER_DONE, with the same extra long, for a sweep
/// read in Normal trigger mode that its trigger did not start: it was
/// discarded without touching the traces, and the next one is to be asked for.
wxDECLARE_EVENT(VANTOR_SWEEP_DISCARDED, wxCommandEvent);

class DataManager : public wxThread {
public:
    explicit DataManager(VantorGraphGL* graph);

    /// GUI thread: start the canvas's repaint timer and the thread.
    void Start();
    /// GUI thread: ask the thread to end and wake it; the caller then joins it.
    void Stop();
    /// GUI thread: set the sample interval for the time base and ask for a sweep
    /// if a channel is on, the instrument is powered and the run control wants one.
    void MakeRequest();
    /// GUI thread: stop the sweep in progress; when sweeps are wanted, clear the
    /// traces and ask for a new one. `pictureChanged` is false for the run
    /// control, which starts and stops sweeps without changing what they show.
    void Interrupt(bool pictureChanged = true);
    /// GUI thread: every sweep from the next request on is `held`'s, or again the time base's
    /// and the run control's with none. The caller then makes the request.
    void HoldSweeps(const std::optional<HeldSweeps>& held);
    const std::optional<HeldSweeps>& Held() const { return heldSweeps; }
    /// Wakes every wait of the thread (taken under `mtx`), so that it sees a
    /// new request, a stop or a released handle.
    void NotifyAll();
    /// Any thread: the timing of the sweep in the canvas's new lists, which
    /// the time base and the instrument may have left since.
    SweepTiming LastSweepTiming() const;

    VantorGraphGL* graph;
    std::atomic<Request> data_request{nullptr};
    std::mutex mtx;  ///< guards the wait for a request; every notify is made holding it
    std::condition_variable requestCondition;
    std::atomic<bool> madeRequest{false};
    std::atomic<bool> stopped{true};
    std::atomic<bool> fwUpdateRequest{false};
    /// Trigger delay as a fraction of the sweep, 0 with the trigger off.
    std::atomic<double> triggerDelayPercent{0.0};
    /// Counts Interrupt calls, so that one arriving while a sweep is being
    /// requested (no request to stop yet) still stops that sweep.
    std::atomic<unsigned> interruptions{0};
    /// Counts the Interrupt calls for a setting that changes the picture, so
    /// that statistics over sweeps start again; GUI thread only.
    unsigned pictureChanges = 0;

    /// Normal trigger mode, set by the GUI thread: while the trigger is on,
    /// only a sweep its trigger started may replace the picture. Read as
    /// each sweep starts.
    std::atomic<bool> onlyTriggeredSweeps{false};
    /// In Normal trigger mode, counts the sweeps found started by their
    /// trigger and those found not (and discarded); written by the thread.
    std::atomic<unsigned> triggeredSweeps{0};
    std::atomic<unsigned> discardedSweeps{0};

protected:
    ExitCode Entry() override;

private:
    /// Where the thread body goes next: on to the sweep, back to the top of its
    /// loop, or to its end.
    enum class Next { Sweep, Continue, End };

    // State the thread body keeps between iterations (worker thread only).
    int VantorState = 0;  ///< 0 none yet, 1 connected, 2 loss reported, 4 firmware written
    double APIver = 0.0;
    double FWver = 0.0;
    int fwTryCount = 0;
    bool attemptedConnect = false;  ///< set by the first connection attempt
    int samplesRequested = 0;
    int samplesReceived = 0;
    unsigned requestInterruptions = 0;  ///< `interruptions` at the last request made; guarded by `mtx`
    unsigned sweepInterruptions = 0;    ///< `interruptions` when the current sweep was asked for
    /// The held sweeps' length at the last request and at the current sweep, 0 for the time
    /// base's; the first guarded by `mtx`.
    int requestSamples = 0;
    int sweepSamples = 0;
    std::optional<HeldSweeps> heldSweeps;  ///< GUI thread only
    /// Whether a sweep is wanted now: the held sweeps' say, else the run control's.
    bool SweepsWanted() const;
    // Taken from the window with each request, under `mtx`: the edge the
    // trigger was sent (the library has no call to read it back), and whether
    // the trace rolls, running on into the previous one with no gap.
    TriggerEdge requestEdge = RISING_EDGE;
    bool requestGapless = false;
    TriggerEdge sweepEdge = RISING_EDGE;
    bool sweepGapless = false;
    int sweepPerDiv = 0;

    /// While a sweep in Normal trigger mode awaits its verdict, its samples
    /// are held back here rather than put in the traces, so that a sweep the
    /// trigger did not start never replaces the picture.
    bool judging = false;
    TriggerCondition judged;
    int judgedSource = 0;             ///< index 0 to 3
    std::size_t judgeFrom = 0;        ///< samples before the first that can settle the verdict
    std::vector<double> sourceVolts;  ///< the source's samples so far, a NaN for one not read
    std::array<std::vector<std::pair<double, double>>, 4> heldBack;

    /// The samples read since the last hand-off to the lists, per input. The
    /// lists' locks are taken once a block rather than once a sample; a block
    /// holds no more than one USB packet of the sweep, so the trace grows as
    /// smoothly as the instrument delivers it.
    std::array<std::vector<std::pair<double, double>>, 4> block;
    int blockSamples = 1;  ///< sample times a full block holds, set as each sweep starts
    int samplesInBlock = 0;

    /// Guards `sweepTiming`, set as a sweep's lists are made ready for it.
    mutable std::mutex timingMutex;
    SweepTiming sweepTiming;

    void Connect();
    void UpdateFirmware();
    /// Searches until the loader answers; false once the thread is stopped.
    bool FindLoader();
    void OpenInstrument();
    Next WaitForRequest();
    Next StartSweep();
    Next ReadSweep();
    /// Reads one sample of every channel; Sweep while the sweep goes on.
    Next ReadSample(double x);
    /// In Normal trigger mode with the trigger on, sets up the check of the
    /// sweep about to be requested.
    void PrepareJudgement(double delayUs, double intervalUs);
    /// Takes the verdict on the samples read so far, once they allow one:
    /// Sweep to read on (the sweep is shown), Continue when it was discarded.
    Next Judge(bool sweepEnded);
    /// Moves the last sweep aside for the one being read, as each sweep starts.
    void RotateTraces();
    /// Appends each input's block to its new list and takes as many pairs off
    /// its old one, under both lists' locks; a block of a sweep interrupted
    /// since it was asked for is dropped instead. Empties the blocks.
    void HandOver(std::array<std::vector<std::pair<double, double>>, 4>& blocks);
    void DropBlock();
    /// The sweep is shown after all: the traces rotate and take what was held back.
    void ReleaseHeldBack();
    void PostSweepDiscarded();
    /// Ends a sweep the instrument answered `status` for before its end, as
    /// that status asks (traces cleared, window disconnected...); a sweep cut
    /// short is never posted as done.
    Next AbandonSweep(ErrorType status);
    void ClearAllTraces();
    void ReleaseRequest();
    void QueueMessage(const wxString& text, int x);
    void QueueShutdown();
    void PostSweepDone();
    void EndOfThread();
    /// Sleeps up to `duration`, waking at once when the thread is stopped;
    /// returns false once it is.
    bool PauseUnlessStopped(std::chrono::milliseconds duration);

    int fwMessageX;          ///< 40 px at 96 dpi, measured on the GUI thread at construction
    wxString queuedMessage;  ///< the last message queued (worker thread only)
    int queuedMessageX = -1;
    /// Set while a queued message has not been shown yet.
    std::atomic<bool> queuedMessagePending{false};
    /// The message panel's `changes` right after the last queued message was
    /// shown: equal to it for as long as that message stays on show.
    std::atomic<unsigned> queuedMessageShownAt{0};
};

#endif  // VANTOR_DATA_MANAGER_H
