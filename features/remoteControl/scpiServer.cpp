#include "scpiServer.h"

#include <cerrno>
#include <cstring>

namespace {

enum { kServerId = 1, kClientId = 2 };

constexpr std::size_t kReadChunk = 64 * 1024;
/// Bytes read ahead of the answers the client has not taken yet.
constexpr std::size_t kMostHeldInput = 256 * 1024;
/// Answers a client may leave unread before it is let go: hundreds of the
/// longest waveform blocks.
constexpr std::size_t kMostUnsent = 64 * 1024 * 1024;

std::string Describe(wxSocketBase& socket, bool peer) {
    wxIPV4address address;
    if (!(peer ? socket.GetPeer(address) : socket.GetLocal(address)))
        return "?";
    return std::string(address.IPAddress().utf8_str()) + ":" + std::to_string(address.Service());
}

/// After a read or write of nothing: the peer has closed or reset the
/// connection, rather than just having nothing to say or take now.
bool Gone(const wxSocketBase& socket) {
    return socket.IsClosed() || !socket.IsConnected() ||
           (socket.Error() && socket.LastError() != wxSOCKET_WOULDBLOCK);
}

}  // namespace

ScpiServer::ScpiServer(const ScpiCommandTree& commands, ScpiInstrumentHooks hooks,
                       std::function<void()> changed)
    : commands_(commands), hooks_(std::move(hooks)), changed_(std::move(changed)) {
    Bind(wxEVT_SOCKET, &ScpiServer::OnServerEvent, this, kServerId);
    Bind(wxEVT_SOCKET, &ScpiServer::OnClientEvent, this, kClientId);
    pauseEnd_.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Resume(); });
}

ScpiServer::~ScpiServer() {
    // No callback into an owner that is going too.
    changed_ = nullptr;
    Stop();
}

std::string ScpiServer::Start(const std::string& address, unsigned short port) {
    Stop();
    wxIPV4address local;
    if (!local.Hostname(wxString::FromUTF8(address)))
        return "\"" + address + "\" is not an address of this machine";
    local.Service(port);
    errno = 0;
    auto server = std::make_unique<wxSocketServer>(local, wxSOCKET_NOWAIT | wxSOCKET_REUSEADDR);
    const int bindError = errno;
    if (!server->IsOk()) {
        const std::string why = bindError ? std::strerror(bindError) : "the system refused the socket";
        return "Cannot listen on " + address + " port " + std::to_string(port) + ": " + why;
    }
    server->SetEventHandler(*this, kServerId);
    server->SetNotify(wxSOCKET_CONNECTION_FLAG);
    server->Notify(true);
    server_ = std::move(server);
    listeningOn_ = Describe(*server_, false);
    if (changed_)
        changed_();
    return std::string();
}

void ScpiServer::Stop() {
    if (!server_)
        return;
    DropClient();
    server_->Notify(false);
    server_.reset();
    listeningOn_.clear();
    if (changed_)
        changed_();
}

void ScpiServer::OnServerEvent(wxSocketEvent& event) {
    if (event.GetSocketEvent() == wxSOCKET_CONNECTION)
        Accept();
}

void ScpiServer::Accept() {
    if (!server_)
        return;
    wxSocketBase* socket = server_->Accept(false);
    if (!socket)
        return;
    // The event of a client gone may still be on its way behind this one.
    if (client_ && !StillThere())
        DropClient();
    if (client_) {
        Refuse(socket, "another client (" + clientName_ + ") is connected; one at a time");
        return;
    }
    client_ = socket;
    client_->SetFlags(wxSOCKET_NOWAIT);
    clientName_ = Describe(*client_, true);
    session_ = std::make_unique<ScpiSession>(commands_, hooks_,
                                             [this](const std::string& answer) { Queue(answer); });
    if (hooks_.reset)
        hooks_.reset();
    client_->SetEventHandler(*this, kClientId);
    client_->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_OUTPUT_FLAG | wxSOCKET_LOST_FLAG);
    client_->Notify(true);
    if (changed_)
        changed_();
    // Bytes may have come with the connection, before the notification was on.
    ReadClient();
}

bool ScpiServer::StillThere() {
    char next = 0;
    client_->Peek(&next, 1);
    return !(client_->LastCount() == 0 && Gone(*client_));
}

void ScpiServer::Refuse(wxSocketBase* socket, const std::string& why) {
    socket->SetFlags(wxSOCKET_NOWAIT);
    const std::string line = "Vantor: connection refused: " + why + "\n";
    socket->Write(line.data(), line.size());
    socket->Destroy();
}

void ScpiServer::OnClientEvent(wxSocketEvent& event) {
    if (event.GetSocket() != client_)
        return;
    switch (event.GetSocketEvent()) {
        case wxSOCKET_INPUT:
            ReadClient();
            break;
        case wxSOCKET_OUTPUT:
            Flush();
            break;
        case wxSOCKET_LOST:
            DropClient();
            break;
        default:
            break;
    }
}

void ScpiServer::ReadClient() {
    // Read on while answers wait, so that a client gone mid-answer is noticed,
    // but only so far: a client that sends and never reads is held there.
    std::string chunk(kReadChunk, '\0');
    while (client_ && heldInput_.size() < kMostHeldInput) {
        client_->Read(chunk.data(), chunk.size());
        const std::size_t count = client_->LastReadCount();
        if (count == 0) {
            if (Gone(*client_))
                DropClient();
            break;
        }
        heldInput_.append(chunk.data(), count);
    }
    RunHeldInput();
}

void ScpiServer::RunHeldInput() {
    // A message at a time, so that the answers of no more than one wait
    // unsent at once.
    while (client_ && unsent_.empty() && !paused_ && !heldInput_.empty()) {
        const std::size_t end = heldInput_.find('\n');
        const std::size_t length = end == std::string::npos ? heldInput_.size() : end + 1;
        const std::string message = heldInput_.substr(0, length);
        heldInput_.erase(0, length);
        session_->Receive(message.data(), message.size());
    }
}

void ScpiServer::PauseFor(int mostMilliseconds) {
    if (!client_ || paused_)
        return;
    paused_ = true;
    pauseEnd_.StartOnce(mostMilliseconds);
}

void ScpiServer::Resume() {
    pauseEnd_.Stop();
    if (!paused_)
        return;
    paused_ = false;
    if (client_)
        CallAfter([this] { ReadClient(); });
}

void ScpiServer::Queue(const std::string& answer) {
    if (!client_ || dropping_)
        return;
    if (unsent_.size() + answer.size() > kMostUnsent) {
        // Answers asked for by the gigabyte and never read: the client goes,
        // once the session's own call has returned.
        dropping_ = true;
        wxSocketBase* greedy = client_;
        CallAfter([this, greedy] {
            if (client_ == greedy)
                DropClient();
        });
        return;
    }
    unsent_ += answer;
    Flush();
}

void ScpiServer::Flush() {
    bool wrote = false;
    while (client_ && !unsent_.empty()) {
        client_->Write(unsent_.data(), unsent_.size());
        const std::size_t count = client_->LastWriteCount();
        if (count == 0) {
            // Full: wxSOCKET_OUTPUT comes when the client has read some. A
            // failed write may come from inside the session's own answer, so
            // the client goes once that has returned.
            if (Gone(*client_)) {
                wxSocketBase* failed = client_;
                CallAfter([this, failed] {
                    if (client_ == failed)
                        DropClient();
                });
            }
            return;
        }
        unsent_.erase(0, count);
        wrote = true;
    }
    // Everything written: the messages held may run now, once the answer
    // that emptied the queue has returned.
    if (client_ && wrote && !heldInput_.empty())
        CallAfter([this] { ReadClient(); });
}

void ScpiServer::DropClient() {
    if (!client_)
        return;
    client_->Notify(false);
    client_->Destroy();
    client_ = nullptr;
    clientName_.clear();
    unsent_.clear();
    heldInput_.clear();
    dropping_ = false;
    paused_ = false;
    pauseEnd_.Stop();
    session_.reset();
    if (changed_)
        changed_();
}
