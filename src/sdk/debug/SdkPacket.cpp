/*
 * Turns a packet into its stream bytes. Encode settles the session, gets the total from
 * TotalLength, then appends lengths and texts in stream order through two small helpers. A
 * standard exception on the way is logged and answered with a four-byte result instead of reaching
 * the caller.
 */
#include "sdk/debug/SdkPacket.h"

#include <limits>
#include <stdexcept>

#include "engine/Debug.h"
#include "sdk/debug/SessionManager.h"

namespace {

// Shifting puts the lowest byte first whatever the machine's own byte order: 300 (0x12C) becomes
// 2C 01 00 00.
void AppendInt32(std::vector<uint8_t>& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

void AppendText(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

int32_t TotalLength(std::size_t sessionBytes, std::size_t bodyBytes) {
    constexpr std::size_t limit = std::numeric_limits<int32_t>::max();
    if (sessionBytes > limit || bodyBytes > limit - SdkPacket::HeaderBytes - sessionBytes)
        throw std::length_error("SdkPacket: " + std::to_string(sessionBytes) +
                                " session bytes and " + std::to_string(bodyBytes) +
                                " body bytes do not fit a packet's 32-bit lengths");
    // A 36-byte session and a 100-byte body give 12 + 36 + 100 = 148.
    return static_cast<int32_t>(SdkPacket::HeaderBytes + sessionBytes + bodyBytes);
}

}  // namespace

std::vector<uint8_t> SdkPacket::Encode() {
    try {
        // Must precede the length calculation, which counts the session's bytes. The text stays in
        // the packet, so encoding it again reuses the same session.
        if (session.empty()) {
            session = SessionManager::GetInstance().GetSessionId();
            Orvel::Debug::Log("session:" + session);
        }
        const int32_t total = TotalLength(session.size(), body.size());
        std::vector<uint8_t> out;
        out.reserve(static_cast<std::size_t>(total));
        AppendInt32(out, total);
        AppendInt32(out, static_cast<int32_t>(session.size()));
        AppendText(out, session);
        AppendInt32(out, static_cast<int32_t>(body.size()));
        AppendText(out, body);
        totalLen = total;
        sessionLen = static_cast<int32_t>(session.size());
        bodyLen = static_cast<int32_t>(body.size());
        return out;
    } catch (const std::exception& error) {
        Orvel::Debug::LogError(error.what());
        return std::vector<uint8_t>(4, 0);
    }
}
