#include "sdk/debug/SyncSocketServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/EnvConfig.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "sdk/debug/ClientState.h"
#include "sdk/debug/PacketQueue.h"

namespace {

constexpr int kSocketBufferBytes = 1048576;
constexpr const char* kReleaseBuild = "SDK debug channel is off: this is a release build";
// The listener's failure, marked apart from a client's disconnect.
constexpr const char* kListenerLost = "\u0363\u05b9断开连接";

// The listening socket. Stop shuts it down, which ends a blocking accept; the
// descriptor is closed when the worker, its last holder, lets it go.
struct Listener {
    explicit Listener(int socket) : fd(socket) {}
    ~Listener() { ::close(fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    const int fd;
    int32_t port = 0;
    // Set under the server's lock by the Stop that takes this listener.
    bool stopped = false;
};

struct ServerState {
    std::mutex lock;
    std::shared_ptr<Listener> listener;
    // The worker of `listener`.
    std::thread worker;
    // Workers that stopped their own listener, joined by the next Start or Stop.
    std::vector<std::thread> retired;
    std::shared_ptr<ClientState> client;
    SyncSocketServer::StatusCallback callback;
    PacketQueue msgQueue;
};

// Never destroyed: a worker may still be blocked in accept when the process
// ends.
ServerState& Server() {
    static ServerState* state = new ServerState();
    return *state;
}

void Log(const std::string& line) {
    Orvel::Debug::Log(line);
}

[[noreturn]] void ThrowSocketError(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void Report(bool running) {
    SyncSocketServer::StatusCallback callback;
    {
        std::lock_guard hold(Server().lock);
        callback = Server().callback;
    }
    if (callback) callback(running);
}

void SetOption(int fd, int level, int name, int value, const char* what) {
    if (::setsockopt(fd, level, name, &value, sizeof value) != 0) ThrowSocketError(what);
}

std::shared_ptr<Listener> Listen(int32_t port) {
    if (port < 0 || port > 65535)
        throw std::invalid_argument("SDK debug server: port " + std::to_string(port) +
                                    " is not between 0 and 65535");
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) ThrowSocketError("socket");
    auto listener = std::make_shared<Listener>(fd);
    // A restart on the same port must not wait for the old connections'
    // TIME_WAIT to pass.
    SetOption(fd, SOL_SOCKET, SO_REUSEADDR, 1, "SO_REUSEADDR");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        ThrowSocketError("bind 127.0.0.1:" + std::to_string(port));
    if (::listen(fd, SOMAXCONN) != 0) ThrowSocketError("listen");
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        ThrowSocketError("getsockname");
    listener->port = ntohs(address.sin_port);
    return listener;
}

std::string PeerText(const sockaddr_in& peer) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
}

std::shared_ptr<ClientState> Accept(const Listener& listener) {
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd =
            ::accept4(listener.fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (fd >= 0) {
            auto client = std::make_shared<ClientState>(fd, PeerText(peer));
            Log("客户端ip:" + client->peer);
            SetOption(fd, IPPROTO_TCP, TCP_NODELAY, 1, "TCP_NODELAY");
            SetOption(fd, SOL_SOCKET, SO_SNDBUF, kSocketBufferBytes, "SO_SNDBUF");
            SetOption(fd, SOL_SOCKET, SO_RCVBUF, kSocketBufferBytes, "SO_RCVBUF");
            return client;
        }
        // A client that gave up before it was accepted is no fault of the
        // listener.
        if (errno != EINTR && errno != ECONNABORTED) ThrowSocketError("accept");
    }
}

// False when the listener was stopped meanwhile; the client is then dropped.
bool Register(const std::shared_ptr<ClientState>& client, const Listener& listener) {
    std::lock_guard hold(Server().lock);
    if (listener.stopped) return false;
    Server().client = client;
    return true;
}

// Closes the client only while it is still the connected one.
void CloseClientIf(const ClientState* only) {
    std::shared_ptr<ClientState> client;
    {
        std::lock_guard hold(Server().lock);
        if (only && Server().client.get() != only) return;
        client = std::move(Server().client);
    }
    if (client) client->Shutdown();
}

void JoinRetired() {
    std::vector<std::thread> retired;
    {
        std::lock_guard hold(Server().lock);
        retired.swap(Server().retired);
    }
    for (std::thread& worker : retired) {
        if (worker.get_id() == std::this_thread::get_id()) {
            std::lock_guard hold(Server().lock);
            Server().retired.push_back(std::move(worker));
        } else if (worker.joinable()) {
            worker.join();
        }
    }
}

// Stops the listener `only` when it is still the current one, or whatever
// listener is current when `only` is null: a worker never stops the listener
// of a later Start.
void StopListening(const Listener* only) {
    try {
        std::shared_ptr<Listener> listener;
        std::thread worker;
        {
            std::lock_guard hold(Server().lock);
            if (only && Server().listener.get() != only) return;
            listener = std::move(Server().listener);
            if (listener) listener->stopped = true;
            // A worker stopping its own listener cannot wait for itself; it is
            // joined later, and is never out of sight meanwhile.
            if (Server().worker.get_id() == std::this_thread::get_id())
                Server().retired.push_back(std::move(Server().worker));
            else
                worker = std::move(Server().worker);
        }
        Report(false);
        SyncSocketServer::isRunning = false;
        SyncSocketServer::CloseClient();
        if (listener) ::shutdown(listener->fd, SHUT_RDWR);
        // The worker pushes nothing once it has ended, so the queue emptied
        // after it stays empty.
        if (worker.joinable()) worker.join();
        JoinRetired();
        Server().msgQueue.Clear();
    } catch (const std::exception& error) {
        Orvel::Debug::LogError(error.what());
    }
}

void Serve(ClientState& client) {
    try {
        for (;;) {
            const ssize_t got =
                ::recv(client.tcpClient, client.readBuff.data(), client.capacity, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) throw std::runtime_error("read error");
            std::vector<SdkPacket> packets = client.packetHandler.HandlePackets(
                client.readBuff.data(), static_cast<std::size_t>(got));
            for (SdkPacket& packet : packets) Server().msgQueue.Push(std::move(packet));
            // The stream cannot be put back in step: only a new connection
            // can go on.
            if (client.packetHandler.Refused())
                throw std::runtime_error(client.packetHandler.RefusedReason());
        }
    } catch (const std::exception& error) {
        Log("断开连接");
        Log(error.what());
        CloseClientIf(&client);
    }
}

void ReceiveLoop(const std::shared_ptr<Listener>& listener) {
    while (SyncSocketServer::isRunning) {
        {
            std::lock_guard hold(Server().lock);
            if (listener->stopped) return;
        }
        Log("客户端连接");
        std::shared_ptr<ClientState> client;
        try {
            client = Accept(*listener);
        } catch (const std::exception& error) {
            Log(kListenerLost);
            Log(error.what());
            StopListening(listener.get());
            return;
        }
        if (!Register(client, *listener)) return;
        Serve(*client);
    }
}

void StartReceiving(const std::shared_ptr<Listener>& listener) {
    SyncSocketServer::isRunning = true;
    // Made under the lock, so a worker that fails at once finds itself in
    // the slot when it stops its listener.
    std::lock_guard hold(Server().lock);
    Server().worker = std::thread([listener] { ReceiveLoop(listener); });
}

}  // namespace

bool SyncSocketServer::Start(int32_t port, StatusCallback callback) {
    JoinRetired();
    bool listening = false;
    {
        std::lock_guard hold(Server().lock);
        Server().callback = std::move(callback);
        listening = Server().listener != nullptr;
    }
    if (listening) {
        Report(true);
        return true;
    }
    if (!IsAllowed()) {
        Log(kReleaseBuild);
        Report(false);
        return false;
    }
    std::shared_ptr<Listener> listener;
    try {
        listener = Listen(port);
    } catch (const std::exception& error) {
        Orvel::Debug::LogError(error.what());
        Report(false);
        return false;
    }
    {
        std::lock_guard hold(Server().lock);
        Server().listener = listener;
    }
    StartReceiving(listener);
    Report(true);
    return true;
}

void SyncSocketServer::Stop() {
    StopListening(nullptr);
}

std::optional<SdkPacket> SyncSocketServer::GetMsg() {
    try {
        return Server().msgQueue.Pop();
    } catch (const std::exception& error) {
        Orvel::Debug::LogError(error.what());
        return std::nullopt;
    }
}

SyncSocketServer::SendResult SyncSocketServer::SendMsg(SdkPacket& packet) {
    std::shared_ptr<ClientState> client;
    {
        std::lock_guard hold(Server().lock);
        client = Server().client;
    }
    if (!client) {
        Log("tcpclient is null");
        return SendResult::NoClient;
    }
    try {
        const std::vector<uint8_t> bytes = packet.Encode();
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t wrote =
                ::send(client->tcpClient, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) ThrowSocketError("send");
            sent += static_cast<std::size_t>(wrote);
        }
        Log(std::to_string(sent) + " bytes sent");
        return SendResult::Sent;
    } catch (const std::exception& error) {
        Orvel::Debug::LogError(error.what());
        CloseClientIf(client.get());
        return SendResult::Failed;
    }
}

void SyncSocketServer::CloseClient() {
    try {
        CloseClientIf(nullptr);
    } catch (const std::exception& error) {
        Orvel::Debug::LogError(error.what());
    }
}

bool SyncSocketServer::IsAllowed() {
    return !EnvConfig::IsRelease || Orvel::Application::isDebugBuild();
}

int32_t SyncSocketServer::LocalPort() {
    std::lock_guard hold(Server().lock);
    return Server().listener ? Server().listener->port : 0;
}

bool SyncSocketServer::HasClient() {
    std::lock_guard hold(Server().lock);
    return Server().client != nullptr;
}

std::size_t SyncSocketServer::QueuedCount() {
    return Server().msgQueue.Count();
}
