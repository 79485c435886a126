// File → "Remote Control..." and --remote[=PORT]: a SCPI server a bench
// user's script drives the instrument through, as it drives a bench scope.
// Nothing listens until it is switched on.
#ifndef VANTOR_REMOTE_CONTROL_H
#define VANTOR_REMOTE_CONTROL_H

#include <wx/event.h>

#include <memory>
#include <string>

#include "decoderCommands.h"
#include "feature.h"
#include "scopeCommands.h"
#include "scpiCommandTree.h"
#include "scpiServer.h"
#include "spectrumCommands.h"

class MainFrame;
class RemoteControlDialog;
class wxCmdLineParser;

extern const int Vantor_Remote_Control;

class RemoteControl : public Feature, public wxEvtHandler {
public:
    static constexpr const char* kLoopback = "127.0.0.1";

    explicit RemoteControl(MainFrame& frame);
    ~RemoteControl() override;

    /// --remote[=PORT], for scripts that start the program.
    static void DescribeOptions(wxCmdLineParser& parser);
    static void ReadOptions(const wxCmdLineParser& parser);

    /// "Remote Control...", above "E&xit", which stays last.
    void AppendMenuItems(wxMenuBar& menus) override;
    bool WantsSweeps() const override { return server_.listening(); }
    void SweepDone(const CompleteSweep& sweep) override;
    void ControlsChanged() override;
    void MainWindowClosing() override;

    /// Starts listening: empty when it does, otherwise why not (also shown
    /// in the dialog).
    std::string Start(const std::string& address, unsigned short port);
    void Stop();

    const ScpiServer& server() const { return server_; }
    /// The scope's commands a client's session runs.
    const ScpiCommandTree& commands() const { return tree_; }
    /// The *IDN? and *RST a client's session runs.
    ScpiInstrumentHooks hooks();
    /// The last failure to listen; empty once listening or stopped.
    const std::string& problem() const { return problem_; }
    RemoteControlDialog* dialog() const { return dialog_; }

    /// Whether an address reaches only this machine.
    static bool IsLoopback(const std::string& address);

private:
    void OnMenu(wxCommandEvent& event);
    void ServerChanged();

    MainFrame& frame_;
    ScpiCommandTree tree_;
    ScopeCommands scope_;
    SpectrumCommands spectrum_;
    DecoderCommands decoders_;
    ScpiServer server_;
    std::string problem_;
    RemoteControlDialog* dialog_ = nullptr;
};

#endif  // VANTOR_REMOTE_CONTROL_H
