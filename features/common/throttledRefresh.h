// A window's refresh run at most so often: at once when the last was long
// enough ago, else once when the interval is up, however many were asked for
// meanwhile. Each sweep can ask; the screen shows what the eye can follow.
#ifndef VANTOR_THROTTLED_REFRESH_H
#define VANTOR_THROTTLED_REFRESH_H

#include <wx/longlong.h>
#include <wx/timer.h>

#include <functional>

class ThrottledRefresh : private wxTimer {
public:
    ThrottledRefresh(long intervalMs, std::function<void()> refresh);

    /// The refresh now if the last was `intervalMs` ago or more, else once
    /// the interval is up.
    void Request();
    /// What the refresh calls as it runs (however it was called): the
    /// interval counts from now.
    void Done();
    /// A refresh waiting for its time.
    bool Pending() const { return IsRunning(); }
    /// Drops the refresh waiting, if any.
    void Cancel() { Stop(); }

private:
    void Notify() override;

    long intervalMs;
    std::function<void()> refresh;
    wxLongLong last = 0;
};

#endif  // VANTOR_THROTTLED_REFRESH_H
