/*
 * Packets travel as a total length that counts itself, the session length, the session, the body
 * length and the body, each length being 4 bytes with the low byte first. Encode builds such a
 * packet and SendBytes pushes out raw bytes, so a test can also send malformed ones; Read takes a
 * packet apart through ReadExactly. The client owns its socket from the constructor until Close or
 * the destructor, and connected() tells whether the connection was made.
 */
#pragma once
// The developer tool's side of the SDK debug channel, for tests: a blocking
// TCP client on 127.0.0.1 whose every wait ends after a few seconds, so a
// test that goes wrong fails instead of hanging. Its packet reader is written
// apart from the server's.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Both strings hold counted bytes, so either may be empty or contain a NUL.
struct ToolPacket {
    std::string session;
    std::string body;
};

class DebugToolClient {
public:
    static constexpr int kTimeoutSeconds = 5;

    explicit DebugToolClient(int32_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The timeouts are set before connect, which on Linux obeys the send timeout as well.
        timeval timeout{kTimeoutSeconds, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Port and address go in network byte order, high byte first, unlike the packet lengths.
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ =
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~DebugToolClient() { Close(); }
    // A copy would hold the same descriptor and close it a second time.
    DebugToolClient(const DebugToolClient&) = delete;
    DebugToolClient& operator=(const DebugToolClient&) = delete;

    bool connected() const { return connected_; }

    // fd_ goes back to -1, so a test may close early and the destructor then does nothing.
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool SendBytes(const std::vector<uint8_t>& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // send may take only a part, so the loop goes on from sent. MSG_NOSIGNAL turns a write
            // to a closed connection into an error return instead of a SIGPIPE, which would end
            // the test process.
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    static std::vector<uint8_t> Encode(const std::string& session, const std::string& body) {
        std::vector<uint8_t> out;
        // 12 is the size of the three length fields. Session "ab" with body "xyz" gives a total of
        // 12 + 2 + 3 = 17, followed by 2, "ab", 3 and "xyz".
        Put(out, static_cast<int32_t>(12 + session.size() + body.size()));
        Put(out, static_cast<int32_t>(session.size()));
        out.insert(out.end(), session.begin(), session.end());
        Put(out, static_cast<int32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    bool Send(const std::string& session, const std::string& body) {
        return SendBytes(Encode(session, body));
    }

    // The next packet from the device; nothing on a timeout or a closed
    // connection.
    std::optional<ToolPacket> Read() {
        std::vector<uint8_t> head;
        if (!ReadExactly(4, head)) return std::nullopt;
        const int32_t total = Get(head.data());
        // Fewer than 12 bytes cannot hold the three lengths. The check also stops a negative total
        // before the cast to size_t below.
        if (total < 12) return std::nullopt;
        std::vector<uint8_t> rest;
        if (!ReadExactly(static_cast<std::size_t>(total) - 4, rest)) return std::nullopt;
        const int32_t sessionLen = Get(rest.data());
        ToolPacket packet;
        // With a total of 17 and a session of 2 bytes, rest has 13 bytes: the session at 4 and 5,
        // the body's length at 6 to 9 and the body from 8 + 2 = 10 to the end.
        packet.session.assign(rest.begin() + 4, rest.begin() + 4 + sessionLen);
        packet.body.assign(rest.begin() + 8 + sessionLen, rest.end());
        return packet;
    }

    // True when the device closed the connection (end of stream or reset)
    // within the timeout.
    bool SeesClose() {
        char byte;
        // Bytes still waiting are read and thrown away to reach the end of the stream, so packets
        // not yet read are lost. A timeout sets another errno and gives false.
        for (;;) {
            const ssize_t n = ::recv(fd_, &byte, 1, 0);
            if (n == 0) return true;
            if (n < 0) return errno == ECONNRESET || errno == EPIPE;
        }
    }

private:
    static void Put(std::vector<uint8_t>& out, int32_t value) {
        // Shifting the unsigned form treats negative values as plain bits. 258 goes out as the
        // bytes 2, 1, 0, 0.
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>(bits >> shift));
    }
    static int32_t Get(const uint8_t* at) {
        // Each byte is widened to uint32_t before its shift, because a top byte of 128 or more
        // does not fit in a signed int after << 24.
        return static_cast<int32_t>(uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 |
                                    uint32_t{at[3]} << 24);
    }
    bool ReadExactly(std::size_t count, std::vector<uint8_t>& out) {
        out.resize(count);
        std::size_t got = 0;
        while (got < count) {
            // TCP keeps no packet borders, so one recv may bring less than was asked for. End of
            // stream, an error and a timeout all give false, and out may then be only partly
            // filled.
            const ssize_t n = ::recv(fd_, out.data() + got, count - got, 0);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
};

// Polls until the condition holds; false after the timeout.
inline bool WaitFor(
    const std::function<bool()>& condition,
    std::chrono::seconds timeout = std::chrono::seconds(DebugToolClient::kTimeoutSeconds)) {
    // steady_clock does not jump when the system time is changed, so the wait keeps its length.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tried before the deadline is looked at, so it runs at least once even with
    // a timeout of zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
