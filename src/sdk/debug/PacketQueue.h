#pragma once
// A first-in, first-out queue of packets handed from one thread to another.
// Every operation holds the queue's own lock, and only for the operation.
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "sdk/debug/SdkPacket.h"

class PacketQueue {
public:
    void Push(SdkPacket packet);
    // The oldest packet, removed; nothing when the queue is empty.
    std::optional<SdkPacket> Pop();
    void Clear();
    std::size_t Count() const;

private:
    mutable std::mutex lock_;
    std::deque<SdkPacket> packets_;
};
