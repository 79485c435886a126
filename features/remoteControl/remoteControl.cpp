/*
 * Runs a SCPI server for the main window, started from the command line or through Start. Scope,
 * spectrum and decoder commands are registered into one tree, which the server is given. The scope
 * commands can pause the server, and the end of a sweep resumes it. The command line has to be
 * read before the constructor runs, as that is where the requested port is acted on.
 */
#include "remoteControl.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/menu.h>
#include <wx/socket.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "mainframe.h"
#include "remoteControlDialog.h"

const int Vantor_Remote_Control = wxWindow::NewControlId();

namespace {

const char* const kOption = "remote";

/// The longest a client's next message waits for a new sweep after it read
/// one of a running acquisition: a stop or a trigger that never comes
/// meanwhile holds it no longer than this.
constexpr int kLongestPauseMs = 100;

/// The port --remote asked for, read before the main window is built.
std::optional<long> requestedPort;

}  // namespace

void RemoteControl::DescribeOptions(wxCmdLineParser& parser) {
    // wx's parser knows no option whose value may be left out: a bare
    // --remote is read as --remote=5025.
    std::vector<std::string> arguments;
    bool bare = false;
    for (int i = 0; i < wxTheApp->argc; ++i) {
        std::string argument(wxTheApp->argv[i].utf8_str());
        // Only the exact bare word is rewritten: --remote=7000 differs from it and passes
        // unchanged.
        if (argument == std::string("--") + kOption) {
            argument += "=" + std::to_string(ScpiServer::kDefaultPort);
            bare = true;
        }
        arguments.push_back(argument);
    }
    if (bare) {
        // Collected only once the list is complete, since a growing vector moves its strings and
        // would leave earlier pointers dangling.
        std::vector<char*> pointers;
        for (std::string& argument : arguments)
            pointers.push_back(argument.data());
        parser.SetCmdLine(static_cast<int>(pointers.size()), pointers.data());
    }
    parser.AddLongOption(kOption,
                         "listen for SCPI clients on 127.0.0.1, port 5025 unless given (--remote[=PORT])",
                         wxCMD_LINE_VAL_NUMBER);
}

// Without the option requestedPort stays empty and the constructor starts nothing. The range is
// not checked here.
void RemoteControl::ReadOptions(const wxCmdLineParser& parser) {
    long port = 0;
    if (parser.Found(kOption, &port))
        requestedPort = port;
}

// The scope's callback names server_, which is built after scope_, so it must not run during
// scope_'s own construction. The tree is still empty when the server gets it and is filled before
// listening can start.
RemoteControl::RemoteControl(MainFrame& frame)
    : frame_(frame),
      scope_(frame, [this] { server_.PauseFor(kLongestPauseMs); }),
      spectrum_(frame),
      decoders_(frame),
      server_(tree_, hooks(), [this] { ServerChanged(); }) {
    scope_.RegisterInto(tree_);
    spectrum_.RegisterInto(tree_);
    decoders_.RegisterInto(tree_);
    frame.Bind(wxEVT_MENU, &RemoteControl::OnMenu, this, Vantor_Remote_Control);
    if (requestedPort) {
        const long port = *requestedPort;
        // Checked while still a long: cast to unsigned short, 70000 would turn into port 4464.
        const std::string why = port < 1 || port > 65535
                                    ? "--remote=" + std::to_string(port) + ": a port is 1 to 65535"
                                    : Start(kLoopback, static_cast<unsigned short>(port));
        if (!why.empty()) {
            // Needed for a port out of range, where Start, which otherwise sets problem_, is not
            // called.
            problem_ = why;
            std::fprintf(stderr, "vantor: remote control: %s\n", why.c_str());
        }
    }
}

RemoteControl::~RemoteControl() {
    frame_.Unbind(wxEVT_MENU, &RemoteControl::OnMenu, this, Vantor_Remote_Control);
}

void RemoteControl::AppendMenuItems(wxMenuBar& menus) {
    wxMenu* file = menus.GetMenu(menus.FindMenu("File"));
    // Takes the place of the last item, which moves down: with six items it goes in at position 5.
    // The File menu must therefore already have its last item.
    file->Insert(file->GetMenuItemCount() - 1, Vantor_Remote_Control, "Remote Control...",
                 "Let SCPI clients (PyVISA, lxi) drive the instrument over the network");
}

void RemoteControl::SweepDone(const CompleteSweep& sweep) {
    // The scope commands get the sweep before the server resumes, so a message held back runs
    // after them.
    scope_.SweepDone(sweep);
    server_.Resume();
}

// Runs on every change of the controls while Vantor reads false, so the loss can be reported more
// than once.
void RemoteControl::ControlsChanged() {
    if (!Vantor.load())
        scope_.InstrumentLost();
}

void RemoteControl::MainWindowClosing() {
    if (dialog_) {
        dialog_->LetGo();
        dialog_->Destroy();
    }
    // Cleared before stopping, so that a change the server reports meanwhile does not reach the
    // destroyed dialog.
    dialog_ = nullptr;
    Stop();
}

std::string RemoteControl::Start(const std::string& address, unsigned short port) {
    problem_ = server_.Start(address, port);
    // Told again once problem_ is set, as a callback from within the server's Start would come too
    // early to show it.
    ServerChanged();
    return problem_;
}

void RemoteControl::Stop() {
    problem_.clear();
    server_.Stop();
}

// Both functions hold this object, so they must not be called after it is gone. The decoder
// commands keep no client choices to reset.
ScpiInstrumentHooks RemoteControl::hooks() {
    return ScpiInstrumentHooks{[this] { return scope_.Identify(); },
                               [this] {
                                   scope_.ResetClientChoices();
                                   spectrum_.ResetClientChoices();
                               }};
}

bool RemoteControl::IsLoopback(const std::string& address) {
    wxIPV4address resolved;
    return resolved.Hostname(wxString::FromUTF8(address)) && resolved.IPAddress().StartsWith("127.");
}

void RemoteControl::OnMenu(wxCommandEvent&) {
    // One dialog at most: a second choice raises the open one, and the callback clears the pointer
    // so that the next choice builds a new one.
    if (!dialog_)
        dialog_ = new RemoteControlDialog(&frame_, *this, [this] { dialog_ = nullptr; });
    dialog_->Show();
    dialog_->Raise();
}

void RemoteControl::ServerChanged() {
    if (dialog_)
        dialog_->ShowState();
}
