/*
 * Cuts a byte stream into packets, whatever pieces it arrives in. HandlePackets appends new bytes
 * to the pending buffer, Parse takes each whole packet off its front through ReadPacket, and an
 * unfinished tail waits for the next call. A length that does not fit makes Refuse store the
 * reason; from then on input is ignored until Clear empties both the buffer and the reason.
 */
#include "sdk/debug/PacketHandler.h"

#include <cstring>

#include "engine/Debug.h"
#include "sdk/bridge/SDKLog.h"

namespace {

void Trace(const std::string& line) {
    Orvel::Debug::Log(line);
}

// Empty text means the length is acceptable, both limits included.
std::string TotalLenProblem(int32_t totalLen) {
    if (totalLen >= SdkPacket::HeaderBytes && totalLen <= SdkPacket::MaxTotalLen) return {};
    return "SDK packet refused: totalLen " + std::to_string(totalLen) + " is not between " +
           std::to_string(SdkPacket::HeaderBytes) + " and " +
           std::to_string(SdkPacket::MaxTotalLen);
}

}  // namespace

std::vector<SdkPacket> PacketHandler::HandlePackets(const uint8_t* buff, std::size_t len) {
    std::vector<SdkPacket> packets;
    if (refused_ || len == 0) return packets;
    pending_.insert(pending_.end(), buff, buff + len);
    const std::size_t taken = Parse(packets);
    // Afterwards the buffer is empty or begins at a packet's first byte, which Parse relies on
    // when it reads offset 0.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
    return packets;
}

void PacketHandler::Clear() {
    pending_.clear();
    refused_.reset();
}

// Returns how many bytes from the front are done with. Packets completed before a refusal stay in
// `packets`, and the refusal returns the full size so the rest is dropped.
std::size_t PacketHandler::Parse(std::vector<SdkPacket>& packets) {
    const std::size_t size = pending_.size();
    if (size < 4) {
        Trace("数据不够一个包头的大小");
        return 0;
    }
    int32_t totalLen = Int32At(0);
    Trace("数据总长：" + std::to_string(totalLen) + ",流剩余：" + std::to_string(size - 4));
    std::size_t start = 0;
    for (;;) {
        if (std::string problem = TotalLenProblem(totalLen); !problem.empty()) {
            Refuse(std::move(problem));
            return size;
        }
        const std::size_t position = start + 4;
        const std::size_t after = size - position;
        // totalLen counts its own four bytes: with 30 bytes pending and a first totalLen of 20, 16
        // are wanted and 26 are there, so the packet is whole and the next starts at 20.
        const auto desired = static_cast<std::size_t>(totalLen - 4);
        Trace("desiredLen：" + std::to_string(desired) + ", BaseStream.Length:" +
              std::to_string(size) + ", BaseStream.Position:" + std::to_string(position));
        if (desired > after) {
            Trace("数据不够，存起来，下次再解析, len:" + std::to_string(size) +
                  ",pos:" + std::to_string(position));
            // The packet's length is trusted now: grow the buffer once for it.
            pending_.reserve(start + static_cast<std::size_t>(totalLen));
            return start;
        }
        const bool more = desired < after;
        Trace(more ? "剩余数据大于当前包大小，说明后面还有其他包" : "数据刚好");
        std::optional<SdkPacket> packet = ReadPacket(start, totalLen, more);
        if (!packet) return size;
        packets.push_back(std::move(*packet));
        start += static_cast<std::size_t>(totalLen);
        if (!more) return start;
        if (size - start < 4) {
            Trace("数据不够一个包头的大小");
            return start;
        }
        totalLen = Int32At(start);
        Trace("下一包数据总长：" + std::to_string(totalLen));
    }
}

// The whole packet, totalLen bytes from `start`, has arrived.
std::optional<SdkPacket> PacketHandler::ReadPacket(std::size_t start, int32_t totalLen,
                                                   bool logFields) {
    SdkPacket packet;
    packet.totalLen = totalLen;
    packet.sessionLen = Int32At(start + 4);
    if (logFields) Trace("sessionLen：" + std::to_string(packet.sessionLen));
    // Checked before the session is read, so neither the text nor the bodyLen field after it can
    // reach past the packet.
    if (packet.sessionLen < 0 || packet.sessionLen > totalLen - SdkPacket::HeaderBytes) {
        Refuse("SDK packet refused: sessionLen " + std::to_string(packet.sessionLen) +
               " does not fit totalLen " + std::to_string(totalLen));
        return std::nullopt;
    }
    const auto* session = pending_.data() + start + 8;
    packet.session.assign(reinterpret_cast<const char*>(session),
                          static_cast<std::size_t>(packet.sessionLen));
    if (logFields) Trace("session：" + packet.session);
    // With start 0 and sessionLen 3 the body begins at 15; a totalLen of 20 then requires bodyLen
    // 5.
    const std::size_t bodyAt = start + 8 + static_cast<std::size_t>(packet.sessionLen) + 4;
    packet.bodyLen = Int32At(bodyAt - 4);
    if (logFields) Trace("bodyLen：" + std::to_string(packet.bodyLen));
    // The right side is not negative after the sessionLen check, so equality also rules out a
    // negative bodyLen.
    if (packet.bodyLen != totalLen - SdkPacket::HeaderBytes - packet.sessionLen) {
        Refuse("SDK packet refused: totalLen " + std::to_string(totalLen) +
               " is not 12 + sessionLen " + std::to_string(packet.sessionLen) + " + bodyLen " +
               std::to_string(packet.bodyLen));
        return std::nullopt;
    }
    packet.body.assign(reinterpret_cast<const char*>(pending_.data() + bodyAt),
                       static_cast<std::size_t>(packet.bodyLen));
    if (logFields) Trace("body：" + Zendri::SDK::Log::SDKLog::MaskedText(packet.body));
    return packet;
}

int32_t PacketHandler::Int32At(std::size_t offset) const {
    const uint8_t* bytes = pending_.data() + offset;
    // Lowest byte first, so 14 00 00 00 in hex gives 20; the caller must have four bytes at
    // `offset`.
    const uint32_t bits = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                          uint32_t{bytes[3]} << 24;
    return static_cast<int32_t>(bits);
}

void PacketHandler::Refuse(std::string reason) {
    // Logged before the move, which leaves `reason` with unspecified content.
    Orvel::Debug::LogError(reason);
    refused_ = std::move(reason);
}
