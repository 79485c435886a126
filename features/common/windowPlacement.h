// Where a window that works beside the main window opens: where it covers
// nothing of the main window whenever the screen has room beside or below
// it; where there is none, where the user last left it while the program
// runs, or else where it hides least of the main window's controls.
#ifndef VANTOR_WINDOW_PLACEMENT_H
#define VANTOR_WINDOW_PLACEMENT_H

#include <wx/gdicmn.h>

class MainFrame;
class wxTopLevelWindow;

/// What a placement is made from, all in screen pixels.
struct PlacementRequest {
    wxRect owner;       ///< the main window
    wxRect screen;      ///< the work area of the owner's display
    wxRect coverable;   ///< the part of the owner best covered when some must be: its graph
    wxSize size;        ///< the width the content needs, and the height wanted beside the owner
    int minHeight = 0;  ///< below this the window is of no use
    int gap = 0;        ///< between the window and the owner
};

/// A request to open beside the main window, on its display, with its graph
/// as the part best covered.
PlacementRequest BesideMainWindow(const MainFrame& owner, const wxSize& size, int minHeight);

/// Right of the owner, else left of it, else below it, as long as the whole
/// window fits on the screen there; an empty rectangle where none does.
wxRect FreeRoomBeside(const PlacementRequest& request);
/// Pushed onto the screen at its right or left edge, or at its bottom: the
/// one that covers least of the owner outside `coverable`, then least of it.
wxRect LeastCovering(const PlacementRequest& request);

/// The placement of one kind of window, with where the user last left it.
/// Nothing is kept beyond the program's run.
class WindowPlacement {
public:
    /// Gives `window` its rectangle: free room beside the owner if there is
    /// any, else the user's last rectangle, else the least covering one.
    void Place(wxTopLevelWindow* window, const PlacementRequest& request);
    /// As the window closes: keeps its rectangle if the user moved or sized it.
    void Remember(const wxTopLevelWindow* window);

private:
    wxRect given;  ///< what Place gave the window last
    wxRect user;   ///< where the user left it; empty until they move or size it
};

#endif  // VANTOR_WINDOW_PLACEMENT_H
