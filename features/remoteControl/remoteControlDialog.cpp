/*
 * Lets the user choose an address and port, starts or stops the remote server with them, and shows
 * what the server then reports. The tick box drives RemoteControl, and ShowState afterwards
 * rewrites every widget from the server, so the window shows the outcome rather than the request.
 * Typing in the address field refreshes just the exposure warning. The owner learns of the
 * window's end through closed_, unless LetGo has cut that tie first.
 */
#include "remoteControlDialog.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "remoteControl.h"

RemoteControlDialog::RemoteControlDialog(wxWindow* parent, RemoteControl& remote,
                                         std::function<void()> closed)
    : wxDialog(parent, wxID_ANY, "Remote Control"), remote_(remote), closed_(std::move(closed)) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    onBox = new wxCheckBox(this, wxID_ANY, "Listen for SCPI clients");
    column->Add(onBox, 0, wxALL, 8);

    auto* fields = new wxFlexGridSizer(2, 4, 8);
    fields->Add(new wxStaticText(this, wxID_ANY, "Address"), 0, wxALIGN_CENTER_VERTICAL);
    addressField = new wxTextCtrl(this, wxID_ANY, RemoteControl::kLoopback);
    fields->Add(addressField, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, "Port"), 0, wxALIGN_CENTER_VERTICAL);
    portField = new wxSpinCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                               65535, ScpiServer::kDefaultPort);
    fields->Add(portField, 1, wxEXPAND);
    fields->AddGrowableCol(1);
    column->Add(fields, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    statusLine = new wxStaticText(this, wxID_ANY, "");
    clientLine = new wxStaticText(this, wxID_ANY, "");
    exposureWarning = new wxStaticText(this, wxID_ANY,
                                       "SCPI has no authentication: anyone who can reach this address\n"
                                       "can drive the instrument and its outputs.");
    exposureWarning->SetForegroundColour(*wxRED);
    column->Add(statusLine, 0, wxALL, 8);
    column->Add(clientLine, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    column->Add(exposureWarning, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(column);

    onBox->Bind(wxEVT_CHECKBOX, &RemoteControlDialog::OnSwitch, this);
    addressField->Bind(wxEVT_TEXT, &RemoteControlDialog::OnAddressTyped, this);
    Bind(wxEVT_CLOSE_WINDOW, &RemoteControlDialog::OnClose, this);
    // The server may already be listening when the window opens, so the fields take its state at
    // once.
    ShowState();
}

// Runs when the deferred deletion takes place. After LetGo closed_ is empty, so nothing is called.
RemoteControlDialog::~RemoteControlDialog() {
    if (closed_)
        closed_();
}

// Has to run while the window still exists. OnSwitch uses remote_, so it is unbound here: a click
// before the deletion must not reach a feature that has gone.
void RemoteControlDialog::LetGo() {
    closed_ = nullptr;
    onBox->Unbind(wxEVT_CHECKBOX, &RemoteControlDialog::OnSwitch, this);
    addressField->Unbind(wxEVT_TEXT, &RemoteControlDialog::OnAddressTyped, this);
}

// A Start that fails leaves the server not listening, so ShowState unticks the box again and shows
// the problem. SetValue sends no checkbox event, so this does not loop back here.
void RemoteControlDialog::OnSwitch(wxCommandEvent&) {
    if (onBox->GetValue())
        remote_.Start(std::string(addressField->GetValue().utf8_str()),
                      static_cast<unsigned short>(portField->GetValue()));
    else
        remote_.Stop();
    ShowState();
}

void RemoteControlDialog::OnAddressTyped(wxCommandEvent&) {
    ShowExposure();
}

void RemoteControlDialog::ShowExposure() {
    const bool exposed = !RemoteControl::IsLoopback(std::string(addressField->GetValue().utf8_str()));
    // Refits only when the warning appears or disappears, not at each keystroke.
    if (exposed != exposureWarning->IsShown()) {
        exposureWarning->Show(exposed);
        Fit();
    }
}

void RemoteControlDialog::ShowState() {
    const ScpiServer& server = remote_.server();
    onBox->SetValue(server.listening());
    addressField->Enable(!server.listening());
    portField->Enable(!server.listening());
    // Listening outranks a stored problem, and "Off" is left for a stopped server with no problem
    // to tell.
    if (server.listening())
        statusLine->SetLabel("Listening on " + wxString::FromUTF8(server.listeningOn()));
    else if (!remote_.problem().empty())
        statusLine->SetLabel(wxString::FromUTF8(remote_.problem()));
    else
        statusLine->SetLabel("Off: nothing listens");
    if (server.listening())
        clientLine->SetLabel(server.client().empty() ? wxString("No client connected")
                                                     : "Client " + wxString::FromUTF8(server.client()));
    else
        clientLine->SetLabel("");
    ShowExposure();
    // The labels may have changed length, so the window is laid out and sized after the last of
    // them is set.
    Layout();
    Fit();
}

// Destroy leads to the destructor and so to closed_; hiding the dialog would not.
void RemoteControlDialog::OnClose(wxCloseEvent&) {
    Destroy();
}
