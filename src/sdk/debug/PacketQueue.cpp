#include "sdk/debug/PacketQueue.h"

#include <utility>

void PacketQueue::Push(SdkPacket packet) {
    std::lock_guard hold(lock_);
    packets_.push_back(std::move(packet));
}

std::optional<SdkPacket> PacketQueue::Pop() {
    std::lock_guard hold(lock_);
    if (packets_.empty()) return std::nullopt;
    SdkPacket packet = std::move(packets_.front());
    packets_.pop_front();
    return packet;
}

void PacketQueue::Clear() {
    // Released outside the lock: a queue of large bodies takes a while to free.
    std::deque<SdkPacket> dropped;
    {
        std::lock_guard hold(lock_);
        dropped.swap(packets_);
    }
}

std::size_t PacketQueue::Count() const {
    std::lock_guard hold(lock_);
    return packets_.size();
}
