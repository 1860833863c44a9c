#pragma once
// The client half's packet queue. It has no connection: a connection fed from
// the network would let any peer forge SDK answers, so nothing in the host
// fills the queue (tests do).
#include <optional>

#include "sdk/debug/PacketQueue.h"

class SyncSocketClient {
public:
    SyncSocketClient() = delete;

    // The oldest packet, removed; nothing when there is none.
    static std::optional<SdkPacket> GetMsg() { return recvQueue.Pop(); }

    static inline PacketQueue recvQueue;
};
