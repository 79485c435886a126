// "Save Setup..." and "Load Setup...": the window's settings written to a
// file the user names, and put back through the controls a user would change.
#ifndef VANTOR_SETUPS_H
#define VANTOR_SETUPS_H

#include <wx/event.h>
#include <wx/string.h>

#include <string>

#include "setupFile.h"

class MainFrame;

enum {
    Vantor_Save_Setup = 5060,
    Vantor_Load_Setup = 5061,
};

class Setups : public wxEvtHandler {
public:
    /// Handles the two File menu commands of `frame`.
    explicit Setups(MainFrame* frame);
    ~Setups() override;

    /// Every setting the window shows now.
    SetupSettings Capture() const;
    /// Each setting `setup` holds goes through the handler a user's change
    /// of that control runs, so the instrument holds what the window shows;
    /// the settings it lacks stay as they are. An instrument must be open.
    void Apply(const SetupSettings& setup);
    /// Reads, checks and applies the file at `path`: empty when done,
    /// otherwise why not, with nothing changed.
    std::string Load(const wxString& path);

    /// The file dialogs' wildcard.
    static const char* const kWildcard;

private:
    void CaptureSpectrum(SetupSpectrum& to) const;
    void CaptureDecoders(SetupDecoders& to) const;
    void OnSave(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);

    MainFrame* frame;
};

#endif  // VANTOR_SETUPS_H
