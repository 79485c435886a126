// Reference traces: Capture → "Save as Reference", "Load Reference..." and
// "Clear References", kept as Ref A and Ref B and drawn by their own layer.
#ifndef VANTOR_REFERENCES_H
#define VANTOR_REFERENCES_H

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/string.h>

#include <string>

#include "feature.h"

class MainFrame;
class ReferenceLayer;

/// Menu command identifiers: Ref B's follows Ref A's.
extern const int Vantor_Save_Reference_A;
extern const int Vantor_Save_Reference_B;
extern const int Vantor_Load_Reference_A;
extern const int Vantor_Load_Reference_B;
extern const int Vantor_Clear_References;

class References : public Feature, public wxEvtHandler {
public:
    /// Puts the reference layer on the frame's canvas, under the live traces.
    explicit References(MainFrame& frame);
    ~References() override;

    /// Appends the reference items to the Capture menu, after a separator.
    void AppendMenuItems(wxMenuBar& menus) override;

    /// While sweeping continuously: a reference measures the last whole
    /// sweep, not the one in progress.
    bool WantsSweeps() const override;
    void SweepDone(const CompleteSweep& sweep) override;

    /// Keeps what the canvas shows of every input and math trace that is on
    /// as Ref A (0) or Ref B (1); false when none of them has a sample.
    bool SaveAs(int index);
    /// Reads a CSV the program saved into Ref A (0) or Ref B (1): empty when
    /// done, otherwise why not, with nothing changed.
    std::string Load(int index, const wxString& path);

    ReferenceLayer* layer;

private:
    void OnSave(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    /// Lets whatever reads the references (the measurements window) read them anew.
    void TellMeasurements();
    /// The last whole sweep, while the canvas still shows it (no setting
    /// has changed the picture since); else null.
    const CompleteSweep* LastWholeSweep() const;

    MainFrame* frame;
    bool swept = false;                  ///< a whole sweep has come
    unsigned sweptAtPictureChanges = 0;  ///< the acquisition's picture changes as it came
};

/// The references of the main window's feature; null without one.
ReferenceLayer* ReferencesOf(const MainFrame& frame);

#endif  // VANTOR_REFERENCES_H
