// Answers the right-click entry's text dialog in tests, through the toolkit's
// own modal-dialog hook, and records what the dialog showed.
#ifndef VANTOR_TYPED_ENTRY_H
#define VANTOR_TYPED_ENTRY_H

#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include <string>
#include <vector>

/// What one text-entry dialog showed before it was answered.
struct ShownEntry {
    std::string caption;
    std::string message;  ///< every static text of the dialog, one per line
    std::string defaultText;
};

/// Every dialog answered since the last clear, in order.
inline std::vector<ShownEntry>& ShownEntries() {
    static std::vector<ShownEntry> shown;
    return shown;
}

/// Types `answer` and presses OK, or presses Cancel for `Cancel()`.
template <>
class wxExpectModal<wxTextEntryDialog> : public wxExpectModalBase<wxTextEntryDialog> {
public:
    explicit wxExpectModal(const wxString& answer) : answer_(answer), ok_(true) {}
    static wxExpectModal Cancel() {
        wxExpectModal cancelled("");
        cancelled.ok_ = false;
        return cancelled;
    }

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override {
        ShownEntry shown;
        shown.caption = dialog->GetTitle().ToStdString(wxConvUTF8);
        shown.defaultText = dialog->GetValue().ToStdString(wxConvUTF8);
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                shown.message += text->GetLabel().ToStdString(wxConvUTF8) + "\n";
        }
        ShownEntries().push_back(shown);
        if (!ok_)
            return wxID_CANCEL;
        dialog->SetValue(answer_);
        return wxID_OK;
    }

private:
    wxString answer_;
    bool ok_;
};

#endif  // VANTOR_TYPED_ENTRY_H
