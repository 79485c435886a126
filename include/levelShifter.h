// The two strips of level tabs beside the trace canvas.
#ifndef VANTOR_LEVEL_SHIFTER_H
#define VANTOR_LEVEL_SHIFTER_H

#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/string.h>

#include <vector>

/// A tab that points at a height on the canvas: a channel's zero-volt line
/// (chID 1 to 4) or the trigger level (chID 0).
class LevelShifterTab {
public:
    LevelShifterTab(const wxString& title, int chID, wxColour color);

    wxColour color;
    wxString title;
    double level = 0.0;
    int chID;
    double topDrawPixel = 0.0;
    double bottomDrawPixel = 0.0;
};

/// A strip of tabs; the left one carries the channel tabs, the right one the
/// trigger tab. It never owns its tabs.
class LevelShifter : public wxPanel {
public:
    LevelShifter(wxWindow* parent, bool isLeftSide);

    void AddTab(LevelShifterTab* tab);
    void RemoveTab(LevelShifterTab* tab);
    /// Empties the strip without repainting it.
    void RemoveTabs();

    std::vector<LevelShifterTab*> tabs;
    bool isLeftSide;
};

#endif  // VANTOR_LEVEL_SHIFTER_H
