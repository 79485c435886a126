// Real pointer input through the X server's XTest extension, sent on a
// connection of its own: the program receives it as it receives a user's
// mouse, through GTK and every gesture GTK runs on it.
#ifndef VANTOR_X_INPUT_H
#define VANTOR_X_INPUT_H

#include <wx/gdicmn.h>

class wxMouseEvent;
class wxWindow;
struct _XDisplay;

class XInput {
public:
    /// Connects to the display in $DISPLAY.
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    /// False when there is no display or it lacks XTest.
    bool IsOpen() const { return display_ != nullptr; }
    /// Moves the pointer to `at` in screen coordinates.
    void MoveTo(const wxPoint& at);
    void Press(int button);
    void Release(int button);
    /// Press and release, where the pointer is.
    void Click(int button);
    /// Holds down (or lets go of) the key of an X keysym name: "Control_L", "Shift_L".
    void Key(const char* keysym, bool down);

private:
    _XDisplay* display_ = nullptr;
};

/// The last place, on the screen, where a pointer motion over `window` was
/// reported while it lives: what shows that the program has seen a move.
class MotionWatch {
public:
    explicit MotionWatch(wxWindow* window);
    ~MotionWatch();
    MotionWatch(const MotionWatch&) = delete;
    MotionWatch& operator=(const MotionWatch&) = delete;

    wxPoint last = wxDefaultPosition;

private:
    void OnMotion(wxMouseEvent& event);
    wxWindow* window_;
};

#endif  // VANTOR_X_INPUT_H
