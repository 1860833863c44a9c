/*
 * Checks that PacketHandler rebuilds the same packets from a byte stream however the reads are
 * cut, and that it gives up on lengths that cannot be right. Wire builds streams from packets or
 * from hand-picked length fields, then Feed hands them to the handler piece by piece and gathers
 * what comes out. The handler lives for a whole test, so bytes it holds back or a refusal it has
 * made carry over from one Feed to the next until Clear. Log lines are compared too, because the
 * handler reports waiting, progress and refusal there.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "sdk/debug/PacketHandler.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first: 16 becomes 10 00 00 00 in hex. Going through uint32_t keeps the bits of a
// negative length, so -1 is written as four FF bytes.
void PutInt32(Bytes& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

// The wire form written independently of SdkPacket::Encode, with lengths
// that may lie.
Bytes Wire(int32_t totalLen, int32_t sessionLen, const std::string& session, int32_t bodyLen,
           const std::string& body) {
    // Three 4-byte fields make 12 bytes of overhead, and totalLen counts itself among them.
    // Nothing here ties the numbers to the strings, so a test can claim totalLen 4 and still send
    // 12 bytes.
    Bytes out;
    PutInt32(out, totalLen);
    PutInt32(out, sessionLen);
    out.insert(out.end(), session.begin(), session.end());
    PutInt32(out, bodyLen);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Lengths are counted in bytes, not characters: session "ab" with a 9-byte body gives 12 + 2 + 9 =
// 23. Wire copies these fields as they stand, so they have to be right here.
SdkPacket Packet(const std::string& session, const std::string& body) {
    SdkPacket packet;
    packet.session = session;
    packet.body = body;
    packet.sessionLen = static_cast<int32_t>(session.size());
    packet.bodyLen = static_cast<int32_t>(body.size());
    packet.totalLen = 12 + packet.sessionLen + packet.bodyLen;
    return packet;
}

Bytes Wire(const SdkPacket& p) {
    return Wire(p.totalLen, p.sessionLen, p.session, p.bodyLen, p.body);
}

Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

class PacketHandlerTest : public EngineTest {
protected:
    // Feeds the stream in pieces cut at the given offsets.
    std::vector<SdkPacket> Feed(const Bytes& stream, const std::vector<std::size_t>& cuts) {
        // Each cut ends one piece and the end of the stream ends the last, so a cut at 4 in 23
        // bytes gives pieces of 4 and 19. Cuts must not fall or pass the end, or the unsigned to -
        // from would wrap around. A cut at 0 or at the very end makes a read of zero bytes.
        std::vector<SdkPacket> found;
        std::size_t from = 0;
        std::vector<std::size_t> ends = cuts;
        ends.push_back(stream.size());
        for (std::size_t to : ends) {
            for (SdkPacket& packet : handler.HandlePackets(stream.data() + from, to - from))
                found.push_back(std::move(packet));
            from = to;
        }
        return found;
    }
    std::vector<SdkPacket> Feed(const Bytes& stream) { return Feed(stream, {}); }

    // The whole message and the type must match, so a line logged as an error is not found under
    // the default type.
    bool Logged(const std::string& line, Orvel::LogType type = Orvel::LogType::Log) const {
        for (const auto& entry : log.entries())
            if (entry.type == type && entry.message == line) return true;
        return false;
    }

    PacketHandler handler;
};

// Texts of every kind a tool sends: empty, ASCII, multi-byte UTF-8, JSON.
std::string RandomText(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        "a", "{", "\"", "}", "中", "文", "😀", "é", "\\u4e2d", "isRpcCall", " ", "0", "\n"};
    std::string text;
    // About a quarter of the texts are empty by the first draw, and the rest have 0 to 11 pieces.
    // An empty session with an empty body gives the smallest packet, 12 bytes.
    const std::size_t count = random() % 4 == 0 ? 0 : random() % 12;
    for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    return text;
}

TEST_F(PacketHandlerTest, RandomPacketsDecodeTheSameAtEverySplitAndInRandomChunks) {
    // The fixed seed lets a failing round come back on the next run of the same build.
    std::mt19937 random(24);
    for (int round = 0; round < 20; ++round) {
        std::vector<SdkPacket> sent;
        std::vector<Bytes> parts;
        const int count = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i) {
            sent.push_back(Packet(RandomText(random), RandomText(random)));
            parts.push_back(Wire(sent.back()));
        }
        const Bytes stream = Concat(parts);
        SCOPED_TRACE("round " + std::to_string(round));

        // ASSERT and not EXPECT: a packet lost midway could leave bytes in the shared handler and
        // make later comparisons fail for the wrong reason.
        ASSERT_EQ(Feed(stream), sent);
        // Both ends are included, so the first and last cuts pair an empty read with the whole
        // stream.
        for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
            ASSERT_EQ(Feed(stream, {cut}), sent) << "split at " << cut;
            ASSERT_TRUE(handler.Remaining().empty());
        }
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<std::size_t> cuts;
            // The first cut falls at 0 to 6 and later ones 1 to 9 bytes further on, so cuts can
            // land inside the length fields as well as the texts.
            for (std::size_t at = random() % 7; at < stream.size(); at += 1 + random() % 9)
                cuts.push_back(at);
            ASSERT_EQ(Feed(stream, cuts), sent) << "trial " << trial;
        }
        std::vector<std::size_t> everyByte;
        for (std::size_t at = 1; at < stream.size(); ++at) everyByte.push_back(at);
        ASSERT_EQ(Feed(stream, everyByte), sent);
    }
}

TEST_F(PacketHandlerTest, SdkPacketEncodeIsWhatTheHandlerReads) {
    SdkPacket packet;
    // The lengths are left unset here, unlike in Packet, so Encode has to supply them. The session
    // is 3 characters but 5 bytes in UTF-8, which would expose a length counted in characters.
    packet.session = "中-1";
    packet.body = R"({"methodName":"vrk_x","isRpcCall":true})";
    const Bytes bytes = packet.Encode();
    EXPECT_EQ(Feed(bytes), std::vector<SdkPacket>{packet});
}

TEST_F(PacketHandlerTest, AnIncompletePacketWaitsWithItsLengthFieldForTheNextRead) {
    const SdkPacket packet = Packet("ab", R"({"k":"v"})");
    const Bytes bytes = Wire(packet);
    ASSERT_EQ(bytes.size(), 23u);
    // The expected line gives len, the bytes held so far, and pos, which is 4 once the length
    // field has been read.
    struct Case {
        std::size_t cut;
        const char* line;
    };
    // Cut after 2 bytes, after the length field, and inside the body.
    for (const Case c :
         {Case{2, "数据不够一个包头的大小"}, Case{4, "数据不够，存起来，下次再解析, len:4,pos:4"},
          Case{20, "数据不够，存起来，下次再解析, len:20,pos:4"}}) {
        SCOPED_TRACE(c.cut);
        EXPECT_TRUE(handler.HandlePackets(bytes.data(), c.cut).empty());
        // All bytes up to the cut must be kept, length field included, although the log already
        // puts pos at 4. The rest of the packet alone then completes it.
        EXPECT_EQ(Bytes(handler.Remaining().begin(), handler.Remaining().end()),
                  Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.cut)));
        EXPECT_TRUE(Logged(c.line));
        const auto rest = handler.HandlePackets(bytes.data() + c.cut, bytes.size() - c.cut);
        EXPECT_EQ(rest, std::vector<SdkPacket>{packet});
        EXPECT_TRUE(handler.Remaining().empty());
    }
}

TEST_F(PacketHandlerTest, TwoPacketsInOneReadAndTheStartOfAThird) {
    const SdkPacket first = Packet("s1", "{}");
    const SdkPacket second = Packet("", R"({"password":"hunter2"})");
    const Bytes third = Wire(Packet("s3", "[]"));
    // The sizes are 16 + 34 + 2 = 52 bytes. Once the first length field is read, 48 are left,
    // which is the figure in the log line below.
    const Bytes stream =
        Concat({Wire(first), Wire(second), Bytes(third.begin(), third.begin() + 2)});
    EXPECT_EQ(Feed(stream), (std::vector<SdkPacket>{first, second}));
    EXPECT_EQ(handler.Remaining().size(), 2u);
    EXPECT_TRUE(Logged("数据总长：16,流剩余：48"));
    EXPECT_TRUE(Logged("剩余数据大于当前包大小，说明后面还有其他包"));
    EXPECT_TRUE(Logged("下一包数据总长：34"));
    EXPECT_TRUE(Logged("session：s1"));
    // The body's trace hides credential values.
    EXPECT_TRUE(Logged(R"(body：{"password":"***"})"));
    // The password must be absent from every entry, not just the body's trace, while the packet
    // handed out still has it, as the comparison with second shows.
    for (const auto& entry : log.entries())
        EXPECT_EQ(entry.message.find("hunter2"), std::string::npos) << entry.message;
}

TEST_F(PacketHandlerTest, RefusedLengthsDropThePendingBytesAndEveryLaterByte) {
    const Bytes good = Wire(Packet("ok", "{}"));
    struct Case {
        const char* name;
        Bytes bad;
        const char* reason;
    };
    // The limits under test: totalLen from 12, the three length fields alone, to 16 MiB; a session
    // that fits, where 5 is too long as 16 - 12 leaves 4; and an exact sum, where 12 + 2 + 1 is 15
    // and not 16.
    const std::vector<Case> cases = {
        {"negative totalLen", Wire(-1, 2, "ab", 2, "{}"), "totalLen -1 is not between 12"},
        {"totalLen under 12", Wire(11, 0, "", 0, ""), "totalLen 11 is not between 12"},
        {"totalLen of the length field alone", Wire(4, 0, "", 0, ""), "totalLen 4"},
        {"totalLen above 16 MiB", Wire((16 << 20) + 1, 0, "", 0, ""), "totalLen 16777217"},
        {"negative sessionLen", Wire(16, -1, "ab", 2, "{}"), "sessionLen -1 does not fit"},
        {"sessionLen beyond totalLen", Wire(16, 5, "ab", 2, "{}"), "sessionLen 5 does not fit"},
        {"bodyLen short of totalLen", Wire(16, 2, "ab", 1, "{}"),
         "totalLen 16 is not 12 + sessionLen 2 + bodyLen 1"},
        {"negative bodyLen", Wire(16, 2, "ab", -2, "{}"), "bodyLen -2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler.Clear();
        // The packet before the bad one still counts.
        EXPECT_EQ(Feed(Concat({good, c.bad, good})).size(), 1u);
        EXPECT_TRUE(handler.Refused());
        EXPECT_NE(handler.RefusedReason().find(c.reason), std::string::npos)
            << handler.RefusedReason();
        EXPECT_TRUE(Logged(handler.RefusedReason(), Orvel::LogType::Error));
        EXPECT_TRUE(handler.Remaining().empty());
        // After a bad length the packet boundaries are lost, so even a sound packet in a later
        // read yields nothing until Clear.
        EXPECT_TRUE(Feed(good).empty());
        handler.Clear();
        EXPECT_EQ(Feed(good).size(), 1u);
    }
}

TEST_F(PacketHandlerTest, AHugeLengthIsRefusedBeforeItsBytesArrive) {
    Bytes header;
    // 1 << 30 is over the 16 MiB limit and these four bytes are enough to tell, so the handler
    // need not wait for a gigabyte.
    PutInt32(header, 1 << 30);
    EXPECT_TRUE(Feed(header).empty());
    EXPECT_TRUE(handler.Refused());
}

TEST_F(PacketHandlerTest, TheLargestPacketIsTakenWhole) {
    // 12 bytes of overhead and 1 of session leave 16777216 - 13 for the body. The total lands
    // exactly on the limit, which is still allowed.
    const SdkPacket packet = Packet("s", std::string((16 << 20) - 13, 'x'));
    ASSERT_EQ(packet.totalLen, 16 << 20);
    const Bytes bytes = Wire(packet);
    std::vector<std::size_t> cuts;
    // 1638 cuts make 1639 reads, the last one of 4096 bytes.
    for (std::size_t at = 10240; at < bytes.size(); at += 10240) cuts.push_back(at);
    EXPECT_EQ(Feed(bytes, cuts), std::vector<SdkPacket>{packet});
    EXPECT_FALSE(handler.Refused());
}

}  // namespace
