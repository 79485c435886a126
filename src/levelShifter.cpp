#include "levelShifter.h"

#include <algorithm>

#include "look.h"
#include "mainframe.h"
#include "screenScale.h"

LevelShifterTab::LevelShifterTab(const wxString& title, int chID, wxColour color)
    : color(color), title(title), chID(chID) {}

LevelShifter::LevelShifter(wxWindow* parent, bool isLeftSide)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      isLeftSide(isLeftSide) {
    SetBackgroundColour(GraphBackground());
    SetMinSize(wxSize(ScaledX(40), 0));
}

void LevelShifter::AddTab(LevelShifterTab* tab) {
    tabs.push_back(tab);
    Refresh();
}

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
