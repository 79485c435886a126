#include "windowPlacement.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <utility>

#include "mainframe.h"

namespace {

/// `value` held in [low, high]; `low` wins where the range is empty (a window
/// larger than the screen keeps its top left corner on it).
int Clamp(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

long long AreaOfOverlap(const wxRect& a, const wxRect& b) {
    const wxRect overlap = a.Intersect(b);
    return overlap.IsEmpty() ? 0 : static_cast<long long>(overlap.width) * overlap.height;
}

/// As tall as wanted, but no less than of use and no taller than the screen.
int HeightBeside(const PlacementRequest& request) {
    return std::min(std::max(request.size.y, request.minHeight), request.screen.height);
}

/// Level with the owner's top, pushed onto the screen.
int TopBeside(const PlacementRequest& request, int height) {
    return Clamp(request.owner.y, request.screen.y, request.screen.GetBottom() + 1 - height);
}

/// Level with the owner's left edge, pushed onto the screen.
int LeftBelow(const PlacementRequest& request, int width) {
    return Clamp(request.owner.x, request.screen.x, request.screen.GetRight() + 1 - width);
}

}  // namespace

PlacementRequest BesideMainWindow(const MainFrame& owner, const wxSize& size, int minHeight) {
    PlacementRequest request;
    request.owner = owner.GetScreenRect();
    const int display = wxDisplay::GetFromWindow(&owner);
    request.screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    // The message strip takes the graph's place while it shows.
    const wxWindow* graph =
        owner.mPanel->IsShown() ? static_cast<const wxWindow*>(owner.mPanel) : owner.graphPanelContainer;
    request.coverable = graph->GetScreenRect();
    request.size = size;
    request.minHeight = minHeight;
    request.gap = owner.FromDIP(8);
    return request;
}

wxRect FreeRoomBeside(const PlacementRequest& request) {
    const int width = request.size.x;
    const int height = HeightBeside(request);
    const int y = TopBeside(request, height);
    const wxRect right(request.owner.GetRight() + 1 + request.gap, y, width, height);
    if (request.screen.Contains(right))
        return right;
    const wxRect left(request.owner.x - request.gap - width, y, width, height);
    if (request.screen.Contains(left))
        return left;
    const int top = request.owner.GetBottom() + 1 + request.gap;
    const int room = request.screen.GetBottom() + 1 - top;
    if (width <= request.screen.width && room >= request.minHeight && room > 0) {
        const int below = std::min(std::max(request.size.y, request.minHeight), room);
        return wxRect(LeftBelow(request, width), top, width, below);
    }
    return wxRect();
}

wxRect LeastCovering(const PlacementRequest& request) {
    const int width = std::min(request.size.x, request.screen.width);
    const int height = HeightBeside(request);
    const int y = TopBeside(request, height);
    const int low = std::min(request.minHeight, request.screen.height);
    const wxRect candidates[] = {
        wxRect(request.screen.GetRight() + 1 - width, y, width, height),
        wxRect(request.screen.x, y, width, height),
        wxRect(LeftBelow(request, width), request.screen.GetBottom() + 1 - low, width, low),
    };
    const wxRect coverable = request.coverable.Intersect(request.owner);
    // Of the controls covered, then of the whole owner; the first wins a tie.
    auto cost = [&](const wxRect& candidate) {
        const long long owner = AreaOfOverlap(candidate, request.owner);
        return std::make_pair(owner - AreaOfOverlap(candidate, coverable), owner);
    };
    const wxRect* best = &candidates[0];
    for (const wxRect& candidate : candidates) {
        if (candidate.height > 0 && cost(candidate) < cost(*best))
            best = &candidate;
    }
    return *best;
}

void WindowPlacement::Place(wxTopLevelWindow* window, const PlacementRequest& request) {
    wxRect rect = FreeRoomBeside(request);
    if (rect.IsEmpty()) {
        // A rectangle left on a display that has gone since is no use.
        rect = request.screen.Intersects(user) ? user : LeastCovering(request);
    }
    window->SetSize(rect);
    given = window->GetRect();
}

void WindowPlacement::Remember(const wxTopLevelWindow* window) {
    const wxRect now = window->GetRect();
    if (now != given)
        user = now;
}
