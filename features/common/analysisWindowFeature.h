// A feature that is an analysis window opened from the Capture menu: the
// item, the window while it is open, and the sweeps and control changes
// handed to it.
#ifndef VANTOR_ANALYSIS_WINDOW_FEATURE_H
#define VANTOR_ANALYSIS_WINDOW_FEATURE_H

#include <wx/event.h>

class wxMenu;

#include "common/analysisWindow.h"
#include "feature.h"

class AnalysisWindowFeature : public Feature, public wxEvtHandler {
public:
    /// The Capture menu's item `item` (with its accelerator) opens the window.
    AnalysisWindowFeature(MainFrame& frame, int menuId, const char* item, const char* help);
    ~AnalysisWindowFeature() override;

    void AppendMenuItems(wxMenuBar& menus) override;
    bool WantsSweeps() const override { return home.window != nullptr; }
    void SweepDone(const CompleteSweep& sweep) override;
    void ControlsChanged() override;
    void MainWindowClosing() override;

    /// Opens the window beside the main one, or raises it.
    void Show();

protected:
    /// A new window, which puts itself in `home`; null, having said why,
    /// when it cannot open.
    virtual AnalysisWindow* Open() = 0;

    MainFrame& frame;
    AnalysisWindowHome home;
    const int menuId;

private:
    void OnMenu(wxCommandEvent& event);

    const char* item;
    const char* help;
};

/// An analysis window feature whose window is a `Kind`, made from the main
/// window and the feature's home.
template <class Kind>
class AnalysisWindowFeatureOf : public AnalysisWindowFeature {
public:
    using AnalysisWindowFeature::AnalysisWindowFeature;

    /// The window while it is open, else null.
    Kind* Window() const { return static_cast<Kind*>(home.window); }

protected:
    AnalysisWindow* Open() override { return new Kind(&frame, home); }
};

/// The Capture menu, after a separator: where a feature's group of items begins.
wxMenu* NewCaptureGroup(wxMenuBar& menus);

#endif  // VANTOR_ANALYSIS_WINDOW_FEATURE_H
