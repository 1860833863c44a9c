/*
 * Pins the byte layout of a debug packet: total length, session length, session, body length and
 * body, with every length a four-byte little-endian number. Encode also fills in the packet's
 * length fields and, when needed, its session, so the tests look at the packet as well as at the
 * bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "sdk/debug/SdkPacket.h"
#include "sdk/debug/SessionManager.h"

namespace {

using SdkPacketTest = EngineTest;

bool IsSessionText(const std::string& text) {
    static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    return std::regex_match(text, form);
}

TEST_F(SdkPacketTest, TwoByteSessionAndBodyMakeSixteenBytesLittleEndian) {
    SdkPacket packet;
    packet.session = "s1";
    packet.body = "{}";
    // 4 + 4 + 2 + 4 + 2 = 16, so totalLen counts its own four bytes too.
    EXPECT_EQ(packet.Encode(),
              (std::vector<uint8_t>{16, 0, 0, 0, 2, 0, 0, 0, 's', '1', 2, 0, 0, 0, '{', '}'}));
    EXPECT_EQ(packet.totalLen, 16);
    EXPECT_EQ(packet.sessionLen, 2);
    EXPECT_EQ(packet.bodyLen, 2);
}

TEST_F(SdkPacketTest, LengthsCountUtf8BytesAndLargeLengthsKeepEveryByte) {
    SdkPacket packet;
    packet.session = "中";                // three bytes
    packet.body = std::string(300, 'x');  // 0x012c: a length above one byte
    const std::vector<uint8_t> bytes = packet.Encode();
    // 12 + 3 + 300 = 315, which is 0x013b and thus 3b 01 in the first two bytes.
    ASSERT_EQ(bytes.size(), 315u);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8)),
              (std::vector<uint8_t>{0x3b, 0x01, 0, 0, 3, 0, 0, 0}));
    // bodyLen follows the three session bytes: 8 + 3 = 11.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 11, bytes.begin() + 15)),
              (std::vector<uint8_t>{0x2c, 0x01, 0, 0}));
}

TEST_F(SdkPacketTest, AnEmptySessionGetsANewSessionTextFirst) {
    SdkPacket packet;
    packet.body = "{}";
    const std::vector<uint8_t> bytes = packet.Encode();
    EXPECT_TRUE(IsSessionText(packet.session)) << packet.session;
    EXPECT_EQ(bytes.size(), 12u + 36u + 2u);
    // The text sent is the one stored in the packet, so the sender can recognise the answer.
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 44), packet.session);
    bool logged = false;
    for (const auto& entry : log.entries()) logged |= entry.message == "session:" + packet.session;
    EXPECT_TRUE(logged);
}

TEST_F(SdkPacketTest, SessionTextsAreRandomAndWellFormed) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = SessionManager::GetInstance().GetSessionId();
        ASSERT_TRUE(IsSessionText(id)) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so 200 entries mean that no text was repeated.
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
