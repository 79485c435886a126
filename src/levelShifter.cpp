/*
 * Draws the level tabs on strips beside the graph and lets the user drag them. A paint turns each
 * tab's level into a height, using mVdiv and mVmid from the channel boxes and the row height of
 * the canvas, and stores the tab's pixel bounds. Drag tests a press against those bounds, so a tab
 * must have been painted before it can be grabbed. Motion goes through SetLevel to the device, and
 * the release restarts the sweep.
 */
#include "levelShifter.h"

#include <wx/dcclient.h>

#include <algorithm>

#include "VantorAPI.h"
#include "VantorGraph.h"
#include "colours.h"
#include "dataManager.h"
#include "horizontalControl.h"
#include "inputControl.h"
#include "mainframe.h"
#include "screenScale.h"

// One drag state serves both strips. dragTab is an index into the tabs of the strip that was
// pressed, and -1 means no drag.
int LevelShifter::startY = 0;
int LevelShifter::dragTab = -1;
double LevelShifter::startLevel = 0.0;

LevelShifterTab::LevelShifterTab(const wxString& title, int chID, wxColour color)
    : color(color), title(title), chID(chID) {}

// Takes volts; a chID below 1 marks the trigger tab. A channel's level goes to the device negated,
// and mVmid follows in millivolts: 1.5 gives -1.5 and -1500.
void LevelShifterTab::SetLevel(double newLevel) {
    if (chID < 1) {
        Vantor_set_trigger_level(Vantor, newLevel);
    } else {
        Vantor_set_ChX_level(Vantor, chID, -newLevel);
        InputControl* channel = VantorFrame->icPanels[chID - 1];
        channel->mVmid = -1000 * newLevel;
        channel->rSlider->Refresh();
    }
    level = newLevel;
}

LevelShifter::LevelShifter(wxWindow* parent, bool isLeftSide)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      isLeftSide(isLeftSide) {
    SetBackgroundColour(GraphBackground());
    // render mirrors the right strip's tabs about this same width of 40, so change both together.
    SetMinSize(wxSize(ScaledX(40), 0));
    Bind(wxEVT_PAINT, &LevelShifter::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &LevelShifter::Drag, this);
    Bind(wxEVT_LEFT_UP, &LevelShifter::Drag, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &LevelShifter::OnCaptureLost, this);
}

void LevelShifter::AddTab(LevelShifterTab* tab) {
    tabs.push_back(tab);
    Refresh();
}

// Looks in both strips, so the caller need not know which one holds the tab; duplicates go too.
void LevelShifter::RemoveTab(LevelShifterTab* tab) {
    for (LevelShifter* strip : {VantorFrame->leftShifterPanel, VantorFrame->rightShifterPanel}) {
        auto& list = strip->tabs;
        list.erase(std::remove(list.begin(), list.end(), tab), list.end());
    }
    Refresh();
}

void LevelShifter::RemoveTabs() {
    tabs.clear();
}

// A channel tab is measured from centre 0, the trigger tab from its source channel's centre. On
// false mVdiv is left unset, so callers must check the result.
bool LevelShifter::ScaleOf(const LevelShifterTab* tab, double* mVdiv, double* mVmid) {
    int channel = tab->chID;
    *mVmid = 0;
    if (tab->chID < 1) {
        Vantor_get_trigger_source(Vantor, &channel);
        if (channel < 1 || channel > 4)
            return false;
        *mVmid = VantorFrame->icPanels[channel - 1]->mVmid;
    }
    *mVdiv = VantorFrame->icPanels[channel - 1]->mVdiv;
    return true;
}

bool LevelShifter::PlaceTab(LevelShifterTab* tab, double* tipY) {
    double mVdiv = 0;
    double mVmid = 0;
    if (!ScaleOf(tab, &mVdiv, &mVmid))
        return false;
    VantorGraphGL* canvas = VantorFrame->graphPanel;
    const double ymid = canvas->getYmid();
    const double rowHeight = canvas->getRowHeight();
    const double H = canvas->getHeight();
    // A channel tab's level is its zero line's height; the trigger tab's is a
    // voltage on its source channel, hence that channel's centre (mVmid).
    auto levelAt = [&](double y) { return (y - ymid) / rowHeight * mVdiv / -1000 + mVmid / 1000; };
    // With ymid 200, rowHeight 50, mVdiv 500 and mVmid 0, a level of 1 V gives -100 + 200 - 1 =
    // 99; higher levels have smaller y.
    double y = (tab->level - mVmid / 1000) * (-1000 / mVdiv) * rowHeight + ymid - 1;
    // Tabs stay 10 pixels inside the canvas. Clamping also changes the level itself, so a mere
    // repaint, say after a zoom, can send a new level to the device.
    if (y < 10) {
        y = 10;
        tab->SetLevel(levelAt(10));
    }
    if (y > H - 10) {
        y = H - 10;
        tab->SetLevel(levelAt(H - 10));
    }
    const double halfHeight = 8 * ScreenPpiY() / 96;
    tab->topDrawPixel = y - halfHeight;
    tab->bottomDrawPixel = y + halfHeight;
    *tipY = y;
    return true;
}

void LevelShifter::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (dc.IsOk())
        render(dc);
}

void LevelShifter::render(wxDC& dc) {
    if (VantorFrame->hcPanel->xyButton->GetValue())
        return;
    // Tabs are placed on the scale of the canvas's last frame; before its
    // first one there is none.
    if (VantorFrame->graphPanel->getRowHeight() <= 0)
        return;

    std::vector<std::pair<LevelShifterTab*, double>> placed;
    for (LevelShifterTab* tab : tabs) {
        double y = 0;
        if (PlaceTab(tab, &y)) {
            placed.emplace_back(tab, y);
        } else if (tab->bottomDrawPixel > tab->topDrawPixel) {
            // A trigger source outside 1 to 4 has no scale: the tab stays where it was.
            placed.emplace_back(tab, (tab->topDrawPixel + tab->bottomDrawPixel) / 2);
        }
    }

    dc.SetFont(dc.GetFont().Scaled(0.9f));
    const double ppx = ScreenPpiX() / 96;
    // Before scaling, the tip is at 40 on the left strip and at 0 on the right one, so the tabs
    // point opposite ways.
    auto x = [&](double n) { return static_cast<int>((isLeftSide ? n : 40 - n) * ppx); };
    for (const auto& [tab, y] : placed) {
        dc.SetBrush(wxBrush(tab->color, wxBRUSHSTYLE_SOLID));
        dc.SetPen(wxPen(GraphBackground(), 1, wxPENSTYLE_SOLID));
        dc.SetTextForeground(GraphBackground());
        const int top = static_cast<int>(tab->topDrawPixel);
        const int bottom = static_cast<int>(tab->bottomDrawPixel);
        const int tip = static_cast<int>(y);
        const wxPoint corners[5] = {wxPoint(x(40), tip), wxPoint(x(35), top), wxPoint(x(3), top),
                                    wxPoint(x(3), bottom), wxPoint(x(35), bottom)};
        dc.DrawPolygon(5, corners);
        const int titleHeight = GetTextExtent(tab->title).y;
        dc.DrawText(tab->title, ScaledX(8), static_cast<int>(tip - titleHeight / 2.0));
    }
}

void LevelShifter::Drag(wxMouseEvent& event) {
    if (event.LeftDown()) {
        startY = event.GetY();
        dragTab = -1;
        // Searched backwards, because later tabs are painted over earlier ones and the top one
        // should be taken.
        for (int i = static_cast<int>(tabs.size()) - 1; i >= 0; --i) {
            if (tabs[i]->topDrawPixel < startY && startY < tabs[i]->bottomDrawPixel) {
                dragTab = i;
                startLevel = tabs[i]->level;
                break;
            }
        }
        if (dragTab == -1)
            return;
        // Unbinding first keeps the handler from being bound twice if an earlier drag never ended.
        Unbind(wxEVT_MOTION, &LevelShifter::Drag, this);
        Bind(wxEVT_MOTION, &LevelShifter::Drag, this);
        // Held for the drag, so that a release outside the strip still ends it.
        if (!HasCapture())
            CaptureMouse();
    }
    if (event.LeftUp() && dragTab != -1) {
        VantorFrame->dManager->Interrupt();
        EndDrag();
    }
    if (event.Dragging() && dragTab != -1) {
        // The strips can be emptied under a drag (the device went away).
        if (dragTab >= static_cast<int>(tabs.size())) {
            EndDrag();
            return;
        }
        LevelShifterTab* tab = tabs[dragTab];
        VantorGraphGL* canvas = VantorFrame->graphPanel;
        int y = event.GetY();
        if (y <= 9)
            y = 10;
        if (y > canvas->getHeight() - 10)
            y = static_cast<int>(canvas->getHeight() - 10);
        // Measured from the press, not the last motion, so rounding does not add up. At rowHeight
        // 50 and mVdiv 500, 50 pixels up add 0.5 V to startLevel.
        const int delta = y - startY;
        double mVdiv = 0;
        double mVmid = 0;
        if (!ScaleOf(tab, &mVdiv, &mVmid))
            return;  // a trigger source outside 1 to 4 gives no scale to drag on
        tab->SetLevel(delta / canvas->getRowHeight() * mVdiv / -1000 + startLevel);
        // A channel's drag shifts its mVmid and with it the trigger tab, which may be on the other
        // strip.
        VantorFrame->leftShifterPanel->Refresh();
        VantorFrame->rightShifterPanel->Refresh();
        canvas->Refresh();
    }
}

void LevelShifter::EndDrag() {
    Unbind(wxEVT_MOTION, &LevelShifter::Drag, this);
    // wxWidgets asserts if ReleaseMouse is called without the capture.
    if (HasCapture())
        ReleaseMouse();
    dragTab = -1;
}

// The capture is already gone here, so there is no mouse to release, only the binding and the drag
// index to clear.
void LevelShifter::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // Another window took the mouse: the drag ends as at a release.
    Unbind(wxEVT_MOTION, &LevelShifter::Drag, this);
    if (dragTab != -1) {
        VantorFrame->dManager->Interrupt();
        dragTab = -1;
    }
}
