// Answers the modal dialogs a test provokes, as the user would, and keeps
// what each one said.
#ifndef VANTOR_DIALOGS_H
#define VANTOR_DIALOGS_H

#include <wx/modalhook.h>
#include <wx/string.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include <deque>
#include <string>
#include <vector>

struct ShownDialog {
    bool isFileDialog = false;
    std::string message;   ///< a message box's main text
    std::string extended;  ///< and its details
    std::string yesLabel;
};

/// While it lives, every modal dialog is answered from `answers` in order
/// (a file dialog's path is set first); with no answer left, wxID_CANCEL.
class DialogRecorder : public wxModalDialogHook {
public:
    struct Answer {
        int id;
        wxString path;  ///< for a file dialog
    };

    DialogRecorder() { Register(); }
    ~DialogRecorder() override { Unregister(); }

    void Answer(int id, const wxString& path = wxString()) { answers.push_back({id, path}); }

    std::deque<struct Answer> answers;
    std::vector<ShownDialog> shown;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

/// What the typed-entry dialog showed.
struct EntryShown {
    bool invoked = false;
    wxString caption;
    wxString message;  ///< its text lines joined by "\n"
    wxString defaultText;
    wxSize size;  ///< the dialog's size as laid out
};

/// Answers one wxGetTextFromUser under wxTEST_DIALOG: types `answer` and
/// presses OK, or cancels.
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

#endif  // VANTOR_DIALOGS_H
