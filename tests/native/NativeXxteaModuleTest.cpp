/*
 * Tests the Lua interface of the xxtea module: round trips, key handling and errors. Bad data
 * passed to decrypt gives nil and a reason, whereas arguments of the wrong type raise an error.
 */
#include "native/NativeLuaFixture.h"

namespace {

using NativeXxteaModule = NativeTest::LuaState;

TEST_F(NativeXxteaModule, RoundTripsEveryShortLength) {
    // Sealed data is the input rounded up to whole words plus one word: 5 bytes give 4 * (2 + 1) =
    // 12, and empty input stays empty. The sample holds NUL and 255 bytes, so cutting at a NUL or
    // losing the exact length would show.
    EXPECT_EQ(Eval(R"(
        local xxtea = require "xxtea"
        for n = 0, 40 do
            local data = string.rep("\0\255ab", 10):sub(1, n)
            local sealed = xxtea.encrypt(data, "k")
            local expected = n == 0 and 0 or 4 * ((n + 3) // 4 + 1)
            if #sealed ~= expected then return "length " .. n .. ": " .. #sealed end
            if n > 0 and sealed:sub(1, n) == data then return "unchanged " .. n end
            local opened, err = xxtea.decrypt(sealed, "k")
            if opened ~= data then return "round trip " .. n .. ": " .. tostring(err) end
        end
        return "ok"
    )"),
              "ok");
}

TEST_F(NativeXxteaModule, KeyIsPaddedWithZerosOrCutToSixteenBytes) {
    // "abc" and 13 zeros make 16 bytes, so the first two results agree, and EXTRA lies beyond byte
    // 16. The last comparison makes sure that the key matters at all.
    EXPECT_EQ(Eval(R"(
        local xxtea = require "xxtea"
        local a = xxtea.encrypt("some data", "abc")
        local b = xxtea.encrypt("some data", "abc" .. string.rep("\0", 13))
        local c = xxtea.encrypt("some data", "0123456789abcdef")
        local d = xxtea.encrypt("some data", "0123456789abcdefEXTRA")
        return tostring(a == b and c == d and a ~= c)
    )"),
              "true");
}

TEST_F(NativeXxteaModule, BadDataGivesNilAndReason) {
    struct Case {
        const char* data;
        const char* reason;
    };
    // The data entries are Lua expressions, so the last one can encrypt with another key. "abcd"
    // is a whole word yet gets the same reason as uneven lengths, because sealed data that is not
    // empty has at least two words.
    const Case cases[] = {
        {R"("abc")", "multiple of 4"},
        {R"("abcd")", "multiple of 4"},
        {R"("abcdefg")", "multiple of 4"},
        {R"("abcdefghi")", "multiple of 4"},
        {R"(xxtea.encrypt("payload", "right key"))", "wrong key or corrupt data"},
    };
    for (const Case& c : cases) {
        const std::string chunk = std::string(R"(local xxtea = require "xxtea"
            local value, err = xxtea.decrypt()") +
                                  c.data + R"(, "wrong key")
            return tostring(value) .. "|" .. tostring(err))";
        const std::string answer = Eval(chunk);
        // An rfind limited to position 0 is a prefix test: the value must be nil and the reason
        // must name the function.
        EXPECT_EQ(answer.rfind("nil|xxtea.decrypt: ", 0), 0u) << c.data << " -> " << answer;
        EXPECT_NE(answer.find(c.reason), std::string::npos) << c.data << " -> " << answer;
    }
}

TEST_F(NativeXxteaModule, NonStringArgumentsRaise) {
    EXPECT_NE(Run(R"(require("xxtea").encrypt({}, "k"))").find("bad argument #1"),
              std::string::npos);
    // The data has an acceptable length, so the complaint is about the missing key.
    EXPECT_NE(Run(R"(require("xxtea").decrypt("12345678"))").find("bad argument #2"),
              std::string::npos);
}

}  // namespace
