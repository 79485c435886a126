#include "screenScale.h"

#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/utils.h>

#include <cstdlib>

// Last: Xlib's macros (None, Status, Bool) clash with wx's headers.
#include <X11/Xlib.h>

namespace {

/// The Xft.dpi X resource (set by xrdb or the desktop's settings daemon) that
/// GTK sizes its fonts by, in device pixels per inch; 0 where there is none.
/// wx's own ppi on GTK is 96 times the scale factor whatever it says.
double XftDpi() {
    const wxDisplayInfo display = wxGetDisplayInfo();
    if (display.type != wxDisplayX11 || !display.dpy)
        return 0.0;
    const char* dpi = XGetDefault(static_cast<Display*>(display.dpy), "Xft", "dpi");
    return dpi ? std::atof(dpi) : 0.0;
}

// GTK counts logical pixels, each ScreenScaleFactor() device pixels: a length
// scaled by the device ppi would be scaled twice.
const wxRealPoint& ScreenPpi() {
    static const wxRealPoint ppi = [] {
        const double xft = XftDpi();
        const wxSize device = wxScreenDC().GetPPI();
        const wxRealPoint devicePpi = xft > 0.0 ? wxRealPoint(xft, xft) : wxRealPoint(device.x, device.y);
        return wxRealPoint(devicePpi.x / ScreenScaleFactor(), devicePpi.y / ScreenScaleFactor());
    }();
    return ppi;
}

}  // namespace

double ScreenScaleFactor() {
    static const double scale = wxDisplay().GetScaleFactor();
    return scale;
}

double ScreenPpiX() {
    return ScreenPpi().x;
}
double ScreenPpiY() {
    return ScreenPpi().y;
}

int ScaledX(double length) {
    return static_cast<int>(length * ScreenPpiX() / 96.0);
}
int ScaledY(double length) {
    return static_cast<int>(length * ScreenPpiY() / 96.0);
}
