/*
 * Exercises the registry of Java classes that native code calls by name. The fixture registers a
 * small class under kEcho before each test and unregisters it afterwards, so every test starts
 * from the same three methods. Tests construct a handle from the name and go through CallStatic,
 * which passes arguments as JavaValue and converts the answer to the requested type. They check
 * values in both directions, the exact text of each failure, and what a handle sees once its class
 * is registered again.
 */
#include "platform/AndroidJavaClass.h"

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

using Platform::AndroidJavaClass;
using Platform::JavaException;
using Platform::JavaValue;

constexpr const char* kEcho = "com.example.test.Echo";

class Token : public Platform::AndroidJavaObject {
public:
    explicit Token(int id) : id(id) {}
    int id;
};

// A class whose methods answer their first argument, or describe the call.
class AndroidJavaClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        AndroidJavaClass::Register(
            kEcho, {
                       {"echo",
                        [](std::span<const JavaValue> args) -> JavaValue {
                            // Calling with no arguments answers an empty JavaValue, which lets the
                            // untyped CallStatic("echo") succeed.
                            return args.empty() ? JavaValue{} : args[0];
                        }},
                       {"join",
                        [](std::span<const JavaValue> args) -> JavaValue {
                            // Unpacking checks both the count and the exact type of each argument,
                            // and no integer is narrowed or widened: a long in the second place is
                            // refused even when its value is 3. The name passed here begins the
                            // error text.
                            auto [text, number, wide] =
                                Platform::JavaArguments<std::string, int32_t, int64_t>(args,
                                                                                       "join");
                            return text + ":" + std::to_string(number) + ":" + std::to_string(wide);
                        }},
                       {"token",
                        [](std::span<const JavaValue>) -> JavaValue {
                            return Platform::JavaObjectRef(std::make_shared<Token>(7));
                        }},
                   });
    }
    void TearDown() override { AndroidJavaClass::Unregister(kEcho); }

    // Only JavaException is turned into text; any other exception escapes and fails the test. A
    // call that does not throw yields "no error", so a missing failure shows up as a text
    // mismatch.
    static std::string ErrorOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const JavaException& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(AndroidJavaClassTest, SimpleValuesCrossBothWays) {
    const AndroidJavaClass echo(kEcho);
    EXPECT_EQ(echo.ClassName(), kEcho);
    EXPECT_TRUE(echo.CallStatic<bool>("echo", true));
    EXPECT_EQ(echo.CallStatic<int32_t>("echo", int32_t{-5}), -5);
    // 1 << 40 has all of its low 32 bits clear, so a value cut to 32 bits on the way would come
    // back as 0.
    EXPECT_EQ(echo.CallStatic<int64_t>("echo", int64_t{1} << 40), int64_t{1} << 40);
    EXPECT_EQ(echo.CallStatic<double>("echo", 2.5), 2.5);
    EXPECT_EQ(echo.CallStatic<std::string>("echo", "text"), "text");
    EXPECT_EQ(echo.CallStatic<std::string>("join", std::string("a"), 3, int64_t{4}), "a:3:4");
    EXPECT_NO_THROW(echo.CallStatic("echo"));

    const auto token = echo.CallStatic<std::shared_ptr<Token>>("token");
    // Stops the test here on null, because the next check dereferences the token.
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->id, 7);
    EXPECT_EQ(echo.CallStatic<std::shared_ptr<Token>>("echo", token), token)
        << "an object comes back as the very object";
}

TEST_F(AndroidJavaClassTest, MistakesFailWithTheNameOfWhatWasWrong) {
    const AndroidJavaClass echo(kEcho);
    struct Case {
        std::function<void()> call;
        std::string error;
    };
    // The lambdas hold echo by reference and run only in the loop below, while it is still alive.
    // Argument positions in the messages count from 1, so the long passed as the second value of
    // join is reported as argument 2.
    const Case cases[] = {
        {[] { AndroidJavaClass("com.example.test.Missing"); },
         "java.lang.ClassNotFoundException: com.example.test.Missing"},
        {[&] { echo.CallStatic("nothing"); },
         "java.lang.NoSuchMethodError: no static method \"nothing\" in class "
         "com.example.test.Echo"},
        {[&] { echo.CallStatic<int32_t>("echo", "text"); },
         "java.lang.ClassCastException: com.example.test.Echo.echo returned String, not int"},
        {[&] { echo.CallStatic<std::shared_ptr<Token>>("echo", 1); },
         "java.lang.ClassCastException: com.example.test.Echo.echo returned int, not object"},
        {[&] { echo.CallStatic<std::string>("join", "a", 3); },
         "java.lang.IllegalArgumentException: join takes 3 arguments, got 2"},
        {[&] { echo.CallStatic<std::string>("join", "a", int64_t{3}, int64_t{4}); },
         "java.lang.IllegalArgumentException: join: argument 2 is long"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error);
}

TEST_F(AndroidJavaClassTest, AHandleKeepsTheClassItWasMadeFor) {
    const AndroidJavaClass before(kEcho);
    // Registering a name again replaces the class for handles made later, while the earlier handle
    // still reaches the old echo: the same call answers "x" through before and "replaced" through
    // a new handle. TearDown unregisters by name, so it also covers the replacement.
    AndroidJavaClass::Register(kEcho, {{"echo", [](std::span<const JavaValue>) -> JavaValue {
                                            return std::string("replaced");
                                        }}});
    EXPECT_EQ(before.CallStatic<std::string>("echo", "x"), "x");
    EXPECT_EQ(AndroidJavaClass(kEcho).CallStatic<std::string>("echo", "x"), "replaced");
}

}  // namespace
