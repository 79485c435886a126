// The hook for an update mechanism other than the update-check library.
// Nothing implements it: MainFrame::updater stays null, so the check goes
// through the library alone.
#ifndef VANTOR_AUTO_UPDATER_H
#define VANTOR_AUTO_UPDATER_H

class AutoUpdater {
public:
    virtual ~AutoUpdater() = default;
    /// Checks now and reports the outcome to the user.
    virtual void checkForUpdates() = 0;
    /// Checks quietly, by the mechanism's own schedule.
    virtual void checkForUpdatesInBackground() = 0;
};

#endif  // VANTOR_AUTO_UPDATER_H
