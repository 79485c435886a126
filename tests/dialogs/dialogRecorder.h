// Answers the modal dialogs a test provokes, as the user would, and keeps
// what each one said.
#ifndef VANTOR_DIALOG_RECORDER_H
#define VANTOR_DIALOG_RECORDER_H

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/time.h>
#include <wx/utils.h>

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
    int Enter(wxDialog* dialog) override {
        ShownDialog seen;
        if (auto* file = dynamic_cast<wxFileDialog*>(dialog)) {
            seen.isFileDialog = true;
            seen.message = file->GetMessage().utf8_string();
        } else if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            seen.message = box->GetMessage().utf8_string();
            seen.extended = box->GetExtendedMessage().utf8_string();
            seen.yesLabel = box->GetYesLabel().utf8_string();
        }
        shown.push_back(seen);
        if (answers.empty())
            return wxID_CANCEL;
        const struct Answer answer = answers.front();
        answers.pop_front();
        if (auto* file = dynamic_cast<wxFileDialog*>(dialog))
            SetFileDialogPath(file, answer.path);
        return answer.id;
    }
    void Exit(wxDialog*) override {}

private:
    /// GTK's file chooser takes a new folder in asynchronously: its path
    /// reads back only once the main loop has run.
    static void SetFileDialogPath(wxFileDialog* file, const wxString& path) {
        file->SetPath(path);
        const wxLongLong deadline = wxGetLocalTimeMillis() + 10000;
        while (!path.empty() && file->GetPath() != path && wxGetLocalTimeMillis() < deadline) {
            wxTheApp->Yield(true);
            wxMilliSleep(1);
        }
    }
};

#endif  // VANTOR_DIALOG_RECORDER_H
