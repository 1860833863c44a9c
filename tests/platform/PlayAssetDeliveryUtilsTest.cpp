/*
 * Drives a simulated pack store through the Java class and method names that host code would use,
 * and checks what it reports as engine frames pass. The fixture registers the store's methods
 * under their class name and calls them through one handle, while packs, failures and answer
 * delays are set directly on the store. That state is static, so it is reset on both sides of a
 * test. Most tests offer or install a pack, make calls, step frames and compare status, location
 * or answer. The last two check which thread may call, and run only where debug checks are built
 * in.
 */
#include "platform/PlayAssetDeliveryUtils.h"

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/Time.h"
#include "platform/AndroidJavaClass.h"

namespace {

using Platform::AndroidJavaClass;
using Platform::JavaException;
using Store = Platform::PlayAssetDeliveryUtils;
using Status = Store::PackStatus;

// With no error code the delivery succeeds once its frames and seconds have passed. With one, such
// as After(1, 0, -6), the fetch ends as Failed instead.
Store::Delivery After(int32_t frames, float seconds = 0,
                      std::optional<int32_t> errorCode = std::nullopt) {
    Store::Delivery delivery;
    delivery.frames = frames;
    delivery.seconds = seconds;
    delivery.errorCode = errorCode;
    return delivery;
}

// Reached the way the host reaches it: by class and method name.
class PlayAssetDeliveryStandInTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Store::ResetForTests();
    }
    void TearDown() override {
        // Undoes SetUp in reverse, so the store is cleared while the engine is still up.
        Store::ResetForTests();
        EngineTest::TearDown();
    }

    bool Downloaded(const std::string& pack) const {
        return utils_.CallStatic<bool>("isAssetPackDownloaded", pack);
    }
    std::string Location(const std::string& pack) const {
        return utils_.CallStatic<std::string>("getPackLocation", pack);
    }
    std::string Answer(int32_t id) const {
        return utils_.CallStatic<std::string>("getPackStatesRequestResult", id);
    }

    // Registered before the handle is made.
    static AndroidJavaClass Registered() {
        AndroidJavaClass::Register(Store::kClassName, Store::Methods());
        return AndroidJavaClass(Store::kClassName);
    }

    // The initializer runs when the fixture is constructed, so the class is already registered
    // when SetUp resets the store.
    AndroidJavaClass utils_ = Registered();
};

// Offering a pack does not start it; the fetch does. Of the 3 frames, 2 leave it Downloading and
// the third delivers it, after which the location and the paths below it can be read.
TEST_F(PlayAssetDeliveryStandInTest, FetchedPackArrivesAfterItsFrames) {
    Store::OfferPack("maps", "/packs/maps", After(3));
    EXPECT_FALSE(Downloaded("maps"));
    EXPECT_EQ(Location("maps"), "");

    utils_.CallStatic("fetchdirectly", "maps");
    EXPECT_EQ(Store::Status("maps"), Status::Downloading);
    Frames(2);
    EXPECT_FALSE(Downloaded("maps"));
    Frames(1);
    EXPECT_TRUE(Downloaded("maps"));
    EXPECT_EQ(Location("maps"), "/packs/maps");
    EXPECT_EQ(utils_.CallStatic<std::string>("getAbsoluteAssetPath", "maps", "aa/x.bundle"),
              "/packs/maps/aa/x.bundle");
}

TEST_F(PlayAssetDeliveryStandInTest, DeliveryTimeIsUnscaled) {
    Store::OfferPack("voice", "/packs/voice", After(0, 1.0f));
    Orvel::Time::SetTimeScale(0);
    utils_.CallStatic("fetch", "voice");
    Frames(3, 0.25f);
    EXPECT_FALSE(Downloaded("voice"));
    Frames(1, 0.25f);
    EXPECT_TRUE(Downloaded("voice"));
}

TEST_F(PlayAssetDeliveryStandInTest, FailedDeliveryNeverArrivesAndCanBeRetried) {
    Store::OfferPack("big", "/packs/big", After(1, 0, -6));
    utils_.CallStatic("fetchdirectly", "big");
    Frames(5);
    EXPECT_EQ(Store::Status("big"), Status::Failed);
    EXPECT_FALSE(Downloaded("big"));

    // Offering the same name again replaces the failing delivery, and a fetch is accepted from the
    // Failed state.
    Store::OfferPack("big", "/packs/big", After(1));
    utils_.CallStatic("fetchdirectly", "big");
    Frames(1);
    EXPECT_TRUE(Downloaded("big"));
}

// The cancel comes before the first frame, and 5 frames run well past the 2 the delivery needed,
// so a delivery still counting would show up here.
TEST_F(PlayAssetDeliveryStandInTest, CancelStopsADeliveryAndRemoveUninstalls) {
    Store::OfferPack("a", "/packs/a", After(2));
    utils_.CallStatic("fetchdirectly", "a");
    utils_.CallStatic("cancel", "a");
    Frames(5);
    EXPECT_EQ(Store::Status("a"), Status::Canceled);
    EXPECT_FALSE(Downloaded("a"));

    Store::InstallPack("b", "/packs/b");
    EXPECT_TRUE(Downloaded("b"));
    utils_.CallStatic("remove", "b");
    EXPECT_EQ(Store::Status("b"), Status::NotInstalled);
    EXPECT_EQ(Location("b"), "");
}

// Fetching a name nobody offered raises no error; the pack just stays Unknown.
TEST_F(PlayAssetDeliveryStandInTest, UnknownPackIsNeverDelivered) {
    utils_.CallStatic("fetchdirectly", "nothing");
    Frames(3);
    EXPECT_EQ(Store::Status("nothing"), Status::Unknown);
    EXPECT_FALSE(Downloaded("nothing"));
}

// Both queries go out in the same frame and are kept apart by the caller's ids, 7 and 8. An empty
// string means either not ready yet or never asked, as with id 9, so a caller can't tell the two
// apart from the answer.
TEST_F(PlayAssetDeliveryStandInTest, StateQueriesAnswerLaterUnderTheirOwnId) {
    Store::InstallPack("here", "/p/here");
    Store::SetStateAnswerDelay(2);
    utils_.CallStatic("getPackStates", "here", int32_t{7});
    utils_.CallStatic("getPackStates", "nowhere", int32_t{8});
    EXPECT_EQ(Answer(7), "");
    Frames(1);
    EXPECT_EQ(Answer(7), "");
    Frames(1);
    EXPECT_EQ(Answer(7), R"({"name":"here","status":"COMPLETED","errorCode":0})");
    EXPECT_EQ(Answer(8), R"({"name":"nowhere","status":"UNKNOWN","errorCode":-2})");
    EXPECT_EQ(Answer(9), "");
}

TEST_F(PlayAssetDeliveryStandInTest, AnswersEscapePackNames) {
    Store::SetStateAnswerDelay(0);
    utils_.CallStatic("getPackStates", std::string("a\"b\\c\n"), int32_t{1});
    EXPECT_EQ(Answer(1), R"({"name":"a\"b\\c\u000a","status":"UNKNOWN","errorCode":-2})");
}

TEST_F(PlayAssetDeliveryStandInTest, SetFailuresThrowFromTheirMethod) {
    Store::SetMethodFailure("isAssetPackDownloaded", "java.lang.IllegalStateException: gone");
    try {
        Downloaded("x");
        FAIL() << "no exception";
    } catch (const JavaException& e) {
        EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: gone");
    }
    // Passing nullopt takes the failure away, and the method works normally again.
    Store::SetMethodFailure("isAssetPackDownloaded", std::nullopt);
    EXPECT_FALSE(Downloaded("x"));
}

// A missing argument, one of the wrong type and an unknown method name all surface as the same
// exception type.
TEST_F(PlayAssetDeliveryStandInTest, WrongArgumentsAreJavaErrors) {
    EXPECT_THROW(utils_.CallStatic("fetch"), JavaException);
    EXPECT_THROW(utils_.CallStatic("getPackStates", "a", "not an id"), JavaException);
    EXPECT_THROW(utils_.CallStatic("noSuchMethod"), JavaException);
}

TEST_F(PlayAssetDeliveryStandInTest, RecordsCallsListenerAndConfirmations) {
    utils_.CallStatic("registerListener");
    EXPECT_TRUE(Store::IsListenerRegistered());
    utils_.CallStatic("showCellularDataConfirmation");
    utils_.CallStatic("unregisterListener");
    EXPECT_FALSE(Store::IsListenerRegistered());
    EXPECT_EQ(Store::CellularConfirmationsShown(), 1);
    utils_.CallStatic("getPackStates", "p", int32_t{3});

    // Arguments are recorded as text, so the id 3 appears as "3". The comparison is exact and
    // ordered, which also shows that the direct Store queries above leave no record.
    const std::vector<Store::Call> expected{{"registerListener", {}},
                                            {"showCellularDataConfirmation", {}},
                                            {"unregisterListener", {}},
                                            {"getPackStates", {"p", "3"}}};
    EXPECT_EQ(Store::Calls(), expected);
}

#ifdef NDEBUG
constexpr bool kChecksThreads = false;
#else
constexpr bool kChecksThreads = true;
#endif

// The platform answers on the main thread only; debug builds stop a call
// from another thread instead of letting the store's lock hide it.
TEST_F(PlayAssetDeliveryStandInTest, ACallOffTheMainThreadStopsADebugBuild) {
    if (!kChecksThreads) GTEST_SKIP() << "release builds do not check the thread";
    // The threadsafe style starts the test program afresh for each death test instead of
    // continuing in a forked copy, which matters here because the statements create threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Call = std::function<void(const AndroidJavaClass&)>;
    const std::pair<const char*, Call> cases[] = {
        {"isAssetPackDownloaded",
         [](const AndroidJavaClass& u) { u.CallStatic<bool>("isAssetPackDownloaded", "p"); }},
        {"getPackLocation",
         [](const AndroidJavaClass& u) { u.CallStatic<std::string>("getPackLocation", "p"); }},
        {"fetchdirectly", [](const AndroidJavaClass& u) { u.CallStatic("fetchdirectly", "p"); }},
        {"getPackStatesRequestResult",
         [](const AndroidJavaClass& u) {
             u.CallStatic<std::string>("getPackStatesRequestResult", int32_t{1});
         }},
    };
    for (const auto& c : cases) {
        // The join keeps the child process alive until the new thread has reached the check; the
        // method name in the pattern proves that this call stopped it and not another.
        EXPECT_DEATH(std::thread([&] { c.second(utils_); }).join(),
                     std::string(c.first) + " called off the main thread")
            << c.first;
    }
}

// Without an engine that ever ran, the thread that first asks is the main
// one; a later call from another thread is still stopped.
TEST(PlayAssetDeliveryWithoutTheEngine, TheFirstCallingThreadIsTheMainOne) {
    if (!kChecksThreads) GTEST_SKIP() << "release builds do not check the thread";
    // Needed for more than thread safety here: the fresh child process runs just this test, so no
    // earlier test has had an engine running in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Store::getPackLocation("p");
            std::thread([] { Store::isAssetPackDownloaded("p"); }).join();
        },
        "isAssetPackDownloaded called off the main thread");
}

}  // namespace
