/* The update check: finds out whether a newer release of the program is
 * listed in its appcast feed and tells the user with its own dialogs.
 * All four calls belong to the GUI thread of a running wx application. */
#ifndef VANTOR_UPDATE_CHECK_H
#define VANTOR_UPDATE_CHECK_H

#if defined(__GNUC__)
#define VANTOR_UPDATE_EXPORT __attribute__((visibility("default")))
#else
#define VANTOR_UPDATE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The address of the appcast feed; an empty one means this build has none. */
VANTOR_UPDATE_EXPORT void win_sparkle_set_appcast_url(const char* url);
/* Starts the layer: counts the start, asks once (on the second start) whether
 * to check by itself, and from then on checks at most once a day if allowed. */
VANTOR_UPDATE_EXPORT void win_sparkle_init(void);
/* Checks now, off the GUI thread, and shows the outcome in a dialog. */
VANTOR_UPDATE_EXPORT void win_sparkle_check_update_with_ui(void);
/* Ends any check in progress and stops the schedule. */
VANTOR_UPDATE_EXPORT void win_sparkle_cleanup(void);

#ifdef __cplusplus
}
#endif

#endif /* VANTOR_UPDATE_CHECK_H */
