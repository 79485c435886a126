/*
 * Runs update checks for a wx program, from the exported C functions down to the dialogs. One
 * Updater holds the state on the GUI thread. StartCheck hands fetching and parsing to a worker
 * thread, which posts its outcome back with CallAfter; Deliver then joins the worker, records the
 * time and decides whether to show a dialog. A settings file carries the start count, the consent
 * and the last check from run to run. The feed address must be set before win_sparkle_init, which
 * otherwise schedules nothing.
 */
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "updateCheckInternal.h"
#include "updateCheckTesting.h"

namespace vantor_update {
namespace {

const size_t kMaxFeedSize = 1024 * 1024;
const long kSecondsBetweenChecks = 24 * 60 * 60;
// Ticks hourly and compares with the stored time, because a timer of a whole day would start over
// with each run of the program.
const int kScheduleTickMs = 60 * 60 * 1000;

/// What a finished check found.
struct Outcome {
    std::string error;  ///< empty when `newest` was read
    Release newest;
};

/// The layer's state, alive from init (or the first check) to cleanup. Its
/// event handler receives the outcome of the worker; deleting it discards
/// an outcome still queued.
class Updater : public wxEvtHandler {
public:
    Updater();
    ~Updater() override;

    void StartCheck(bool withUi);
    void AskForConsent();
    void CheckIfDue();
    void OnTick(wxTimerEvent&) { CheckIfDue(); }

    std::string url;
    // Set by the destructor and read by the worker, hence atomic; running and withUi are touched
    // on the GUI thread only.
    std::atomic<bool> abort{false};
    bool running = false;
    bool withUi = false;
    wxTimer schedule;

private:
    void Deliver(const Outcome& outcome);
    void ShowOutcome(const Outcome& outcome);

    CURLM* multi;
    std::thread worker;
};

// Guards the feed address, the timeout and the browser callback below, but not the updater
// pointer, which belongs to the GUI thread.
std::mutex settingsMutex;
std::string appcastUrl;
std::chrono::milliseconds transferTimeout(30000);
std::function<bool(const wxString&)> browser;
Updater* updater = nullptr;

wxString AppName() {
    return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("this program");
}

wxWindow* DialogParent() {
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

int Ask(const wxString& message, const wxString& details, long style) {
    wxMessageDialog dialog(DialogParent(), message, "Software Update", style);
    if (!details.empty())
        dialog.SetExtendedMessage(details);
    return dialog.ShowModal();
}

/// The layer's settings file: the user's XDG configuration folder.
std::unique_ptr<wxFileConfig> OpenSettings() {
    wxString folder;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative path is ignored like an unset variable, and the folder in the home directory is
    // used.
    if (xdg && xdg[0] == '/')
        folder = wxString::FromUTF8(xdg);
    else
        folder = wxGetHomeDir() + "/.config";
    const wxString appFolder = folder + "/" + (wxTheApp ? wxTheApp->GetAppName() : wxString("app"));
    wxFileName::Mkdir(appFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, appFolder + "/updatecheck.ini",
                                          wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
}

Updater::Updater() : schedule(this), multi(curl_multi_init()) {
    Bind(wxEVT_TIMER, &Updater::OnTick, this);
}

Updater::~Updater() {
    // The order matters: with abort set after the wakeup, the worker could go back to polling. The
    // multi handle may be freed only once the worker, which uses it, has been joined.
    abort = true;
    curl_multi_wakeup(multi);
    if (worker.joinable())
        worker.join();
    curl_multi_cleanup(multi);
}

void Updater::StartCheck(bool ui) {
    if (running) {
        // A background check asked for by the user now reports its outcome.
        withUi = withUi || ui;
        return;
    }
    // Assigning to a std::thread that is still joinable would end the program.
    if (worker.joinable())
        worker.join();
    running = true;
    withUi = ui;
    std::chrono::milliseconds timeout;
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        timeout = transferTimeout;
    }
    // Address and timeout are copied, so a change made during a check takes effect with the next
    // one.
    worker = std::thread([this, feed = url, timeout] {
        Outcome outcome;
        const Fetched fetched = FetchFeed(feed, multi, abort, timeout, kMaxFeedSize);
        if (fetched.error.empty()) {
            FeedReading reading = ReadAppcast(fetched.body);
            outcome.error = reading.error;
            outcome.newest = reading.newest;
        } else {
            outcome.error = fetched.error;
        }
        // Once the destructor has set abort, nothing more is posted to the object.
        if (!abort)
            CallAfter([this, outcome] { Deliver(outcome); });
    });
}

void Updater::Deliver(const Outcome& outcome) {
    // Posting the outcome is the worker's last step, so this join is short.
    if (worker.joinable())
        worker.join();
    // Only a feed that was read counts as a check; after a failure the old time stays, and the
    // next hourly tick can try again.
    if (outcome.error.empty()) {
        std::unique_ptr<wxFileConfig> settings = OpenSettings();
        settings->Write("LastCheck", static_cast<long>(std::time(nullptr)));
    }
    const bool newer = outcome.error.empty() && compareVersions(outcome.newest.version, ownVersion()) > 0;
    // A background check stays silent about errors and when nothing newer is found.
    const bool show = withUi || newer;
    withUi = false;
    // Stays running while the dialog is up, so a second request waits for it.
    if (show)
        ShowOutcome(outcome);
    running = false;
}

void Updater::ShowOutcome(const Outcome& outcome) {
    if (!outcome.error.empty()) {
        Ask("Checking for updates failed.", wxString::FromUTF8(outcome.error), wxOK | wxICON_ERROR);
        return;
    }
    const Release& release = outcome.newest;
    const wxString own = wxString::FromUTF8(ownVersion());
    // The order is decided by the version field; the display version is only shown.
    if (compareVersions(release.version, ownVersion()) <= 0) {
        Ask("You're up to date!", wxString::Format("%s %s is the newest version available.", AppName(), own),
            wxOK | wxICON_INFORMATION);
        return;
    }
    const wxString version = wxString::FromUTF8(release.displayVersion);
    // The feed may name an address of any scheme, but just http and https reach the browser.
    if (!IsWebAddress(release.downloadUrl)) {
        Ask(wxString::Format("%s %s is available, but the update feed gives no web address to get it from.",
                             AppName(), version),
            wxString::Format("The address \"%s\" is not an http or https address, so it is not opened.",
                             wxString::FromUTF8(release.downloadUrl)),
            wxOK | wxICON_WARNING);
        return;
    }
    wxString details;
    if (!release.title.empty())
        details = wxString::FromUTF8(release.title) + "\n\n";
    details += wxString::FromUTF8(release.notes);
    wxMessageDialog dialog(
        DialogParent(),
        wxString::Format("A new version of %s is available: %s (you have %s).", AppName(), version, own),
        "Software Update", wxYES_NO | wxICON_INFORMATION);
    dialog.SetExtendedMessage(details);
    dialog.SetYesNoLabels("Open Download Page", "Not Now");
    if (dialog.ShowModal() != wxID_YES)
        return;
    const wxString address = wxString::FromUTF8(release.downloadUrl);
    std::function<bool(const wxString&)> open;
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        // Copied so that the lock is released before the call; the callback can then use
        // setBrowser without a deadlock.
        open = browser;
    }
    const bool opened = open ? open(address) : wxLaunchDefaultBrowser(address);
    if (!opened)
        Ask("The download page could not be opened.", address, wxOK | wxICON_ERROR);
}

void Updater::AskForConsent() {
    const int answer = Ask(wxString::Format("Should %s check for updates automatically?", AppName()),
                           "It would look once a day. You can always check by hand from the File menu.",
                           wxYES_NO | wxICON_QUESTION);
    std::unique_ptr<wxFileConfig> settings = OpenSettings();
    // Written for either answer, so the question is not repeated at the next start.
    settings->Write("Asked", true);
    settings->Write("CheckAutomatically", answer == wxID_YES);
    // Destroying the config writes the file, which CheckIfDue below opens anew.
    settings.reset();
    if (answer == wxID_YES) {
        schedule.Start(kScheduleTickMs);
        CheckIfDue();
    }
}

void Updater::CheckIfDue() {
    std::unique_ptr<wxFileConfig> settings = OpenSettings();
    // Without an entry the time reads as 0, so the first check is due at once. A check ten hours
    // ago gives 36000 of the 86400 seconds, and nothing starts.
    const long last = settings->ReadLong("LastCheck", 0);
    if (std::time(nullptr) - last >= kSecondsBetweenChecks)
        StartCheck(false);
}

Updater* EnsureUpdater() {
    if (!updater) {
        // Must come first, because the Updater constructor already calls curl_multi_init.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        updater = new Updater;
        std::lock_guard<std::mutex> lock(settingsMutex);
        updater->url = appcastUrl;
    }
    return updater;
}

}  // namespace

void setTransferTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    transferTimeout = timeout;
}

size_t maxFeedSize() {
    return kMaxFeedSize;
}

void setBrowser(std::function<bool(const wxString& url)> open) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    browser = std::move(open);
}

// Stays true after the transfer until the outcome dialog, if one is shown, has been closed.
bool checkInProgress() {
    return updater && updater->running;
}

std::string ownVersion() {
    return VANTOR_UPDATE_OWN_VERSION;
}

}  // namespace vantor_update

using namespace vantor_update;

extern "C" void win_sparkle_set_appcast_url(const char* url) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    appcastUrl = url ? url : "";
    if (updater)
        updater->url = appcastUrl;
}

extern "C" void win_sparkle_init(void) {
    // A repeated call must not count another start or queue a second question.
    if (updater)
        return;
    Updater* state = EnsureUpdater();
    // Without a feed nothing is counted, asked or scheduled.
    if (state->url.empty())
        return;
    std::unique_ptr<wxFileConfig> settings = OpenSettings();
    // The first run stores 1 and asks nothing; the second reads 1, stores 2 and passes the test
    // below.
    const long starts = settings->ReadLong("Starts", 0) + 1;
    settings->Write("Starts", starts);
    const bool asked = settings->ReadBool("Asked", false);
    const bool automatic = settings->ReadBool("CheckAutomatically", false);
    // Writes the new count to disk before the queued calls open the same file.
    settings.reset();
    // Asked from the event loop, once the program's window is up.
    if (!asked && starts >= 2) {
        // Queued on the Updater itself, so the pointer is still valid when the call runs.
        state->CallAfter([state] { state->AskForConsent(); });
    } else if (asked && automatic) {
        state->schedule.Start(kScheduleTickMs);
        state->CallAfter([state] { state->CheckIfDue(); });
    }
}

extern "C" void win_sparkle_check_update_with_ui(void) {
    Updater* state = EnsureUpdater();
    if (state->url.empty()) {
        Ask(wxString::Format(
                "This build of %s has no update feed configured, so it cannot check for updates.", AppName()),
            wxEmptyString, wxOK | wxICON_INFORMATION);
        return;
    }
    state->StartCheck(true);
}

extern "C" void win_sparkle_cleanup(void) {
    if (!updater)
        return;
    // The destructor still uses curl, so the global cleanup comes last. The cleared pointer lets a
    // later call build a new Updater.
    delete updater;
    updater = nullptr;
    curl_global_cleanup();
}
