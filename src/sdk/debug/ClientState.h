#pragma once
// The one connection of the debug server: its socket, the read buffer and the
// reassembly of its byte stream. The socket is closed when the last holder
// lets the state go, so a thread still sending on it never writes to a
// descriptor that meanwhile names another file; Shutdown ends the
// connection at once and wakes a read blocked on it.
#include <array>
#include <cstdint>
#include <string>

#include "sdk/debug/PacketHandler.h"

class ClientState {
public:
    static constexpr int32_t capacity = 10240;

    ClientState(int socket, std::string peer);
    ~ClientState();
    ClientState(const ClientState&) = delete;
    ClientState& operator=(const ClientState&) = delete;

    void Shutdown() const;

    // The accepted connection; read only by the receive worker.
    const int tcpClient;
    // "address:port" of the peer.
    const std::string peer;
    std::array<uint8_t, capacity> readBuff{};
    // Used by the receive worker alone; a new connection starts empty.
    PacketHandler packetHandler;
};
