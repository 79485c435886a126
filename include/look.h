// Colours shared by every control group and the graph area.
#ifndef VANTOR_LOOK_H
#define VANTOR_LOOK_H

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

#endif  // VANTOR_LOOK_H
