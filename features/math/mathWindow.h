// The math window: per trace M1 … M4 its on/off button, its expression with
// presets and live checking, its name, colour, unit, scale and offset.
#ifndef VANTOR_MATH_WINDOW_H
#define VANTOR_MATH_WINDOW_H

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <utility>

#include "common/analysisWindow.h"
#include "mathExpression.h"
#include "onOffButton.h"

class MathFeature;

/// One trace's controls.
struct MathTraceControls {
    OnOffButton* onOff;
    wxTextCtrl* expression;  ///< Return applies it
    wxChoice* presets;
    wxTextCtrl* name;
    wxColourPickerCtrl* colour;
    wxTextCtrl* unit;         ///< empty: the expression's own, shown as its hint
    wxTextCtrl* perDivision;  ///< Return applies it and the offset
    wxTextCtrl* offset;
    wxButton* fit;
    /// Why the expression typed is refused, or why the trace shows nothing.
    wxStaticText* message;
};

class MathWindow : public AnalysisWindow {
public:
    MathWindow(MainFrame* owner, AnalysisWindowHome& home);
    ~MathWindow() override;

    /// What each trace shows of the last sweep computed.
    void SweepDone() override;
    /// Every control as the traces' settings are.
    void ShowSettings();

    std::array<MathTraceControls, kMathTraces> traces;

private:
    void BuildRow(wxWindow* panel, int trace);
    /// The message under the trace: a refusal of what is typed, else why
    /// the trace shows nothing, else nothing.
    void ShowMessage(int trace);
    void ApplyExpression(int trace);
    void ApplyScale(int trace);

    MathFeature& math;
    std::array<bool, kMathTraces> refused{};  ///< what is typed is refused
    /// The scale and offset the fields were last given, so that a sweep
    /// rewrites them only when a fit has changed them, not under the user's typing.
    std::array<std::pair<double, double>, kMathTraces> shownScales{};
    void ShowScale(int trace);
};

#endif  // VANTOR_MATH_WINDOW_H
