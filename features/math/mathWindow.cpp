/*
 * Builds a row of controls per math trace and keeps them in step with the math feature, which
 * holds the settings. Edits go from a control's handler to the feature, and ShowSettings then
 * writes back what the feature kept, so a refused number falls back to the old one. A refused
 * expression is the exception: the refused flags keep it in its field, with the reason below.
 * SweepDone runs after sweeps and touches only the scale, the unit hint and the message, so that
 * it does not disturb typing.
 */
#include "mathWindow.h"

#include <dlfcn.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <cmath>

#include "mainframe.h"
#include "mathFeature.h"
#include "mathTraces.h"

namespace {

// A menu entry: the label is UTF-8 for the eye, the expression is what goes into the field and is
// then applied as if typed.
struct Preset {
    const char* label;
    const char* expression;
};
// The order here is the menu's, one place further down: entry 0 of the choice is its caption, so
// entry n stands for kPresets[n - 1].
const Preset kPresets[] = {{"Ch1 \xe2\x88\x92 Ch2", "ch1 - ch2"},
                           {"Ch1 \xc3\x97 Ch2", "ch1 * ch2"},
                           {"d/dt Ch1", "diff(ch1)"},
                           {"\xe2\x88\xab Ch1", "integ(ch1)"}};

const wxColour kRefusalColour(170, 0, 0);

/// The name assistive technology reads for `widget`. wxWidgets has no call
/// for it on GTK; ATK's own, found in the toolkit the program already runs
/// on, so that the build needs no GTK headers.
void SetAccessibleName(wxWindow* widget, const wxString& name) {
    widget->SetName(name);
    using Accessible = void* (*)(void*);
    using SetName = void (*)(void*, const char*);
    // Looked up once and kept. RTLD_DEFAULT searches the libraries already loaded; where they lack
    // either function the pointer is null, and the widget keeps just the wxWidgets name set above.
    static const auto accessible =
        reinterpret_cast<Accessible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_accessible"));
    static const auto setName = reinterpret_cast<SetName>(dlsym(RTLD_DEFAULT, "atk_object_set_name"));
    if (!accessible || !setName || !widget->GetHandle())
        return;
    if (void* object = accessible(widget->GetHandle()))
        setName(object, name.utf8_str());
}

/// A number typed with a full stop whatever the locale; false for anything else.
bool ReadNumber(const wxTextCtrl* field, double* value) {
    // The whole text must be a number once the blanks around it are gone, so "1.5 V" is refused. A
    // value that is not finite has already been stored when it is refused, so a caller may use the
    // result only when this returns true.
    return field->GetValue().Trim().Trim(false).ToCDouble(value) && std::isfinite(*value);
}

/// The unit the expression gives, greyed in the empty unit field; none without one.
wxString UnitHint(const MathFeature& math, int trace) {
    return math.Expression(trace).empty() ? wxString() : wxString::FromUTF8(math.DerivedUnit(trace));
}

// Written with a full stop in any locale, so that ReadNumber can read back what ShowScale puts in
// the fields.
wxString NumberText(double value) {
    return wxString::FromCDouble(value, -1);
}

}  // namespace

// The feature is dereferenced here, so it must exist before the window does. The rows are built
// before ShowSettings, which writes to every one of them, and the window is sized last, with the
// fields filled.
MathWindow::MathWindow(MainFrame* owner, AnalysisWindowHome& home)
    : AnalysisWindow(owner, "Math", home), math(*MathOf(*owner)) {
    auto* panel = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(column);
    for (int k = 0; k < kMathTraces; ++k)
        BuildRow(panel, k);
    ShowSettings();
    PlaceBesideOwner(ClientToWindowSize(panel->GetBestSize()));
}

// Called from here, while this class's members and overrides still exist; a virtual call made from
// the base's destructor would no longer reach them.
MathWindow::~MathWindow() {
    Detach();
}

// Fills the trace's entry in traces and binds its handlers. The controls belong to their wxWidgets
// parent, which deletes them, so the pointers kept are not owning. They are created in reading
// order because that is also the order in which the Tab key visits them.
void MathWindow::BuildRow(wxWindow* panel, int trace) {
    MathTraceControls& c = traces[trace];
    const wxString label = MathTraces::Name(trace);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, panel, label);
    wxWindow* parent = box->GetStaticBox();
    c.onOff = new OnOffButton(parent, label);
    c.expression =
        new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(260, -1)), wxTE_PROCESS_ENTER);
    c.expression->SetHint("ch1 - ch2");
    SetAccessibleName(c.expression, label + " expression");
    c.presets = new wxChoice(parent, wxID_ANY);
    c.presets->Append("Presets");
    for (const Preset& preset : kPresets)
        c.presets->Append(wxString::FromUTF8(preset.label));
    c.presets->SetSelection(0);
    c.name =
        new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(90, -1)), wxTE_PROCESS_ENTER);
    c.name->SetHint(label);
    SetAccessibleName(c.name, label + " name");
    c.colour = new wxColourPickerCtrl(parent, wxID_ANY);
    c.unit =
        new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(60, -1)), wxTE_PROCESS_ENTER);
    SetAccessibleName(c.unit, label + " unit");
    c.perDivision =
        new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(80, -1)), wxTE_PROCESS_ENTER);
    SetAccessibleName(c.perDivision, label + " scale per division");
    c.offset =
        new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(80, -1)), wxTE_PROCESS_ENTER);
    SetAccessibleName(c.offset, label + " offset");
    c.fit = new wxButton(parent, wxID_ANY, "Fit");
    c.message = new wxStaticText(parent, wxID_ANY, "");

    auto* first = new wxBoxSizer(wxHORIZONTAL);
    first->Add(c.onOff, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    first->Add(c.expression, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    first->Add(c.presets, 0, wxALIGN_CENTER_VERTICAL);
    auto* second = new wxBoxSizer(wxHORIZONTAL);
    auto add = [&](const char* caption, wxWindow* widget) {
        second->Add(new wxStaticText(parent, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                    FromDIP(4));
        second->Add(widget, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(10));
    };
    add("Name", c.name);
    second->Add(c.colour, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(10));
    add("Unit", c.unit);
    add("Per division", c.perDivision);
    add("Offset", c.offset);
    second->Add(c.fit, 0, wxALIGN_CENTER_VERTICAL);
    box->Add(first, 0, wxEXPAND | wxALL, FromDIP(4));
    box->Add(second, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(4));
    box->Add(c.message, 0, wxEXPAND | wxALL, FromDIP(4));
    panel->GetSizer()->Add(box, 0, wxEXPAND | wxALL, FromDIP(6));

    c.onOff->Bind(wxEVT_TOGGLEBUTTON, [this, trace](wxCommandEvent&) {
        OnOffButton* button = traces[trace].onOff;
        button->Toggle();
        math.SetOn(trace, button->GetValue());
    });
    // Checked as it is typed; nothing changes until Return.
    c.expression->Bind(wxEVT_TEXT, [this, trace](wxCommandEvent&) {
        // The flag set here stops ShowSettings from replacing half-typed text that does not
        // compile. An empty field is not a refusal.
        const std::string text = traces[trace].expression->GetValue().utf8_string();
        refused[trace] = !text.empty() && math.CheckExpression(trace, text).has_value();
        ShowMessage(trace);
    });
    c.expression->Bind(wxEVT_TEXT_ENTER, [this, trace](wxCommandEvent&) { ApplyExpression(trace); });
    c.presets->Bind(wxEVT_CHOICE, [this, trace](wxCommandEvent&) {
        MathTraceControls& row = traces[trace];
        const int chosen = row.presets->GetSelection();
        // Back to the caption at once, so that the same preset can be chosen twice running; the
        // choice was read before this.
        row.presets->SetSelection(0);
        if (chosen < 1)
            return;
        // ChangeValue raises no text event, so the expression has to be applied explicitly. Entry
        // 3, for example, puts in kPresets[2], "diff(ch1)".
        row.expression->ChangeValue(kPresets[chosen - 1].expression);
        ApplyExpression(trace);
    });
    c.name->Bind(wxEVT_TEXT_ENTER, [this, trace](wxCommandEvent&) {
        math.SetName(trace, traces[trace].name->GetValue().utf8_string());
    });
    c.colour->Bind(wxEVT_COLOURPICKER_CHANGED,
                   [this, trace](wxColourPickerEvent& event) { math.SetColour(trace, event.GetColour()); });
    c.unit->Bind(wxEVT_TEXT_ENTER, [this, trace](wxCommandEvent&) {
        math.SetUnit(trace, traces[trace].unit->GetValue().utf8_string());
    });
    c.perDivision->Bind(wxEVT_TEXT_ENTER, [this, trace](wxCommandEvent&) { ApplyScale(trace); });
    c.offset->Bind(wxEVT_TEXT_ENTER, [this, trace](wxCommandEvent&) { ApplyScale(trace); });
    c.fit->Bind(wxEVT_BUTTON, [this, trace](wxCommandEvent&) {
        math.FitScale(trace);
        // The fit changes the scale in the feature, and the fields have to be given the new
        // numbers.
        ShowSettings();
    });
}

void MathWindow::ApplyExpression(int trace) {
    MathTraceControls& c = traces[trace];
    const std::string text = c.expression->GetValue().utf8_string();
    // Set before ShowSettings, which reads the flag to decide whether the field keeps the typed
    // text or takes the feature's.
    refused[trace] = math.SetExpression(trace, text).has_value();
    ShowSettings();
    ShowMessage(trace);
}

void MathWindow::ApplyScale(int trace) {
    MathTraceControls& c = traces[trace];
    double perDivision = 0.0;
    double offset = 0.0;
    // Both fields are applied together or not at all: a scale of 0, or an offset that is no
    // number, leaves the trace's scale and offset as they were.
    if (ReadNumber(c.perDivision, &perDivision) && perDivision > 0 && ReadNumber(c.offset, &offset))
        math.SetScale(trace, perDivision, offset);
    // What was refused goes back to what the trace keeps.
    ShowSettings();
}

// Text fields are written with ChangeValue, which raises no wxEVT_TEXT; SetValue would run the
// typing handler for each field filled in.
void MathWindow::ShowSettings() {
    for (int k = 0; k < kMathTraces; ++k) {
        MathTraceControls& c = traces[k];
        const MathTraceLook& look = math.Look(k);
        if (look.on)
            c.onOff->SetOn();
        else
            c.onOff->SetOff();
        // A refused expression stays in the field to be mended.
        if (!refused[k])
            c.expression->ChangeValue(wxString::FromUTF8(math.Expression(k)));
        c.name->ChangeValue(wxString::FromUTF8(look.name));
        c.colour->SetColour(look.colour);
        // The field holds just the unit the user gave. The expression's own goes in as the hint,
        // so that it is never mistaken for a typed one and stored.
        c.unit->ChangeValue(wxString::FromUTF8(math.UserUnit(k)));
        c.unit->SetHint(UnitHint(math, k));
        ShowScale(k);
        ShowMessage(k);
    }
}

void MathWindow::ShowScale(int trace) {
    const MathTraceLook& look = math.Look(trace);
    traces[trace].perDivision->ChangeValue(NumberText(look.perDivision));
    traces[trace].offset->ChangeValue(NumberText(look.offset));
    // Remembered along with the fields; without it SweepDone would find a difference at every
    // sweep and keep rewriting them.
    shownScales[trace] = {look.perDivision, look.offset};
}

void MathWindow::SweepDone() {
    for (int k = 0; k < kMathTraces; ++k) {
        // A fit on the first samples of a new expression.
        const std::pair<double, double> scale{math.Look(k).perDivision, math.Look(k).offset};
        // Exact comparison is right, as both sides are copies of the same settings. While the user
        // types 0.2 over a shown 0.5 the trace still holds 0.5, so the pair is equal and the field
        // is left alone.
        if (scale != shownScales[k])
            ShowScale(k);
        traces[k].unit->SetHint(UnitHint(math, k));
        ShowMessage(k);
    }
}

void MathWindow::ShowMessage(int trace) {
    MathTraceControls& c = traces[trace];
    wxString text;
    bool refusal = false;
    const std::string typed = c.expression->GetValue().utf8_string();
    // Text equal to the trace's expression was accepted when it was applied and needs no second
    // check.
    if (!typed.empty() && typed != math.Expression(trace)) {
        if (std::optional<ExpressionError> error = math.CheckExpression(trace, typed)) {
            text = wxString::FromUTF8(error->Message());
            refusal = true;
        }
    }
    // A refusal outranks the reason for an empty trace, since it is about what the user is typing
    // now.
    if (!refusal && math.Look(trace).on && !math.Shown(trace).available)
        text = wxString::FromUTF8(math.Shown(trace).reason);
    c.message->SetForegroundColour(refusal ? kRefusalColour
                                           : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    // This runs after every sweep, so the label is only set when it differs, which spares the
    // layout and the redrawing.
    if (c.message->GetLabel() != text)
        c.message->SetLabel(text);
}
