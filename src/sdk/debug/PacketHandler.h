#pragma once
// Reassembly of debug-channel packets (SdkPacket.h) from the bytes of one
// connection, read by read. Bytes of a packet that has not fully arrived stay
// pending for the next read; they live in one growing buffer, so a large
// packet arriving in many small reads costs time linear in its size.
//
//     PacketHandler handler;
//     for (SdkPacket& packet : handler.HandlePackets(buffer, got)) queue.Push(std::move(packet));
//     if (handler.Refused()) close the connection;
//
// A totalLen under 12 (negative included) or above SdkPacket::MaxTotalLen, or
// one that is not 12 + sessionLen + bodyLen, leaves no way to find the next
// packet: the handler logs the error, drops every pending byte, and refuses
// all further bytes until Clear. Each read also leaves its trace on the
// engine's plain log.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sdk/debug/SdkPacket.h"

class PacketHandler {
public:
    // The packets completed by these bytes, oldest first.
    std::vector<SdkPacket> HandlePackets(const uint8_t* buff, std::size_t len);
    // Forgets pending bytes and a refusal: a new stream starts.
    void Clear();

    // The bytes of the incomplete packet kept from the last read.
    std::span<const uint8_t> Remaining() const { return pending_; }
    bool Refused() const { return refused_.has_value(); }
    // Why the stream was refused; empty while it was not.
    std::string RefusedReason() const { return refused_.value_or(std::string()); }

private:
    // How many pending bytes the complete packets took.
    std::size_t Parse(std::vector<SdkPacket>& packets);
    std::optional<SdkPacket> ReadPacket(std::size_t start, int32_t totalLen, bool logFields);
    int32_t Int32At(std::size_t offset) const;
    void Refuse(std::string reason);

    std::vector<uint8_t> pending_;
    std::optional<std::string> refused_;
};
