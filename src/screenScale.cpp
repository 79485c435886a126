#include "screenScale.h"

#include <wx/dcscreen.h>

namespace {

const wxSize& ScreenPpi() {
    static const wxSize ppi = wxScreenDC().GetPPI();
    return ppi;
}

}  // namespace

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
