/*
 * Checks the Lua crypt module with known answers, round trips and malformed input. Crypt() returns
 * an expression's value as text and CryptError() returns the error a statement raised, which
 * Contains() then searches for the expected reason, so text around it does not matter. Binary data
 * is written as Lua escapes and is either hex encoded or compared inside Lua, so the C++ side
 * handles printable text.
 */
#include "native/NativeLuaFixture.h"

namespace {

class NativeCrypt : public NativeTest::LuaState {
protected:
    // Evaluates `expression` with `crypt` in scope.
    std::string Crypt(const std::string& expression) {
        // The expression becomes the operand of `return`, so a comparison comes back as the text
        // "true" or "false".
        return Eval("local crypt = require 'crypt'\nreturn " + expression);
    }
    // The error raised by `statement`, or "" when it raised none.
    std::string CryptError(const std::string& statement) {
        return Run("local crypt = require 'crypt'\n" + statement);
    }
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(NativeCrypt, HexRoundTripAndCase) {
    // The raw literal leaves the backslashes to Lua, whose escapes are decimal: \171 is hex ab and
    // \255 is ff. Encoding writes lower case, while decoding accepts both cases.
    EXPECT_EQ(Crypt(R"(crypt.hexencode("\0\1\171\255"))"), "0001abff");
    EXPECT_EQ(Crypt(R"(crypt.hexdecode("0001ABff") == "\0\1\171\255")"), "true");
    EXPECT_EQ(Crypt(R"(crypt.hexdecode(""))"), "");
}

TEST_F(NativeCrypt, HexDecodeRejectsMalformedText) {
    EXPECT_TRUE(Contains(CryptError(R"(crypt.hexdecode("abc"))"), "crypt.hexdecode: odd length"));
    EXPECT_TRUE(
        Contains(CryptError(R"(crypt.hexdecode("0g"))"), "crypt.hexdecode: invalid hex digit"));
    // Two zero bytes have an even length, so they pass the length check and must fail as digits;
    // they must not be taken for the end of the text.
    EXPECT_TRUE(Contains(CryptError(R"(crypt.hexdecode("\0\0"))"), "invalid hex digit"));
}

TEST_F(NativeCrypt, Base64MatchesStandardVectors) {
    // Three bytes become four characters. One byte left over needs "==" and two need "=", so the
    // prefixes of "foobar" go through each padding case twice.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Crypt(std::string("crypt.base64encode('") + plain + "')"), encoded);
        EXPECT_EQ(Crypt(std::string("crypt.base64decode('") + encoded + "')"), plain);
    }
    // Padding may be left out: "Zm9vYg" still gives "foob" and "Zm8" gives "fo".
    EXPECT_EQ(Crypt(R"(crypt.base64decode("Zm9vYg") .. crypt.base64decode("Zm8"))"), "foobfo");
    EXPECT_EQ(Crypt(R"(crypt.base64decode(crypt.base64encode("\0\255\128x")) == "\0\255\128x")"),
              "true");
}

TEST_F(NativeCrypt, Base64DecodeRejectsMalformedText) {
    // One leftover character holds just 6 bits, too few for a byte, so "Z" and "Zm9vY" count as
    // truncated. Padding has to complete the group exactly, nothing may follow it, and a space is
    // refused, not skipped.
    const std::pair<const char*, const char*> cases[] = {
        {"Z", "truncated input"},
        {"Zm9vY", "truncated input"},
        {"Zg=", "bad padding"},
        {"Zg===", "bad padding"},
        {"====", "bad padding"},
        {"Zg==Zg==", "invalid character"},
        {"Zm9v!A==", "invalid character"},
        {"Zm 9v", "invalid character"},
    };
    for (const auto& [text, reason] : cases) {
        const std::string error = CryptError(std::string("crypt.base64decode('") + text + "')");
        EXPECT_TRUE(Contains(error, std::string("crypt.base64decode: ") + reason))
            << text << " -> " << error;
    }
}

TEST_F(NativeCrypt, DigestsMatchKnownValues) {
    EXPECT_EQ(Crypt(R"(crypt.hexencode(crypt.sha1("abc")))"),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Crypt(R"(crypt.hexencode(crypt.hmac_sha1("key",
                  "The quick brown fox jumps over the lazy dog")))"),
              "de7c9b85b8b78aa6bc8a7a36f70a90701c9db4d9");
    // hashkey is the first 8 bytes of the SHA-1 digest, and hmac64 below is the first 8 bytes of
    // HMAC-SHA1. Lua's sub counts from 1 and includes both ends.
    EXPECT_EQ(Crypt(R"(crypt.hashkey("abc") == crypt.sha1("abc"):sub(1, 8))"), "true");
    EXPECT_EQ(Crypt(R"(crypt.hmac64("12345678", "abcdefgh") ==
                  crypt.hmac_sha1("12345678", "abcdefgh"):sub(1, 8))"),
              "true");
}

TEST_F(NativeCrypt, RandomKeyIsEightFreshBytes) {
    EXPECT_EQ(Crypt(R"(#crypt.randomkey())"), "8");
    // For uniformly random keys the chance of two equal ones is 1 in 2^64, so this does not fail
    // by accident in practice.
    EXPECT_EQ(Crypt(R"(crypt.randomkey() ~= crypt.randomkey())"), "true");
}

TEST_F(NativeCrypt, XorStrRepeatsKeyAndUndoesItself) {
    // The two-byte key repeats as 1 2 1 2 1: 1^1=0, 2^2=0, 3^1=2, 4^2=6 and 5^1=4.
    EXPECT_EQ(Crypt(R"(crypt.xor_str("\1\2\3\4\5", "\1\2") == "\0\0\2\6\4")"), "true");
    EXPECT_EQ(Crypt(R"(crypt.xor_str(crypt.xor_str("message", "key"), "key"))"), "message");
    EXPECT_EQ(Crypt(R"(crypt.xor_str("", "key"))"), "");
    // An empty text is fine, but an empty key has no bytes to repeat and must raise.
    EXPECT_TRUE(Contains(CryptError(R"(crypt.xor_str("abc", ""))"), "empty key"));
}

TEST_F(NativeCrypt, DiffieHellmanPartiesAgree) {
    // Each side combines the other's public value with its own key, and both must reach G^(a*b).
    // Twenty random pairs make agreement by luck implausible. The loop sits in a function called
    // on the spot because Crypt() accepts only an expression.
    EXPECT_EQ(Crypt(R"((function()
        for _ = 1, 20 do
            local a, b = crypt.randomkey(), crypt.randomkey()
            local sa = crypt.dhsecret(crypt.dhexchange(b), a)
            local sb = crypt.dhsecret(crypt.dhexchange(a), b)
            if sa ~= sb or #sa ~= 8 then return false end
        end
        return true
    end)())"),
              "true");
}

TEST_F(NativeCrypt, DiffieHellmanArithmetic) {
    // Little-endian 8-byte numbers: G^1 = 5, G^2 = 25, and by Fermat y^(P-1) = 1.
    EXPECT_EQ(Crypt(R"(crypt.hexencode(crypt.dhexchange("\1\0\0\0\0\0\0\0")))"),
              "0500000000000000");
    // The low byte comes first, so "\2" and seven zeros is the number 2. The result 25 is hex 19,
    // again in the first byte.
    EXPECT_EQ(Crypt(R"(crypt.hexencode(crypt.dhexchange("\2\0\0\0\0\0\0\0")))"),
              "1900000000000000");
    // Read low byte first, the exponent is 2^64 - 60, which is P - 1. Fermat's rule needs a base
    // that is not a multiple of P; forcing the highest byte to 1 keeps the random base above zero
    // and below P.
    EXPECT_EQ(Crypt(R"(crypt.hexencode(crypt.dhsecret(crypt.randomkey():sub(1, 7) .. "\1",
                  crypt.hexdecode("c4ffffffffffffff"))))"),
              "0100000000000000");
}

TEST_F(NativeCrypt, WrongLengthsAndTypesRaise) {
    // The rows put the wrong length in the first or the second argument, because both have to be
    // checked. A missing argument must fail like one of the wrong type.
    const std::pair<const char*, const char*> cases[] = {
        {R"(crypt.dhexchange("short"))", "8-byte string expected"},
        {R"(crypt.dhsecret("12345678", "123456789"))", "8-byte string expected"},
        {R"(crypt.hmac64("1234567", "12345678"))", "8-byte string expected"},
        {R"(crypt.hmac64("12345678", ""))", "8-byte string expected"},
        {R"(crypt.sha1({}))", "string expected"},
        {R"(crypt.hexencode())", "string expected"},
        {R"(crypt.hmac_sha1("key"))", "string expected"},
    };
    for (const auto& [statement, reason] : cases) {
        const std::string error = CryptError(statement);
        EXPECT_TRUE(Contains(error, reason)) << statement << " -> " << error;
    }
}

}  // namespace
