// The raw socket a SCPI client talks to, as a bench instrument's port 5025:
// one client at a time, its bytes read and its answers written as the event
// loop reports the socket ready, so the GUI thread never waits on it.
#ifndef VANTOR_SCPI_SERVER_H
#define VANTOR_SCPI_SERVER_H

#include <wx/event.h>
#include <wx/socket.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>

#include "scpiCommandTree.h"
#include "scpiSession.h"

class ScpiServer : public wxEvtHandler {
public:
    static constexpr unsigned short kDefaultPort = 5025;

    /// `changed` is called after the server starts or stops and a client
    /// comes or goes.
    ScpiServer(const ScpiCommandTree& commands, ScpiInstrumentHooks hooks, std::function<void()> changed);
    ~ScpiServer() override;

    /// Listens on `address` (an IPv4 address or host name) and `port`:
    /// empty when it does, otherwise why not. A server already listening
    /// stops first.
    std::string Start(const std::string& address, unsigned short port);
    void Stop();

    /// The client's next message waits until Resume, or `most` at the
    /// longest: a client polling a running acquisition as fast as it can
    /// then reads each sweep once instead of spinning the GUI thread.
    void PauseFor(int mostMilliseconds);
    void Resume();

    bool listening() const { return server_ != nullptr; }
    /// "127.0.0.1:5025" while listening.
    std::string listeningOn() const { return listeningOn_; }
    /// "127.0.0.1:40312" of the client connected; empty for none.
    std::string client() const { return clientName_; }

private:
    void OnServerEvent(wxSocketEvent& event);
    void OnClientEvent(wxSocketEvent& event);
    void Accept();
    /// Whether the client connected has not closed its end yet.
    bool StillThere();
    void Refuse(wxSocketBase* socket, const std::string& why);
    /// Reads what the client has sent, and runs it while no answer waits.
    void ReadClient();
    void RunHeldInput();
    /// An answer of the session, written as the socket takes it.
    void Queue(const std::string& answer);
    /// Writes as much of the answers held as the socket takes now.
    void Flush();
    void DropClient();

    const ScpiCommandTree& commands_;
    ScpiInstrumentHooks hooks_;
    std::function<void()> changed_;
    std::unique_ptr<wxSocketServer> server_;
    std::string listeningOn_;
    wxSocketBase* client_ = nullptr;
    std::string clientName_;
    std::unique_ptr<ScpiSession> session_;
    /// Answers the socket has not taken yet; while any wait, the client's
    /// further messages wait in `heldInput_`, and beyond its bound in the
    /// socket, so a client that never reads cannot grow the program's memory.
    std::string unsent_;
    std::string heldInput_;
    bool dropping_ = false;
    bool paused_ = false;
    wxTimer pauseEnd_;
};

#endif  // VANTOR_SCPI_SERVER_H
