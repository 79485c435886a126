/*
 * Sends fake pointer and key events over a private X connection, while a handler bound to a window
 * records where motion arrives, in the same screen coordinates. The sending methods use the
 * connection unchecked, so IsOpen() must hold first.
 */
#include "xInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <wx/window.h>

XInput::XInput() : display_(XOpenDisplay(nullptr)) {
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // Closing and nulling here makes a missing XTest look like a missing display, and keeps the
    // destructor from closing twice.
    if (display_ && !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

XInput::~XInput() {
    if (display_)
        XCloseDisplay(display_);
}

// Each event is on the server before the call returns, so that the program
// can be pumped until it has handled it.
void XInput::MoveTo(const wxPoint& at) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), at.x, at.y, CurrentTime);
    XSync(display_, False);
}

void XInput::Press(int button) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
}

void XInput::Release(int button) {
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

void XInput::Key(const char* keysym, bool down) {
    // XTest takes keycodes, which depend on the server's keyboard mapping, hence the lookup from
    // name to keysym to keycode.
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XStringToKeysym(keysym)), down, CurrentTime);
    XSync(display_, False);
}

void XInput::Click(int button) {
    Press(button);
    Release(button);
}

MotionWatch::MotionWatch(wxWindow* window) : window_(window) {
    window_->Bind(wxEVT_MOTION, &MotionWatch::OnMotion, this);
}

MotionWatch::~MotionWatch() {
    // Unbind needs the same arguments as Bind to find the handler, and the window must still
    // exist.
    window_->Unbind(wxEVT_MOTION, &MotionWatch::OnMotion, this);
}

void MotionWatch::OnMotion(wxMouseEvent& event) {
    // With the client area's origin at (100, 50), an event at (5, 7) is stored as (105, 57).
    last = window_->ClientToScreen(event.GetPosition());
    // Without Skip the window's own motion handlers would not run.
    event.Skip();
}
