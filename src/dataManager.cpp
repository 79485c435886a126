#include "dataManager.h"

#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <limits>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "VantorGraph.h"
#include "horizontalControl.h"
#include "mainframe.h"
#include "runControl.h"
#include "screenScale.h"
#include "triggerControl.h"

wxDEFINE_EVENT(VANTOR_DATA_MANAGER_DONE, wxCommandEvent);
wxDEFINE_EVENT(VANTOR_SWEEP_DISCARDED, wxCommandEvent);

namespace {

constexpr auto kReconnectPause = std::chrono::milliseconds(50);
// The loader is found by USB enumeration; asking more often than this only
// burns the bus.
constexpr auto kLoaderRetryPause = std::chrono::milliseconds(100);

// A USB bulk packet carries 512 bytes of two-byte values, one per input in
// the sweep, and leaves the instrument at the latest once its first sample
// has waited out the 1 ms latency timer: a block of that many sample times
// is never held back longer than the instrument itself holds samples.
int SamplesPerPacket(int inputsOn, double intervalUs) {
    constexpr int kPacketBytes = 512;
    constexpr int kBytesPerValue = 2;
    constexpr double kLatencyTimerUs = 1000.0;
    int samples = kPacketBytes / (kBytesPerValue * std::max(1, inputsOn));
    if (intervalUs > 0)
        samples = std::min(samples, static_cast<int>(kLatencyTimerUs / intervalUs));
    return std::max(1, samples);
}

const char* const kFailedToConnect = "Vantor failed to connect  ( o_O)";
const char* const kLostConnection = "Vantor has lost connection, waiting to reconnect...  ( o_o)";
const char* const kSearchingLoader = "updating firmware...\nsearching for firmware loader...";
const char* const kReplugWithButton =
    "updating firmware...\nsearching for firmware loader...\nplease unplug Vantor and re-plug while holding "
    "button";
const char* const kWritingFirmware = "updating firmware...\nwriting firmware to device...";
const char* const kUpdateCompleted = "firmware update completed.\nunplug and re-plug Vantor";

}  // namespace

DataManager::DataManager(VantorGraphGL* graph)
    : wxThread(wxTHREAD_JOINABLE), graph(graph), fwMessageX(ScaledX(40)) {}

void DataManager::Start() {
    graph->ActivateRenderLoop(true);
    stopped = false;
    Run();
}

void DataManager::Stop() {
    stopped = true;
    Vantor_stop_request(Vantor, data_request);
    NotifyAll();
}

void DataManager::NotifyAll() {
    std::lock_guard<std::mutex> lock(mtx);
    requestCondition.notify_all();
}

SweepTiming DataManager::LastSweepTiming() const {
    std::lock_guard<std::mutex> lock(timingMutex);
    return sweepTiming;
}

void DataManager::MakeRequest() {
    HorizontalControl* horizontal = VantorFrame->hcPanel;
    const int index = horizontal->tSlider->GetValue();
    horizontal->sampsPerDiv = TimeSlider::sampDiv[index];

    int channelsOn = 0;
    const ErrorType countStatus = Vantor_get_num_channels_on(Vantor, &channelsOn);
    const int base = TimeSlider::uSecDiv[index] / TimeSlider::sampDiv[index];
    const double interval = heldSweeps        ? heldSweeps->intervalUs
                            : channelsOn >= 3 ? base
                            : channelsOn == 2 ? base / 2.0
                                              : base / 4.0;
    Vantor_set_time_between_samples_in_us(Vantor, interval);
    PowerState power = NOT_CONNECTED;
    const ErrorType powerStatus = Vantor_get_power_state(Vantor, &power);

    const bool wanted = channelsOn > 0 && power == POWER_ON && SweepsWanted();
    {
        std::lock_guard<std::mutex> lock(mtx);
        madeRequest = wanted;
        if (wanted) {
            requestInterruptions = interruptions;
            requestSamples = heldSweeps ? heldSweeps->samples : 0;
            requestEdge = VantorFrame->tcPanel->GetSelectedEdge();
            requestGapless = graph->RollsNow();
            requestCondition.notify_all();
        }
    }
    // An instrument unplugged while no sweep ran is only noticed here; without
    // this the window would stay connected to a dead handle.
    if (countStatus == COMM_ERROR || powerStatus == COMM_ERROR) {
        VantorFrame->CallAfter(&MainFrame::Shutdown);
    }
}

void DataManager::Interrupt(bool pictureChanged) {
    ++interruptions;
    if (pictureChanged)
        ++pictureChanges;
    Vantor_stop_request(Vantor, data_request);
    if (!SweepsWanted())
        return;
    ClearAllTraces();
    MakeRequest();
}

void DataManager::HoldSweeps(const std::optional<HeldSweeps>& held) {
    heldSweeps = held;
}

bool DataManager::SweepsWanted() const {
    return heldSweeps ? heldSweeps->wanted : VantorFrame->rcPanel->shouldSweep();
}

wxThread::ExitCode DataManager::Entry() {
    // Named so that profilers and the benchmark can tell it from the GUI thread.
    wxThread::SetNameForCurrent("acquisition");
#ifdef __linux__
    // The library's waits for the instrument's packets (every 125 us at fast
    // time bases) are timed waits on this thread: the kernel's default 50 us
    // of slack on each would cost a fast sweep a fifth of its time.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif
    while (!stopped) {
        if (!Vantor || fwUpdateRequest) {
            Connect();
            continue;
        }
        Next next = WaitForRequest();
        if (next == Next::Sweep)
            next = StartSweep();
        if (next == Next::Sweep)
            next = ReadSweep();
        if (next == Next::End)
            break;
    }
    EndOfThread();
    return nullptr;
}

void DataManager::Connect() {
    // The pause spaces out retries; the first attempt at start has nothing to
    // wait for, and would only hold back the first sweep.
    if (attemptedConnect && !PauseUnlessStopped(kReconnectPause))
        return;
    attemptedConnect = true;
    if (Vantor_check_API_version(&APIver) != SUCCESS)
        return;
    Vantor_check_FW_version(&FWver);
    // Once an update has been written the instrument must be plugged in again;
    // until it opens, the open path is the only one (a repeated request would
    // otherwise keep the thread here for good).
    if (VantorState == 4) {
        fwUpdateRequest = false;
        OpenInstrument();
    } else if (fwUpdateRequest || (FWver != APIver && FWver > 0.05)) {
        UpdateFirmware();
    } else {
        OpenInstrument();
    }
}

void DataManager::UpdateFirmware() {
    // A write that fails (the instrument dropped off the bus mid-write) needs
    // the loader found again, so the search starts over rather than writing
    // to a loader that is gone.
    for (;;) {
        if (!FindLoader())
            return;
        QueueMessage(kWritingFirmware, fwMessageX);
        if (Vantor_write_to_loader() >= 0)
            break;
        if (!PauseUnlessStopped(kLoaderRetryPause))
            return;
    }
    QueueMessage(kUpdateCompleted, fwMessageX);
    VantorState = 4;
    fwUpdateRequest = false;
}

bool DataManager::FindLoader() {
    QueueMessage(kSearchingLoader, fwMessageX);
    fwTryCount = 0;
    while (Vantor_find_firmware_loader() < 0) {
        if (++fwTryCount == 6)
            QueueMessage(kReplugWithButton, fwMessageX);
        if (!PauseUnlessStopped(kLoaderRetryPause))
            return false;
    }
    return true;
}

void DataManager::OpenInstrument() {
    ScopeHandle handle = nullptr;
    const ErrorType status = Vantor_open(1, &handle);
    if (status != SUCCESS) {
        if (VantorState == 4 && status == FW_API_INCOMPATIBLE) {
            // The write did not take: the firmware path runs again.
            VantorState = 0;
        } else if (VantorState == 4) {
            QueueMessage(kUpdateCompleted, fwMessageX);
        } else if (VantorFrame->hasConnected && VantorState != 2) {
            QueueMessage(kLostConnection, -1);
            VantorState = 2;
        } else {
            QueueMessage(kFailedToConnect, -1);
        }
        return;
    }
    Vantor = handle;
    MessagePanel* messages = VantorFrame->mPanel;
    messages->CallAfter([messages] { messages->ClearMessage(); });
    VantorFrame->CallAfter(&MainFrame::Startup);
    VantorFrame->hasConnected = true;
    VantorState = 1;
}

DataManager::Next DataManager::WaitForRequest() {
    std::unique_lock<std::mutex> lock(mtx);
    while (!madeRequest && !TestDestroy()) {
        if (stopped)
            return Next::End;
        if (!Vantor)
            return Next::Continue;
        requestCondition.wait(lock);
    }
    // Cleared under the lock so that a request made right now is not lost.
    madeRequest = false;
    // The count when the request was made, not now: a Stop between the two
    // must stop this sweep, not let it run to the end.
    sweepInterruptions = requestInterruptions;
    sweepSamples = requestSamples;
    sweepEdge = requestEdge;
    sweepGapless = requestGapless;
    return Next::Sweep;
}

DataManager::Next DataManager::StartSweep() {
    int channelsOn = 0;
    const ErrorType countStatus = Vantor_get_num_channels_on(Vantor, &channelsOn);
    const int perDiv = VantorFrame->hcPanel->sampsPerDiv;
    samplesRequested = sweepSamples > 0 ? sweepSamples
                                        : (channelsOn >= 3   ? 12
                                           : channelsOn == 2 ? 24
                                                             : 48) *
                                              perDiv;

    // The sweep is taken at the interval the instrument holds now; the GUI
    // thread may set another before this sweep's samples are saved.
    double interval = 0.0;
    Vantor_get_time_between_samples_in_us(Vantor, &interval);
    blockSamples = SamplesPerPacket(channelsOn, interval);
    DropBlock();
    bool triggerOn = false;
    Vantor_get_trigger_on(Vantor, &triggerOn);
    judging = false;
    if (triggerOn) {
        double delay = 0.0;
        Vantor_get_trigger_delay_us(Vantor, &delay);
        triggerDelayPercent = delay / interval / samplesRequested;
        if (onlyTriggeredSweeps)
            PrepareJudgement(delay, interval);
    } else {
        triggerDelayPercent = 0.0;
    }

    Request request = nullptr;
    const auto requestedAt = std::chrono::steady_clock::now();
    const ErrorType requestStatus = Vantor_request_data(Vantor, &request, samplesRequested, 1);
    if (countStatus == COMM_ERROR || requestStatus == COMM_ERROR) {
        // The instrument went away while no sweep ran.
        ClearAllTraces();
        QueueShutdown();
        return Next::Continue;
    }
    if (requestStatus != SUCCESS)
        return Next::Continue;
    data_request = request;
    // An interrupt that came after this sweep was asked for but before its
    // request existed had nothing to stop; the sweep is stopped here instead.
    if (interruptions != sweepInterruptions) {
        Vantor_stop_request(Vantor, data_request);
        ReleaseRequest();
        return Next::Continue;
    }
    {
        std::lock_guard<std::mutex> lock(timingMutex);
        sweepTiming = SweepTiming{interval, perDiv, requestedAt};
    }
    sweepPerDiv = perDiv;
    if (!judging)
        RotateTraces();
    return request ? Next::Sweep : Next::Continue;
}

void DataManager::RotateTraces() {
    for (int c = 0; c < 4; ++c)
        RotateTraceLists(graph->oldTraceData[c], graph->newTraceData[c], samplesRequested, sweepPerDiv,
                         !sweepGapless);
}

void DataManager::HandOver(std::array<std::vector<std::pair<double, double>>, 4>& blocks) {
    for (int c = 0; c < 4; ++c) {
        std::vector<std::pair<double, double>>& pairs = blocks[c];
        if (pairs.empty())
            continue;
        plotDataList& old = graph->oldTraceData[c];
        plotDataList& fresh = graph->newTraceData[c];
        old.listlock();
        fresh.listlock();
        // Asked under the locks: Interrupt counts before it clears the lists,
        // so a block read before an interrupt is either in before the clear
        // or never.
        if (interruptions == sweepInterruptions) {
            fresh.append_locked(pairs);
            old.drop_front_locked(pairs.size());
        }
        fresh.listunlock();
        old.listunlock();
        pairs.clear();
    }
    samplesInBlock = 0;
}

void DataManager::DropBlock() {
    for (auto& pairs : block)
        pairs.clear();
    samplesInBlock = 0;
}

void DataManager::PrepareJudgement(double delayUs, double intervalUs) {
    int source = 0;
    double level = 0.0;
    bool sourceOn = false;
    Vantor_get_trigger_source(Vantor, &source);
    Vantor_get_trigger_level(Vantor, &level);
    if (source >= 1 && source <= 4)
        Vantor_get_ChX_on(Vantor, source, &sourceOn);
    // A source that is not swept leaves nothing to judge by: shown as in Auto.
    if (!sourceOn || !(intervalUs > 0))
        return;
    judged.level = level;
    judged.rising = sweepEdge != FALLING_EDGE;
    judged.position = delayUs / intervalUs;
    judged.tolerance = TriggerTolerance(samplesRequested / 12);
    judgedSource = source - 1;
    // No crossing can count before the window around the position.
    judgeFrom = static_cast<std::size_t>(std::max(1.0, std::floor(judged.position - judged.tolerance)));
    sourceVolts.clear();
    for (auto& held : heldBack)
        held.clear();
    judging = true;
}

DataManager::Next DataManager::Judge(bool sweepEnded) {
    const TriggerVerdict verdict = JudgeTrigger(sourceVolts, judged);
    if (verdict == TriggerVerdict::Untriggered) {
        judging = false;
        ++discardedSweeps;
        Vantor_stop_request(Vantor, data_request);
        ReleaseRequest();
        PostSweepDiscarded();
        return Next::Continue;
    }
    // Undecided once the sweep is over: the samples cannot tell, and the
    // sweep is shown as in Auto.
    if (verdict == TriggerVerdict::Triggered || sweepEnded) {
        if (verdict == TriggerVerdict::Triggered)
            ++triggeredSweeps;
        ReleaseHeldBack();
    }
    return Next::Sweep;
}

void DataManager::ReleaseHeldBack() {
    judging = false;
    RotateTraces();
    HandOver(heldBack);
}

DataManager::Next DataManager::ReadSweep() {
    samplesReceived = 0;
    bool hasData = false;
    ErrorType status = Vantor_request_has_data(Vantor, data_request, &hasData);
    while (status == SUCCESS && hasData && !stopped) {
        if (judging)
            sourceVolts.push_back(std::numeric_limits<double>::quiet_NaN());
        Next next = ReadSample(double(samplesReceived) / (samplesRequested - 1));
        if (next != Next::Sweep)
            return next;
        ++samplesReceived;
        if (!judging && ++samplesInBlock == blockSamples)
            HandOver(block);
        if (stopped)
            return Next::End;
        if (judging && sourceVolts.size() > judgeFrom && (next = Judge(false)) != Next::Sweep)
            return next;
        status = Vantor_request_has_data(Vantor, data_request, &hasData);
    }
    if (stopped)
        return Next::End;
    if (judging && status == SUCCESS) {
        const Next next = Judge(true);
        if (next != Next::Sweep)
            return next;
    }
    // "No more data" is the end of the sweep only when the question itself
    // succeeded, and the sweep is done only once the instrument says it
    // finished: a loss met here would otherwise pass a part for a sweep.
    if (status == SUCCESS)
        status = Vantor_wait_for_request_finish(Vantor, data_request);
    if (status != SUCCESS)
        return AbandonSweep(status);
    // Usually a part of a block: sweeps are not made of whole packets.
    HandOver(block);
    ReleaseRequest();
    PostSweepDone();
    return Next::Continue;
}

DataManager::Next DataManager::ReadSample(double x) {
    for (int c = 1; c <= 4; ++c) {
        double volts = 0.0;
        const ErrorType status = Vantor_read_data(Vantor, data_request, c, &volts);
        switch (status) {
            case SUCCESS:
                if (judging) {
                    heldBack[c - 1].emplace_back(x, volts);
                    if (c - 1 == judgedSource)
                        sourceVolts.back() = volts;
                    break;
                }
                block[c - 1].emplace_back(x, volts);
                break;
            case NO_DATA_AVAILABLE: {
                bool hasData = false;
                const ErrorType asked = Vantor_request_has_data(Vantor, data_request, &hasData);
                if (asked != SUCCESS)
                    return AbandonSweep(asked);
                if (hasData)
                    return Next::Continue;
                break;
            }
            case INTERRUPT_STOPPED:
            case INVALID_REQUEST:
            case COMM_ERROR:
            case VANTOR_POWER_OFF:
            case VANTOR_NOT_OPEN:
                return AbandonSweep(status);
            default:
                break;
        }
    }
    return Next::Sweep;
}

DataManager::Next DataManager::AbandonSweep(ErrorType status) {
    judging = false;  // what was held back goes with the sweep, and so does the block
    DropBlock();
    switch (status) {
        case COMM_ERROR:
            // The window's Shutdown releases the handle and wakes the thread,
            // which then reconnects.
            ClearAllTraces();
            QueueShutdown();
            break;
        case VANTOR_POWER_OFF:
            // The power monitor asks for a sweep when the instrument wakes.
        case VANTOR_NOT_OPEN:
            ClearAllTraces();
            Vantor_stop_request(Vantor, data_request);
            break;
        default:
            // Stopped or superseded: whoever did that asks for the next
            // sweep. A failure the library does not name is left, like a
            // refused request, to the next request.
            break;
    }
    ReleaseRequest();
    return Next::Continue;
}

void DataManager::ClearAllTraces() {
    for (int c = 0; c < 4; ++c) {
        graph->oldTraceData[c].clear();
        graph->newTraceData[c].clear();
    }
}

void DataManager::ReleaseRequest() {
    Request request = data_request;
    Vantor_release_request(Vantor, &request);
    data_request = request;
}

void DataManager::QueueMessage(const wxString& text, int x) {
    MessagePanel* messages = VantorFrame->mPanel;
    // Connection attempts repeat their message every 50 ms. One on its way, or
    // already on show, needs no queued call: that would only wake the GUI
    // thread. Read in this order, equal counts mean nothing has changed the
    // strip since the message went up.
    const bool pending = queuedMessagePending;
    const unsigned shownAt = queuedMessageShownAt;
    if (text == queuedMessage && x == queuedMessageX && (pending || messages->changes == shownAt))
        return;
    queuedMessage = text;
    queuedMessageX = x;
    // Before the call is queued, so that its own clearing comes after.
    queuedMessagePending = true;
    // The thread is deleted only as the window is destroyed, with the panel
    // and its queued calls right after it and no event handled in between.
    messages->CallAfter([this, messages, text, x] {
        messages->SetMessage(text, x);
        queuedMessageShownAt = messages->changes.load();
        queuedMessagePending = false;
    });
}

void DataManager::QueueShutdown() {
    VantorFrame->CallAfter(&MainFrame::Shutdown);
}

void DataManager::PostSweepDone() {
    wxCommandEvent done(VANTOR_DATA_MANAGER_DONE, 0);
    done.SetExtraLong(sweepInterruptions);
    wxPostEvent(VantorFrame->rcPanel->singleButton, done);
}

void DataManager::PostSweepDiscarded() {
    wxCommandEvent discarded(VANTOR_SWEEP_DISCARDED, 0);
    discarded.SetExtraLong(sweepInterruptions);
    wxPostEvent(VantorFrame->rcPanel->singleButton, discarded);
}

bool DataManager::PauseUnlessStopped(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(mtx);
    requestCondition.wait_for(lock, duration, [this] { return stopped.load(); });
    return !stopped;
}

void DataManager::EndOfThread() {
    if (data_request)
        ReleaseRequest();
    ScopeHandle handle = Vantor.exchange(nullptr);
    if (handle)
        Vantor_close(&handle);
    NotifyAll();
}
