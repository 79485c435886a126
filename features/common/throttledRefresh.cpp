/*
 * Refreshes directly or through a one-shot timer, timed from `last`, which only Done moves, so the
 * refresh itself must call Done for the interval to hold.
 */
#include "throttledRefresh.h"

#include <wx/time.h>

#include <utility>

ThrottledRefresh::ThrottledRefresh(long intervalMs, std::function<void()> refresh)
    : intervalMs(intervalMs), refresh(std::move(refresh)) {}

void ThrottledRefresh::Request() {
    const wxLongLong since = wxGetLocalTimeMillis() - last;
    if (since >= intervalMs)
        refresh();
    else if (!IsRunning())
        StartOnce(static_cast<int>(intervalMs - since.GetValue()));
}

void ThrottledRefresh::Done() {
    last = wxGetLocalTimeMillis();
}

void ThrottledRefresh::Notify() {
    refresh();
}
