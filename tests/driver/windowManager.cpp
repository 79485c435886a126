#include "windowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

namespace {

// The X window of this process's top-level window titled `title`, found as
// a window manager finds it: among the root's children, by _NET_WM_PID.
Window FindTopLevel(Display* display, const wxString& title) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* pid = nullptr;
        char* name = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &pid) == Success &&
            pid && items == 1 &&
            *reinterpret_cast<unsigned long*>(pid) == static_cast<unsigned long>(getpid()) &&
            XFetchName(display, children[i], &name) && title == wxString::FromUTF8(name)) {
            found = children[i];
        }
        if (name)
            XFree(name);
        if (pid)
            XFree(pid);
    }
    if (children)
        XFree(children);
    return found;
}

}  // namespace

// Asks the window to close as a window manager does: a WM_DELETE_WINDOW
// message through the X server, which GTK reads with the next events.
bool SendCloseRequest(const wxString& title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window target = FindTopLevel(display, title);
    if (target) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = target;
        message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        message.xclient.format = 32;
        message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        message.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, target, False, NoEventMask, &message);
    }
    XCloseDisplay(display);
    return target != 0;
}
