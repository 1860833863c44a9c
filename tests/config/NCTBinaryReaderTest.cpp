/*
 * Checks how a byte reader decodes little-endian values and how it refuses bad input. The tests
 * open a reader on a buffer, with or without a start offset, and look at the return value, the
 * output argument and the position after each read. A refused read has to return false, zero its
 * output and leave the position where it was, so a caller can tell a cut-off input from a real
 * value. Extreme lengths and offsets are included because adding them to a position would not fit
 * in int32.
 */
#include "config/NCTBinaryReader.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Framework::NCTBinaryReader;

// Read in order this is byte 1, bool FF, ushort 0x1234, int 0x12345678, float 1.5 (bits 3FC00000),
// a string length of 3 with "abc", and byte 80: 1+1+2+4+4+4+3+1 = 20 bytes. Changing one byte
// shifts or alters the expectations of the first test.
const std::vector<uint8_t> kBytes = {0x01, 0xFF, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00,
                                     0xC0, 0x3F, 0x03, 0x00, 0x00, 0x00, 'a',  'b',  'c',  0x80};

TEST(NCTBinaryReaderTest, DecodesLittleEndianValues) {
    NCTBinaryReader r;
    r.Open(kBytes, static_cast<int32_t>(kBytes.size()));
    int8_t i8 = 0;
    bool b = false;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    float f = 0;
    std::string s;
    EXPECT_TRUE(r.ReadByte(i8));
    EXPECT_EQ(i8, 1);
    EXPECT_TRUE(r.ReadBool(b));
    EXPECT_TRUE(b) << "any nonzero byte is true";
    EXPECT_TRUE(r.ReadUShort(u16));
    EXPECT_EQ(u16, 0x1234);
    EXPECT_TRUE(r.ReadInt(i32));
    EXPECT_EQ(i32, 0x12345678);
    EXPECT_TRUE(r.ReadFloat(f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(r.ReadString(s));
    EXPECT_EQ(s, "abc");
    EXPECT_TRUE(r.ReadByte(i8));
    EXPECT_EQ(i8, -128) << "bytes are signed";
    EXPECT_EQ(r.Available(), 0);

    NCTBinaryReader wide;
    wide.Open(kBytes, 2, 8);
    int16_t i16 = 0;
    int64_t i64 = 0;
    EXPECT_TRUE(wide.ReadShort(i16));
    EXPECT_EQ(i16, 0x1234);
    // Opening the same reader again starts it afresh at the new offset. The eight bytes from 0 are
    // 01 FF 34 12 78 56 34 12, so the lowest byte of the int64 is 01 and the highest is 12.
    wide.Open(kBytes, 0, 8);
    EXPECT_TRUE(wide.ReadInt64(i64));
    EXPECT_EQ(i64, 0x123456781234FF01);
}

// Each read, made where only `left` bytes remain in the window.
struct Read {
    const char* name;
    int32_t width;
    // Returns false only if the read failed and also cleared its output. The value starts nonzero,
    // so a failed read that leaves it untouched yields true and is caught by EXPECT_FALSE.
    std::function<bool(NCTBinaryReader&)> read;
};

const std::vector<Read>& Reads() {
    static const std::vector<Read> reads = {
        {"byte", 1,
         [](NCTBinaryReader& r) {
             int8_t v = 1;
             return r.ReadByte(v) || v != 0;
         }},
        {"bool", 1,
         [](NCTBinaryReader& r) {
             bool v = true;
             return r.ReadBool(v) || v;
         }},
        {"short", 2,
         [](NCTBinaryReader& r) {
             int16_t v = 1;
             return r.ReadShort(v) || v != 0;
         }},
        {"ushort", 2,
         [](NCTBinaryReader& r) {
             uint16_t v = 1;
             return r.ReadUShort(v) || v != 0;
         }},
        {"int", 4,
         [](NCTBinaryReader& r) {
             int32_t v = 1;
             return r.ReadInt(v) || v != 0;
         }},
        {"float", 4,
         [](NCTBinaryReader& r) {
             float v = 1;
             return r.ReadFloat(v) || v != 0;
         }},
        {"int64", 8,
         [](NCTBinaryReader& r) {
             int64_t v = 1;
             return r.ReadInt64(v) || v != 0;
         }},
        {"skip", 3, [](NCTBinaryReader& r) { return r.SkipBytes(3); }},
        {"bytes", 3,
         [](NCTBinaryReader& r) {
             // The destination holds all three bytes, so only the bytes left in the window can
             // make this read fail.
             std::vector<uint8_t> d(3);
             return r.ReadBytes(d, 3);
         }},
    };
    return reads;
}

TEST(NCTBinaryReaderTest, AReadShorterThanItsWidthFailsWithAZeroValue) {
    std::vector<uint8_t> bytes(16, 0xAB);
    for (const Read& read : Reads()) {
        for (int32_t left = 0; left < read.width; ++left) {
            // Once cut by the window, once by the buffer's end.
            NCTBinaryReader window;
            // The window starts at 4 of 16 bytes, so even the widest read, 8 bytes, would find
            // real data behind the window's end. Only the window can refuse it. Position counts
            // from the start of the buffer, hence 4 and not 0.
            window.Open(bytes, 4, left);
            EXPECT_FALSE(read.read(window)) << read.name << " window " << left;
            EXPECT_EQ(window.Position(), 4) << read.name << " advanced on failure";

            const std::vector<uint8_t> shortBuffer(bytes.begin(), bytes.begin() + left);
            NCTBinaryReader beyond;
            beyond.Open(shortBuffer, 0, 100);  // a window larger than the buffer
            EXPECT_FALSE(read.read(beyond)) << read.name << " buffer " << left;
        }
        NCTBinaryReader exact;
        // A window of exactly the read's width must be accepted and used up, which pins the limit
        // from the other side.
        exact.Open(bytes, 4, read.width);
        EXPECT_TRUE(read.read(exact)) << read.name;
        EXPECT_EQ(exact.Available(), 0);
    }
}

TEST(NCTBinaryReaderTest, StringLengthsMustFitTheWindow) {
    struct Case {
        int32_t length;
        int32_t bytesAfter;
        bool ok;
    };
    // The bytes after the 4-byte length decide the result: length 4 with 3 bytes left fails,
    // length 3 with 3 left passes. INT32_MAX added to the position 4 would overflow int32, so the
    // length has to be compared with what remains.
    for (const Case c : {Case{0, 0, true}, Case{3, 3, true}, Case{4, 3, false}, Case{-1, 8, false},
                         Case{INT32_MAX, 8, false}, Case{INT32_MIN, 8, false}}) {
        std::vector<uint8_t> bytes(4 + static_cast<size_t>(c.bytesAfter), 'x');
        std::memcpy(bytes.data(), &c.length, 4);
        NCTBinaryReader r;
        r.Open(bytes, static_cast<int32_t>(bytes.size()));
        // The old content must not survive a failed read; the string is expected to be empty then.
        std::string s = "stale";
        EXPECT_EQ(r.ReadString(s), c.ok) << c.length;
        EXPECT_EQ(s, c.ok ? std::string(static_cast<size_t>(c.length), 'x') : "") << c.length;
    }
}

TEST(NCTBinaryReaderTest, NegativeCountsFail) {
    std::vector<uint8_t> bytes(8, 0);
    NCTBinaryReader r;
    r.Open(bytes, 8);
    std::vector<uint8_t> dest(8);
    EXPECT_FALSE(r.SkipBytes(-1));
    EXPECT_FALSE(r.ReadBytes(dest, -1));
    EXPECT_FALSE(r.ReadBytes(dest, 9)) << "more than the destination holds";
    EXPECT_EQ(r.Position(), 0);
}

TEST(NCTBinaryReaderTest, AReaderWithoutABufferReadsNothing) {
    NCTBinaryReader r;
    int32_t v = 5;
    EXPECT_FALSE(r.ReadInt(v));
    EXPECT_EQ(v, 0);
    // Without a buffer even a skip of zero bytes is refused.
    EXPECT_FALSE(r.SkipBytes(0));
    std::vector<uint8_t> bytes(4, 1);
    r.Open(bytes, 4);
    r.Clear();
    EXPECT_FALSE(r.ReadInt(v));
}

TEST(NCTBinaryReaderTest, OpenRefusesNegativeParameters) {
    std::vector<uint8_t> bytes(10);
    NCTBinaryReader r;
    const auto message = [&](int32_t offset, int32_t size) -> std::string {
        try {
            r.Open(bytes, offset, size);
            return "ok";
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
    };
    // The message lists offset, size, buffer length and offset + size: -1 + 4 = 3 here, 2 - 5 = -3
    // in the next case.
    EXPECT_EQ(message(-1, 4), "invalid parameter, -1,4,10,3");
    EXPECT_EQ(message(2, -5), "invalid parameter, 2,-5,10,-3");
    // The sum of these two does not fit in int32, yet Open accepts them because neither is
    // negative. The reader keeps this window, so the ReadInt below starts far behind the 10 bytes
    // and fails.
    EXPECT_EQ(message(INT32_MAX, INT32_MAX), "ok") << "the window is tested by each read";
    int32_t v = 0;
    EXPECT_FALSE(r.ReadInt(v));
}

TEST(NCTBinaryReaderTest, CompareByteArrayChecksRangesFirst) {
    const std::vector<uint8_t> a = {1, 2, 3, 4};
    const std::vector<uint8_t> b = {9, 2, 3, 4};
    struct Case {
        int32_t offsetA, offsetB, count;
        bool equal;
    };
    // An offset equal to the length is valid for a count of 0 (4,4,0), but one past it is not
    // (5,0,0). With 1,1,4 the range would end at 5 of 4 bytes, so the answer is false although the
    // bytes that exist are equal.
    for (const Case c : {Case{1, 1, 3, true}, Case{0, 0, 1, false}, Case{0, 0, 0, true},
                         Case{4, 4, 0, true}, Case{1, 1, 4, false}, Case{-1, 0, 1, false},
                         Case{0, -1, 1, false}, Case{0, 0, -1, false}, Case{5, 0, 0, false}}) {
        EXPECT_EQ(NCTBinaryReader::CompareByteArray(a, c.offsetA, b, c.offsetB, c.count), c.equal)
            << c.offsetA << "," << c.offsetB << "," << c.count;
    }
}

}  // namespace
