// The two strips of level tabs beside the trace canvas.
#ifndef VANTOR_LEVEL_SHIFTER_H
#define VANTOR_LEVEL_SHIFTER_H

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/panel.h>
#include <wx/string.h>

#include <vector>

/// A tab that points at a height on the canvas: a channel's zero-volt line
/// (chID 1 to 4) or the trigger level (chID 0).
class LevelShifterTab {
public:
    LevelShifterTab(const wxString& title, int chID, wxColour color);

    /// Stores the level and sends it: the trigger level, or minus the level
    /// as the channel's input level (which also moves the channel's scale).
    void SetLevel(double level);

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
    /// Takes the tab off both strips; repaints only this one.
    void RemoveTab(LevelShifterTab* tab);
    /// Empties the strip without repainting it.
    void RemoveTabs();

    void OnPaint(wxPaintEvent& event);
    void render(wxDC& dc);
    /// Left press, left release and, during a drag, motion.
    void Drag(wxMouseEvent& event);

    std::vector<LevelShifterTab*> tabs;
    bool isLeftSide;

    /// Drag state, one for both strips.
    static int startY;
    static int dragTab;  ///< index in the dragging strip's tabs; -1 when idle
    static double startLevel;

private:
    /// Where the tab's tip goes on this paint, pulling the tab back into view
    /// (and sending its new level) when it lies beyond the limits. False when
    /// the tab cannot be placed.
    bool PlaceTab(LevelShifterTab* tab, double* tipY);
    /// Millivolts per division and at mid screen of the channel a tab is
    /// measured against; false for a trigger tab whose source is not 1 to 4.
    static bool ScaleOf(const LevelShifterTab* tab, double* mVdiv, double* mVmid);
    void EndDrag();
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
};

#endif  // VANTOR_LEVEL_SHIFTER_H
