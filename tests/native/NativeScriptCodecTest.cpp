/*
 * Checks the XXTEA block functions on word arrays and the in-place script codec built around a
 * process-wide key. The codec fixture installs a key before each test and clears it afterwards.
 * EncodeBytes and DecodeBytes overwrite the buffer they are given, so the tests keep a plain copy
 * to compare with. Status 0 means success and a negative status means that the call was rejected.
 * The last test replaces the key while several threads decode.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "native/NativeLibrary.h"
#include "native/Xxtea.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Repeats a 12-character line up to the wanted length; i % 12 stays within the text, so the
// literal's closing NUL is never copied. With length 17 the text ends in "local".
std::vector<uint8_t> SampleScript(std::size_t length) {
    std::vector<uint8_t> text(length);
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<uint8_t>("local x = 1\n"[i % 12]);
    return text;
}

int32_t Size(const std::vector<uint8_t>& v) {
    return static_cast<int32_t>(v.size());
}

TEST(NativeXxteaBlock, MatchesPublishedVectorForZeroKeyAndBlock) {
    std::array<uint32_t, 2> block = {0, 0};
    Native::Xxtea::EncryptBlock(block, Native::Xxtea::Key{0, 0, 0, 0});
    EXPECT_EQ(block[0], 0x053704abu);
    EXPECT_EQ(block[1], 0x575d8c80u);
}

TEST(NativeXxteaBlock, DecryptUndoesEncryptForEveryBlockSize) {
    const Native::Xxtea::Key key = Native::Xxtea::KeyFromBytes("0123456789abcdef");
    // XXTEA needs at least two words and runs fewer rounds for longer blocks, 6 + 52 / n, so this
    // range goes from 32 rounds at n = 2 down to 7 at n = 40.
    for (std::size_t n = 2; n <= 40; ++n) {
        std::vector<uint32_t> original(n);
        for (std::size_t i = 0; i < n; ++i)
            original[i] = static_cast<uint32_t>(i * 0x01010101u + n);
        // Both functions work in place, so the original is kept aside for the comparison.
        std::vector<uint32_t> block = original;
        Native::Xxtea::EncryptBlock(block, key);
        EXPECT_NE(block, original) << n;
        Native::Xxtea::DecryptBlock(block, key);
        EXPECT_EQ(block, original) << n;
    }
}

// One word has no neighbour to mix with; the call must return without changing it.
TEST(NativeXxteaBlock, LeavesBlocksShorterThanTwoWordsAlone) {
    std::array<uint32_t, 1> block = {42};
    Native::Xxtea::EncryptBlock(block, Native::Xxtea::Key{1, 2, 3, 4});
    EXPECT_EQ(block[0], 42u);
}

class NativeScriptCodec : public ::testing::Test {
protected:
    void SetUp() override { Native::SetScriptKey("codec test key"); }
    // The key outlives a test because it is global; clearing it keeps tests from depending on each
    // other.
    void TearDown() override { Native::SetScriptKey(""); }
};

TEST_F(NativeScriptCodec, RoundTripKeepsLengthAndChangesText) {
    // The lengths take in the empty buffer, a single byte, both sides of 16, and sizes with a
    // partial tail. An empty vector may hand over a null pointer, which must be accepted with
    // length 0.
    for (const std::size_t length : {0u, 1u, 15u, 16u, 17u, 33u, 4096u, 100003u}) {
        const std::vector<uint8_t> plain = SampleScript(length);
        std::vector<uint8_t> buffer = plain;
        ASSERT_EQ(Native::EncodeBytes("a.lua.bytes", buffer.data(), Size(buffer)), 0);
        EXPECT_EQ(buffer.size(), length);
        // An empty buffer has nothing to change, so the inequality applies from one byte up.
        if (length > 0) {
            EXPECT_NE(buffer, plain) << length;
        }
        ASSERT_EQ(Native::DecodeBytes("a.lua.bytes", buffer.data(), Size(buffer)), 0);
        EXPECT_EQ(buffer, plain) << length;
    }
}

// The first two runs of 16 bytes are equal before encoding; they must differ afterwards, so
// repeated text does not show.
TEST_F(NativeScriptCodec, EqualBlocksDoNotEncodeAlike) {
    std::vector<uint8_t> buffer(64, 'a');
    ASSERT_EQ(Native::EncodeBytes("x", buffer.data(), Size(buffer)), 0);
    EXPECT_FALSE(std::equal(buffer.begin(), buffer.begin() + 16, buffer.begin() + 16));
}

TEST_F(NativeScriptCodec, WrongKeyGivesDifferentBytes) {
    const std::vector<uint8_t> plain = Bytes("print('hello from a script')");
    std::vector<uint8_t> buffer = plain;
    ASSERT_EQ(Native::EncodeBytes("m.lua.bytes", buffer.data(), Size(buffer)), 0);
    Native::SetScriptKey("another key");
    // Decoding with the wrong key still answers 0 and yields other bytes: the status does not tell
    // whether the key was right.
    ASSERT_EQ(Native::DecodeBytes("m.lua.bytes", buffer.data(), Size(buffer)), 0);
    EXPECT_NE(buffer, plain);
}

// The name does not influence the bytes, so a file encoded under one name decodes under another.
TEST_F(NativeScriptCodec, RenamedFileStillDecodes) {
    const std::vector<uint8_t> plain = Bytes("return 42");
    std::vector<uint8_t> buffer = plain;
    ASSERT_EQ(Native::EncodeBytes("old/name.lua.bytes", buffer.data(), Size(buffer)), 0);
    ASSERT_EQ(Native::DecodeBytes("new/other.lua.bytes", buffer.data(), Size(buffer)), 0);
    EXPECT_EQ(buffer, plain);
    // The buffer is already plain here, so this checks just that a null name is accepted.
    EXPECT_EQ(Native::DecodeBytes(nullptr, buffer.data(), Size(buffer)), 0);
}

TEST_F(NativeScriptCodec, DecodesOnlyTheGivenPrefixOfALongerBuffer) {
    const std::vector<uint8_t> plain = SampleScript(40);
    std::vector<uint8_t> buffer = plain;
    ASSERT_EQ(Native::EncodeBytes("s", buffer.data(), Size(buffer)), 0);
    // The 24 marker bytes follow the 40 encoded ones; decoding with length 40 must stop there
    // although the buffer goes on.
    buffer.insert(buffer.end(), 24, 0xEE);
    ASSERT_EQ(Native::DecodeBytes("s", buffer.data(), 40), 0);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), buffer.begin()));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 40, buffer.end()),
              std::vector<uint8_t>(24, 0xEE));
}

TEST_F(NativeScriptCodec, WithoutKeyAnswersNegativeAndLeavesBufferAlone) {
    // An empty key counts as no key, which undoes what SetUp installed.
    Native::SetScriptKey("");
    EXPECT_FALSE(Native::HasScriptKey());
    const std::vector<uint8_t> plain = Bytes("untouched");
    std::vector<uint8_t> buffer = plain;
    EXPECT_LT(Native::DecodeBytes("f", buffer.data(), Size(buffer)), 0);
    EXPECT_LT(Native::EncodeBytes("f", buffer.data(), Size(buffer)), 0);
    EXPECT_EQ(buffer, plain);
}

TEST_F(NativeScriptCodec, RejectsBadArguments) {
    EXPECT_TRUE(Native::HasScriptKey());
    uint8_t byte = 7;
    EXPECT_LT(Native::DecodeBytes("f", &byte, -1), 0);
    EXPECT_LT(Native::DecodeBytes("f", nullptr, 4), 0);
    EXPECT_EQ(byte, 7);
    // A null pointer is an error when bytes are expected, but not with length 0.
    EXPECT_EQ(Native::DecodeBytes("f", nullptr, 0), 0);
}

// Loader threads decode while the key is replaced; each must see a whole key,
// old or new, never a freed one.
TEST_F(NativeScriptCodec, ConcurrentDecodesSurviveKeyReplacement) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&stop] {
            // Each reader has its own buffer and shares just the key. Repeated decoding under
            // changing keys scrambles the content, so the status is what gets checked.
            std::vector<uint8_t> buffer = SampleScript(256);
            while (!stop.load()) {
                EXPECT_EQ(Native::DecodeBytes("f", buffer.data(), Size(buffer)), 0);
            }
        });
    }
    // SetUp installed a key before the threads began and none of these is empty, so a decode has a
    // key at any moment.
    for (int i = 0; i < 200; ++i) Native::SetScriptKey("key " + std::to_string(i));
    // The readers loop until this flag is set, so it has to come before the joins.
    stop = true;
    for (std::thread& reader : readers) reader.join();
}

}  // namespace
