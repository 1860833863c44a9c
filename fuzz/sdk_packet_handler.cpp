// Feeds an arbitrary byte stream to the debug channel's packet reassembly in
// chunks whose sizes the input's first byte chooses, as reads off a socket
// would cut it. Whatever the lengths (negative, under 12, huge, inconsistent),
// the handler must not crash or read out of bounds, must return only packets
// whose lengths agree with their texts, must find the same packets and the
// same refusal however the stream is cut, and the packets it returns must be
// exactly the stream's first bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/Debug.h"
#include "sdk/debug/PacketHandler.h"
#include "sdk/debug/SdkPacket.h"

namespace {

struct Outcome {
    std::vector<SdkPacket> packets;
    bool refused = false;
    std::size_t remaining = 0;
};

Outcome Run(const uint8_t* data, std::size_t size, uint8_t pattern) {
    PacketHandler handler;
    Outcome outcome;
    uint32_t state = pattern * 2654435761u + 1;
    std::size_t at = 0;
    while (at < size) {
        std::size_t chunk = size - at;
        if (pattern != 0) {
            state = state * 1664525u + 1013904223u;
            chunk = std::min<std::size_t>(chunk, 1 + (state >> 24) % (pattern + 1u));
        }
        for (SdkPacket& packet : handler.HandlePackets(data + at, chunk))
            outcome.packets.push_back(std::move(packet));
        at += chunk;
    }
    outcome.refused = handler.Refused();
    outcome.remaining = handler.Remaining().size();
    if (outcome.refused && outcome.remaining != 0) std::abort();
    return outcome;
}

void PutInt32(std::vector<uint8_t>& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

bool SameOutcome(const Outcome& a, const Outcome& b) {
    return a.packets == b.packets && a.refused == b.refused && a.remaining == b.remaining;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every read leaves its trace on the log; the terminal needs none of it.
    Orvel::Debug::SetOutputEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint8_t pattern = data[0];
    ++data;
    --size;

    const Outcome whole = Run(data, size, 0);
    if (!SameOutcome(whole, Run(data, size, pattern))) std::abort();

    std::vector<uint8_t> rewritten;
    for (const SdkPacket& packet : whole.packets) {
        if (packet.totalLen < SdkPacket::HeaderBytes || packet.totalLen > SdkPacket::MaxTotalLen)
            std::abort();
        if (packet.sessionLen != static_cast<int32_t>(packet.session.size()) ||
            packet.bodyLen != static_cast<int32_t>(packet.body.size()) ||
            packet.totalLen != SdkPacket::HeaderBytes + packet.sessionLen + packet.bodyLen)
            std::abort();
        PutInt32(rewritten, packet.totalLen);
        PutInt32(rewritten, packet.sessionLen);
        rewritten.insert(rewritten.end(), packet.session.begin(), packet.session.end());
        PutInt32(rewritten, packet.bodyLen);
        rewritten.insert(rewritten.end(), packet.body.begin(), packet.body.end());
    }
    if (rewritten.size() > size || !std::equal(rewritten.begin(), rewritten.end(), data))
        std::abort();
    // Without a refusal every byte is a packet's or still pending.
    if (!whole.refused && rewritten.size() + whole.remaining != size) std::abort();
    return 0;
}
