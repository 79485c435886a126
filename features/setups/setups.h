// File → "Save Setup..." and "Load Setup...": the window's settings written
// to a file the user names, and put back through the controls a user would
// change. The instrument's settings are this feature's section; every other
// feature keeps a section of its own.
#ifndef VANTOR_SETUPS_H
#define VANTOR_SETUPS_H

#include <wx/event.h>
#include <wx/string.h>

#include <any>
#include <string>
#include <vector>

#include "feature.h"
#include "instrumentSetup.h"

class MainFrame;

extern const int Vantor_Save_Setup;
extern const int Vantor_Load_Setup;

class Setups : public Feature, public wxEvtHandler {
public:
    explicit Setups(MainFrame& frame);
    ~Setups() override;

    /// "Save Setup..." and "Load Setup...", above "E&xit", which stays last.
    void AppendMenuItems(wxMenuBar& menus) override;

    /// Every section of a setup, this feature's first, then the features'
    /// in the list's order; and the settings each holds now.
    std::vector<const SetupSection*> Sections() const;
    std::vector<std::any> Capture() const;
    /// Each setting the sections hold goes through the handler a user's
    /// change of that control runs, so the instrument holds what the window
    /// shows; the settings they lack stay as they are. An instrument must be open.
    void Apply(const std::vector<std::any>& settings);
    /// Reads, checks and applies the file at `path`: empty when done,
    /// otherwise why not, with nothing changed.
    std::string Load(const wxString& path);

    /// The file dialogs' wildcard.
    static const char* const kWildcard;

private:
    InstrumentSetup CaptureInstrument() const;
    void OnSave(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);

    MainFrame& frame;
    InstrumentSection instrument;
};

#endif  // VANTOR_SETUPS_H
