// Driving the output and power groups as the toolkit would: clicks, right
// clicks, answers to the typed-entry dialog, timer ticks. Sliders are moved
// through sliderEvents.h.
#ifndef VANTOR_OUTPUT_TEST_SUPPORT_H
#define VANTOR_OUTPUT_TEST_SUPPORT_H

#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/testing.h>
#include <wx/textdlg.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>

#include <string>
#include <vector>

#include "VantorSim.h"

/// What the typed-entry dialog showed.
struct EntryShown {
    bool invoked = false;
    wxString caption;
    wxString message;  ///< its text lines joined by "\n"
    wxString defaultText;
    wxSize size;  ///< the dialog's size as laid out
};

/// Answers one wxGetTextFromUser: types `answer` and presses OK, or cancels.
template <>
class wxExpectModal<wxTextEntryDialog> : public wxExpectModalBase<wxTextEntryDialog> {
public:
    explicit wxExpectModal(const wxString& answer, int id = wxID_OK, EntryShown* shown = nullptr)
        : answer(answer), id(id), shown(shown) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override;

private:
    wxString answer;
    int id;
    EntryShown* shown;
};

/// Right-clicks `window` (a slider or a value label) as the mouse would.
void RightClick(wxWindow* window);
/// Presses a toggle button (its state flips, then the toolkit tells).
void Press(wxToggleButton* button);
/// Selects a radio button as a click would.
void Select(wxRadioButton* button);
/// Stops `timer` so that a test decides when it fires, keeping its binding.
void HoldTimer(wxTimer* timer);
/// One tick of `timer`, delivered to its owner as the toolkit would.
void Tick(wxTimer* timer);

/// The calls recorded whose names start with `prefix`, as "name(args)".
std::vector<std::string> CallsStartingWith(const std::string& prefix);
/// The calls of `calls` made after the first successful Vantor_open.
std::vector<vantor_sim::Call> AfterFirstOpen(const std::vector<vantor_sim::Call>& calls);

#endif  // VANTOR_OUTPUT_TEST_SUPPORT_H
