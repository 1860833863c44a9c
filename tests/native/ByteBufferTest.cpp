// Host.ByteBuffer from a script's side: making one, its length, its bytes,
// ranges as Lua strings, and every index, offset and count outside it
// refused with a script error.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "native/ByteBuffer.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"
#include "native/ScriptBindings.h"

namespace {

using LuaTest::ErrorOf;
using LuaTest::Eval;

// Gives each test its own Lua environment with the native bindings registered, so globals made by
// one script do not reach another test.
class ByteBufferTest : public ::testing::Test {
protected:
    void SetUp() override { env.Register(RegisterNativeBindings); }

    // Globals set through DoString stay here, which lets later Eval calls in the same test use
    // them.
    Lua::Env env;
};

TEST_F(ByteBufferTest, AScriptMakesAZeroedBufferOfALength) {
    EXPECT_EQ(Eval<int32_t>(env, "return Host.ByteBuffer(5).Length"), 5);
    EXPECT_EQ(Eval<std::string>(env, "return Host.ByteBuffer(3):GetString()"),
              std::string(3, '\0'));
    EXPECT_EQ(Eval<int32_t>(env, "return Host.ByteBuffer(0).Length"), 0);
    EXPECT_EQ(Eval<std::string>(env, "return Host.ByteBuffer(0):GetString()"), "");
}

TEST_F(ByteBufferTest, AStringGoesInAndComesBackByteForByte) {
    // The raw string leaves the escapes to Lua, which reads \0 and \255 as single bytes. The text
    // is five bytes long with a zero in the middle.
    env.DoString(R"(buffer = Host.ByteBuffer.FromString("ab\0\255z"))");
    EXPECT_EQ(Eval<int32_t>(env, "return buffer.Length"), 5);
    // The length is given explicitly, because building the expected string from a plain literal
    // would stop at the zero byte.
    EXPECT_EQ(Eval<std::string>(env, "return buffer:GetString()"), std::string("ab\0\xffz", 5));
    // Indices start at 0, unlike Lua's own strings, and bytes are unsigned: the fourth one reads
    // as 255 and not -1.
    const std::pair<const char*, int32_t> bytes[] = {
        {"return buffer:GetByte(0)", 'a'},
        {"return buffer:GetByte(2)", 0},
        {"return buffer:GetByte(3)", 255},
        {"return buffer:GetByte(4)", 'z'},
    };
    for (const auto& [code, byte] : bytes) EXPECT_EQ(Eval<int32_t>(env, code), byte) << code;
    EXPECT_EQ(Eval<int32_t>(env, "return Host.ByteBuffer.FromString('').Length"), 0);
}

TEST_F(ByteBufferTest, RangesComeBackAsLuaStrings) {
    env.DoString("buffer = Host.ByteBuffer.FromString('0123456789')");
    // The arguments are an offset and a count. A missing count means up to the end, and nil as the
    // offset means 0. An offset equal to the length is still inside and gives an empty string.
    const std::pair<const char*, const char*> ranges[] = {
        {"return buffer:GetString(2, 3)", "234"},
        {"return buffer:GetString(7)", "789"},
        {"return buffer:GetString(10)", ""},
        {"return buffer:GetString(0, 0)", ""},
        {"return buffer:GetString(10, 0)", ""},
        {"return buffer:GetString(nil, 4)", "0123"},
        {"return buffer:GetString(0, 10)", "0123456789"},
    };
    for (const auto& [code, text] : ranges) EXPECT_EQ(Eval<std::string>(env, code), text) << code;
}

TEST_F(ByteBufferTest, AnythingOutsideTheBufferIsAScriptError) {
    env.DoString("buffer = Host.ByteBuffer.FromString('0123456789')");
    // Values that do not fit a 32-bit integer, such as 2 ^ 31 or NaN, fail as a bad argument
    // before the buffer's own check. The smallest 32-bit value does fit, so it reaches the range
    // check. A missing count is reported as the value filled in for it: 0 for offset 11, and 10
    // for offset -1. Offset 1 with count 2147483647 would overflow a 32-bit sum, so it must be
    // refused without relying on one.
    const std::pair<const char*, const char*> cases[] = {
        {"buffer:GetByte(10)", "ByteBuffer.GetByte: index 10 outside a buffer of 10 bytes"},
        {"buffer:GetByte(-1)", "index -1 outside a buffer of 10 bytes"},
        {"buffer:GetByte(math.mininteger)", "bad argument #1"},
        {"Host.ByteBuffer(0):GetByte(0)", "index 0 outside a buffer of 0 bytes"},
        {"buffer:GetString(11)", "offset 11 and count 0 do not lie inside a buffer of 10 bytes"},
        {"buffer:GetString(-1)", "offset -1 and count 10 do not lie inside"},
        {"buffer:GetString(-2147483648)", "offset -2147483648 and count 10 do not lie inside"},
        {"buffer:GetString(5, 6)", "offset 5 and count 6 do not lie inside"},
        {"buffer:GetString(0, -1)", "offset 0 and count -1 do not lie inside"},
        {"buffer:GetString(1, 2147483647)", "offset 1 and count 2147483647 do not lie inside"},
        {"buffer:GetString(0 / 0)", "bad argument #1"},
        {"Host.ByteBuffer(-1)", "ByteBuffer: a buffer of -1 bytes"},
        {"Host.ByteBuffer(2 ^ 31)", "bad argument #1"},
        {"Host.ByteBuffer('many')", "bad argument #1"},
        {"Host.ByteBuffer.FromString({})", "bad argument #1"},
        {"buffer.Length = 3", "ByteBuffer.Length is read-only"},
    };
    for (const auto& [code, text] : cases) {
        const std::string error = ErrorOf(env, code);
        // Searches for a part of the message, since the script error may carry more text around
        // it, such as a script position.
        EXPECT_NE(error.find(text), std::string::npos) << code << ": " << error;
    }
}

TEST_F(ByteBufferTest, ABufferGoneToTheCollectorIsAScriptErrorNotACrash) {
    // Runs the finaliser by hand while the script still holds the buffer. The variable then refers
    // to an object whose native side is gone, and using it has to raise an error instead of
    // reading freed memory.
    const std::string error = ErrorOf(env, R"(
        local buffer = Host.ByteBuffer(4)
        getmetatable(buffer).__gc(buffer)
        return buffer:GetByte(0)
    )");
    EXPECT_NE(error.find("destroyed"), std::string::npos) << error;
}

TEST_F(ByteBufferTest, BindingAgainDoesNothing) {
    env.DoString("first = Host.ByteBuffer");
    env.Register(RegisterNativeBindings);
    // rawequal compares identity without metamethods, so a second registration that built a new
    // table would be noticed even if it behaved the same.
    EXPECT_TRUE(Eval<bool>(env, "return rawequal(first, Host.ByteBuffer)"));
    EXPECT_EQ(Eval<int32_t>(env, "return Host.ByteBuffer(2).Length"), 2);
}

TEST(ByteBuffer, EvenAnEmptyBufferHasAnAddress) {
    // A null address would turn a read into the buffer into a length query.
    EXPECT_NE(ByteBuffer(0).Bytes().data(), nullptr);
    // The address must not be bought with a hidden extra byte in the size: an empty buffer still
    // reports zero bytes, whichever way it was made.
    EXPECT_EQ(ByteBuffer(0).Bytes().size(), 0u);
    EXPECT_EQ(ByteBuffer::FromString("")->Bytes().size(), 0u);
    EXPECT_NE(ByteBuffer::FromString("")->Bytes().data(), nullptr);
}

}  // namespace
