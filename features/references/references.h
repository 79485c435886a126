// Reference traces: Capture → "Save as Reference", "Load Reference..." and
// "Clear References", kept as Ref A and Ref B and drawn by their own layer.
#ifndef VANTOR_REFERENCES_H
#define VANTOR_REFERENCES_H

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/string.h>

#include <array>
#include <string>

#include "common/sweepAwaiter.h"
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

    /// While a reference asked for waits for the sweep in progress to end.
    bool WantsSweeps() const override;
    void SweepDone(const CompleteSweep& sweep) override;
    void MainWindowClosing() override;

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
    /// The references asked for while the sweep in progress was not yet
    /// whole, kept now.
    void KeepAsked();
    /// The last whole sweep, of the time base the canvas shows, while no
    /// sweep has ended since; else null.
    const CompleteSweep* LastWholeSweep() const;

    MainFrame* frame;
    std::array<bool, 2> asked{};  ///< Ref A, Ref B waiting for a whole sweep
    SweepAwaiter wholeSweep;
};

/// The references of the main window's feature; null without one.
ReferenceLayer* ReferencesOf(const MainFrame& frame);

#endif  // VANTOR_REFERENCES_H
