/*
 * Answers modal dialogs in place of a user. The hook's Enter runs before a dialog is shown, and
 * the id it returns becomes the dialog's result; the expectation for text entry fills in the
 * dialog and returns its id in the same way.
 */
#include "dialogs.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "pump.h"

int DialogRecorder::Enter(wxDialog* dialog) {
    ShownDialog seen;
    auto* file = dynamic_cast<wxFileDialog*>(dialog);
    if (file) {
        seen.isFileDialog = true;
        seen.message = file->GetMessage().utf8_string();
    } else if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
        seen.message = box->GetMessage().utf8_string();
        seen.extended = box->GetExtendedMessage().utf8_string();
        seen.yesLabel = box->GetYesLabel().utf8_string();
    }
    shown.push_back(seen);
    // The dialog is already recorded here, so one that no answer was queued for still appears in
    // the list.
    if (answers.empty())
        return wxID_CANCEL;
    // The struct keyword is needed because the method of the same name hides the type.
    const struct Answer answer = answers.front();
    answers.pop_front();
    if (file) {
        file->SetPath(answer.path);
        // GTK's file chooser takes a new folder in asynchronously: its path
        // reads back only once the main loop has run.
        if (!answer.path.empty())
            PumpUntil([&] { return file->GetPath() == answer.path; });
    }
    return answer.id;
}

int wxExpectModal<wxTextEntryDialog>::OnInvoked(wxTextEntryDialog* dialog) const {
    if (shown) {
        shown->invoked = true;
        shown->caption = dialog->GetTitle();
        shown->defaultText = dialog->GetValue();
        shown->size = dialog->GetSize();
        // Cleared first so that a reused record does not gather lines from an earlier dialog.
        shown->message.clear();
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                if (!shown->message.empty())
                    shown->message += "\n";
                shown->message += text->GetLabel();
            }
        }
    }
    if (id == wxID_OK)
        dialog->SetValue(answer);
    return id;
}
