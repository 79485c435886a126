// Reference traces: Capture → "Save as Reference", "Load Reference..." and
// "Clear References", kept as Ref A and Ref B and drawn by their own layer.
#ifndef VANTOR_REFERENCES_H
#define VANTOR_REFERENCES_H

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/string.h>

#include <string>

class MainFrame;
class ReferenceLayer;

enum {
    Vantor_Save_Reference_A = 5070,
    Vantor_Save_Reference_B,
    Vantor_Load_Reference_A,
    Vantor_Load_Reference_B,
    Vantor_Clear_References,
};

class References : public wxEvtHandler {
public:
    /// Puts the reference layer on the frame's canvas, under the live traces.
    explicit References(MainFrame* frame);
    ~References() override;

    /// Appends the reference items to `capture`, after what it holds.
    void AppendMenus(wxMenu* capture);

    /// Keeps what the canvas shows of every input that is on as Ref A (0) or
    /// Ref B (1); false when no input that is on has a sample.
    bool SaveAs(int index);
    /// Reads a CSV the program saved into Ref A (0) or Ref B (1): empty when
    /// done, otherwise why not, with nothing changed.
    std::string Load(int index, const wxString& path);

    ReferenceLayer* layer;

private:
    void OnSave(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    /// Lets the measurements and decoders windows, if open, read the references anew.
    void TellMeasurements();

    MainFrame* frame;
};

#endif  // VANTOR_REFERENCES_H
