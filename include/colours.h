// The colours every control group and the graph area share.
#ifndef VANTOR_COLOURS_H
#define VANTOR_COLOURS_H

#include <wx/colour.h>

/// Background of the graph area, the level strips and the message panel.
inline wxColour GraphBackground() {
    return wxColour(39, 39, 39);
}

/// Captions and value texts: black when enabled, the toolkit's disabled form
/// of black (153, 153, 153) otherwise.
inline wxColour CaptionColour(bool enabled) {
    wxColour black(0, 0, 0);
    return enabled ? black : black.MakeDisabled(255);
}

#endif  // VANTOR_COLOURS_H
