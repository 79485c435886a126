#include "screenScale.h"

#include <wx/dcscreen.h>
#include <wx/display.h>

namespace {

// GTK counts logical pixels, each ScreenScaleFactor() device pixels: a length
// scaled by the device ppi would be scaled twice.
const wxRealPoint& ScreenPpi() {
    static const wxRealPoint ppi = [] {
        const wxSize device = wxScreenDC().GetPPI();
        return wxRealPoint(device.x / ScreenScaleFactor(), device.y / ScreenScaleFactor());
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
