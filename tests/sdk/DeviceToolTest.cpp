/*
 * Exercises the device tool from both ends of the bridge. A test either sets the reply that a
 * synchronous call will read or sends a native callback under a numeric key, then checks the
 * returned value, the request text that went out and what the listeners heard. Callback tests
 * depend on one order: register the listener, send the callback, run some frames, and only then
 * look at the result. How many records remain under a key in the shared NativeAgentManager tells
 * whether an answer used up its registration or left it waiting.
 */
#include "sdk/ZendriTool.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/SdkDeviceTool.h"
#include "sdk/BridgeFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/core/AppReviewCompletedImpl.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;

namespace {

using Notch = ZendriTool::ZendriToolNotchProperty;

class DeviceToolTest : public BridgeTest {
protected:
    // The disk space is set through a static function, so a figure set by one test would still be
    // there for the next. Passing nullopt takes it back, also for tests that never set one.
    void TearDown() override {
        Platform::SdkDeviceTool::SetAvailableDiskSpace(std::nullopt);
        BridgeTest::TearDown();
    }
    // The method is the bridge's name, such as vrk_carrier, and not the C++ name. The class part
    // is fixed here because the replies in these tests all belong to ZendriTool.
    static void Reply(const char* method, const std::string& reply) {
        SdkSimulator::SetReply("ZendriTool", method, reply);
    }
    // Counts the registrations still held under a key. After an answer, 0 means the record was
    // used up and a higher count means it stays for the next answer.
    static size_t Records(int32_t key) { return NativeAgentManager::Instance().CallbackCount(key); }
};

// Every listener writes what it heard into one shared list, tagged with its name.
struct Heard {
    std::vector<std::string> lines;
};

// Keeps only a reference to the shared list, so no callback may run on this listener once the
// test's Heard has gone out of scope.
class ReviewListener : public ZendriTool::IAppReviewCompletedListener {
public:
    ReviewListener(Heard& heard, std::string name) : heard_(heard), name_(std::move(name)) {}
    void OnSuccess() override { heard_.lines.push_back(name_ + " success"); }
    void OnFailure(int32_t code) override {
        heard_.lines.push_back(name_ + " failure " + std::to_string(code));
    }

private:
    Heard& heard_;
    std::string name_;
};

// Answers and errors go to separate lists, so a test can show that one path ran and the other did
// not. An error is kept as code, space, message: code 7 with "no cutout" becomes "7 no cutout".
class NotchListener : public ZendriTool::ZendriToolOnNotchScreenListener {
public:
    void OnNotchCompleted(const Notch& notch) override { completed.push_back(notch); }
    void OnNotchError(int32_t code, const std::string& message) override {
        errors.push_back(std::to_string(code) + " " + message);
    }
    std::vector<Notch> completed;
    std::vector<std::string> errors;
};

class ScreenshotListener : public ZendriTool::ZendriToolScreenScreenshotListener {
public:
    void OnScreenShoted(const std::string& path) override { paths.push_back(path); }
    std::vector<std::string> paths;
};

class OpenAppListener : public ZendriTool::ZDROpenExternalAppListener {
public:
    void OpenResult(bool ok) override { results.push_back(ok); }
    std::vector<bool> results;
};

// The spelling vrk_platfom is what goes over the bridge and what the reply is found under, so it
// has to stay letter for letter. The carrier shows that a numeric result is turned into text,
// 46001 giving "46001", and deviceModel, for which no reply is set, gives an empty string.
TEST_F(DeviceToolTest, DeviceTextsUseThePlatformsMethodNames) {
    Reply("vrk_platfom", R"({"code":1,"result":"Android"})");
    Reply("vrk_carrier", R"({"code":1,"result":46001})");
    Reply("vrk_OSVersion", R"({"code":1,"result":"14"})");
    EXPECT_EQ(ZendriTool::platform(), "Android");
    EXPECT_EQ(ZendriTool::carrier(), "46001");
    EXPECT_EQ(ZendriTool::OSVersion(), "14");
    EXPECT_EQ(ZendriTool::deviceModel(), "");
    // Requests are kept in call order, so index 0 belongs to platform(). A call without arguments
    // has no method_params key at all.
    EXPECT_EQ(RequestTexts()[0], R"({"method_class":"ZendriTool","method_name":"vrk_platfom"})");
}

// A flag may come as JSON true or as the text "true". A figure for which no reply is set, here the
// total memory, reads as 0.
TEST_F(DeviceToolTest, SynchronousFiguresAndFlags) {
    Reply("vrk_getAvailableMemory", R"({"code":1,"result":1536.5})");
    Reply("vrk_isNotchScreen", R"({"code":1,"result":"true"})");
    Reply("vrk_getStatusBarHeight", R"({"code":1,"result":44})");
    Reply("vrk_openAppStore", R"({"code":1,"result":true})");
    EXPECT_DOUBLE_EQ(ZendriTool::getAvailableMemory(), 1536.5);
    EXPECT_DOUBLE_EQ(ZendriTool::getTotalMemory(), 0.0);
    EXPECT_TRUE(ZendriTool::isNotchScreen());
    EXPECT_EQ(ZendriTool::getStatusBarHeight(), 44);
    EXPECT_TRUE(ZendriTool::openAppStore("market://details?id=x"));
    EXPECT_EQ(
        OnlyRequest("ZendriTool", "vrk_openAppStore"),
        R"({"method_class":"ZendriTool","method_name":"vrk_openAppStore","method_params":{"url":"market://details?id=x"}})");
}

TEST_F(DeviceToolTest, DiskSpaceIsTheReplyResultIn64Bits) {
    // 4294967296 is 1 << 32, one more than 32 unsigned bits can hold. Cut to 32 bits it would
    // become 0, which is also the answer when the reply has no result, so this row catches a
    // narrowing anywhere on the way.
    const std::pair<std::string, int64_t> cases[] = {
        {R"({"code":1})", 0},
        {R"({"code":1,"result":2048})", 2048},
        {R"({"code":1,"result":4294967296})", int64_t{1} << 32},
    };
    for (const auto& [reply, space] : cases) {
        Reply("vrk_getAvailableDiskSpace", reply);
        Reply("vrk_getTotalDiskSpace", reply);
        EXPECT_EQ(ZendriTool::GetAvailableDiskSpace(), space) << reply;
        EXPECT_EQ(ZendriTool::GetTotalDiskSpace(), space) << reply;
    }
    EXPECT_EQ(RequestTexts("ZendriTool", "vrk_getAvailableDiskSpace")[0],
              R"({"method_class":"ZendriTool","method_name":"vrk_getAvailableDiskSpace"})");
}

TEST_F(DeviceToolTest, DiskSpaceByDefaultIsWhatThePlatformMeasures) {
    // No reply is set here, so the figure has to come from the platform's own measurement. 3 << 31
    // is 6442450944, again too large for 32 bits.
    Platform::SdkDeviceTool::SetAvailableDiskSpace(int64_t{3} << 31);
    EXPECT_EQ(ZendriTool::GetAvailableDiskSpace(), int64_t{3} << 31);
}

TEST_F(DeviceToolTest, ReviewListenersAccumulateAndHearEveryAnswerOldestFirst) {
    Heard heard;
    ZendriTool::showAppReview("a", std::make_shared<ReviewListener>(heard, "first"));
    ZendriTool::showAppReview("b", std::make_shared<ReviewListener>(heard, "second"));
    // A null listener stops the call before anything happens: two requests are expected for three
    // calls, and the record counts below stay at two.
    ZendriTool::showAppReview("c", nullptr);
    EXPECT_EQ(RequestTexts("ZendriTool", "vrk_showAppReview").size(), 2u);
    // Both listeners must hear the failure before either hears the success, and within each answer
    // the one registered first is called first.
    SdkSimulator::SendNativeCallback(1904, R"({"errorCode":3})");
    SdkSimulator::SendNativeCallback(1903, "{}", 2);
    Frames(3);
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"first failure 3", "second failure 3",
                                                     "first success", "second success"}));
    // Review records are not used up by an answer. Each call adds one under the success key and
    // one under the failure key, and they are still there after both have fired.
    EXPECT_EQ(Records(1903), 2u);
    EXPECT_EQ(Records(1904), 2u);
}

// The listener is seen only through its log lines. The error code comes as the text "5" here and
// as the number 3 in the test above, and both forms have to be read.
TEST_F(DeviceToolTest, TheGamesReviewListenerLogs) {
    ZendriTool::showAppReview("", std::make_shared<AppReviewCompletedImpl>());
    SdkSimulator::SendNativeCallback(1903, "{}");
    SdkSimulator::SendNativeCallback(1904, R"({"errorCode":"5"})", 2);
    Frames(3);
    EXPECT_TRUE(Logged("打开成功"));
    EXPECT_TRUE(Logged("失败,原因:5"));
}

// One call registers two records, 1900 for the answer and 1901 for the error, and the answer uses
// up just its own. Field names are matched without regard to case, so "Bottom" fills bottom.
// Unknown fields are skipped, and a field that is not sent keeps its default, as statusBarHeight
// stays 0.
TEST_F(DeviceToolTest, NotchAnswerGivesTheRecordAndLeavesTheErrorRecord) {
    auto listener = std::make_shared<NotchListener>();
    ZendriTool::getNotchScreen(listener);
    SdkSimulator::SendNativeCallback(
        1900, R"({"NotchScreen":true,"safeInsetRect":{"top":80,"Bottom":12},"unknown":1})");
    Frames(2);
    ASSERT_EQ(listener->completed.size(), 1u);
    EXPECT_TRUE(listener->completed[0].notchScreen);
    EXPECT_EQ(listener->completed[0].safeInsetRect.top, 80);
    EXPECT_EQ(listener->completed[0].safeInsetRect.bottom, 12);
    EXPECT_EQ(listener->completed[0].statusBarHeight, 0);
    EXPECT_EQ(Records(1900), 0u);
    EXPECT_EQ(Records(1901), 1u);

    // The error record left over from the same call still works after the answer, so one listener
    // can hear both.
    SdkSimulator::SendNativeCallback(1901, R"({"errCode":"7","errMsg":"no cutout"})");
    Frames(2);
    EXPECT_EQ(listener->errors, std::vector<std::string>{"7 no cutout"});
}

// The first error has a code that is not a number and the second has no message. Neither reaches
// the listener, and neither uses up the record.
TEST_F(DeviceToolTest, NotchErrorWithoutItsFieldsKeepsTheRecord) {
    auto listener = std::make_shared<NotchListener>();
    ZendriTool::getNotchScreen(listener);
    SdkSimulator::SendNativeCallback(1901, R"({"errCode":"x1","errMsg":"m"})");
    SdkSimulator::SendNativeCallback(1901, R"({"errCode":2})", 2);
    Frames(3);
    EXPECT_TRUE(listener->errors.empty());
    EXPECT_EQ(Records(1901), 1u);
}

// The result may be an object or a text that itself holds JSON. Text that cannot be parsed still
// gives a notch with default values, plus a log line, while a reply without a result gives
// nullopt. Callers therefore cannot take a value as proof that the platform's data was readable.
TEST_F(DeviceToolTest, SynchronousNotchFromTextOrObject) {
    Reply("vrk_getNotchScreenSync",
          R"({"code":1,"result":"{\"notchScreen\":true,\"statusBarHeight\":44}"})");
    auto notch = ZendriTool::getNotchScreenSync();
    ASSERT_TRUE(notch);
    EXPECT_TRUE(notch->notchScreen);
    EXPECT_EQ(notch->statusBarHeight, 44);

    Reply("vrk_getNotchScreenSync", R"({"code":1,"result":{"screenRotation":90}})");
    notch = ZendriTool::getNotchScreenSync();
    ASSERT_TRUE(notch);
    EXPECT_EQ(notch->screenRotation, 90);

    Reply("vrk_getNotchScreenSync", R"({"code":1,"result":"not json"})");
    notch = ZendriTool::getNotchScreenSync();
    ASSERT_TRUE(notch);
    EXPECT_FALSE(notch->notchScreen);
    EXPECT_TRUE(Logged("FromJson error: "));

    Reply("vrk_getNotchScreenSync", R"({"code":1})");
    EXPECT_EQ(ZendriTool::getNotchScreenSync(), std::nullopt);
}

// Enabling twice with the same listener makes two registrations, so one screenshot is reported
// twice. A single disable ends both: the second path adds nothing and the count stays at 2.
TEST_F(DeviceToolTest, ScreenshotWatcherReportsOncePerEnableUntilDisabled) {
    auto listener = std::make_shared<ScreenshotListener>();
    ZendriTool::enableScreenScreenshotMonitor(listener);
    ZendriTool::enableScreenScreenshotMonitor(listener);
    SdkSimulator::SendNativeCallback(1902, R"({"path":"/shots/1.png"})");
    Frames(2);
    EXPECT_EQ(listener->paths, (std::vector<std::string>{"/shots/1.png", "/shots/1.png"}));

    ZendriTool::disableScreenScreenshotMonitor();
    EXPECT_EQ(
        OnlyRequest("ZendriTool", "vrk_disableScreenScreenshotMonitor"),
        R"({"method_class":"ZendriTool","method_name":"vrk_disableScreenScreenshotMonitor"})");
    SdkSimulator::SendNativeCallback(1902, R"({"path":"/shots/2.png"})");
    Frames(2);
    EXPECT_EQ(listener->paths.size(), 2u);
}

// The payload is valid JSON but names its field "file", and the listener must not be called with
// an empty path in its place.
TEST_F(DeviceToolTest, ScreenshotWithoutPathReachesNobody) {
    auto listener = std::make_shared<ScreenshotListener>();
    ZendriTool::enableScreenScreenshotMonitor(listener);
    SdkSimulator::SendNativeCallback(1902, R"({"file":"/shots/1.png"})");
    Frames(2);
    EXPECT_TRUE(listener->paths.empty());
}

TEST_F(DeviceToolTest, OpeningAnAppAnswersOnce) {
    // Without a listener the app is not opened at all, since no request goes out.
    ZendriTool::openExternalApp("fb://page", nullptr);
    EXPECT_TRUE(RequestTexts().empty());
    auto listener = std::make_shared<OpenAppListener>();
    ZendriTool::openExternalApp("fb://page", listener);
    EXPECT_EQ(
        OnlyRequest("ZendriTool", "vrk_openExternalApp"),
        R"({"method_class":"ZendriTool","method_name":"vrk_openExternalApp","method_params":{"url":"fb://page"}})");
    // The first answer uses up the record, so the second, which would add false, finds nobody. The
    // flag arrives as the number 1 and is read as true.
    SdkSimulator::SendNativeCallback(1905, R"({"isSuccess":1})");
    SdkSimulator::SendNativeCallback(1905, R"({"isSuccess":0})", 2);
    Frames(3);
    EXPECT_EQ(listener->results, std::vector<bool>{true});
}

// The callback captures a local vector by reference, so it must not run after the test ends. Of
// the two answers only 512 is heard; 600 comes after the record has been used up.
TEST_F(DeviceToolTest, UsedMemoryForTheAppAnswersOnce) {
    std::vector<int32_t> answers;
    ZendriTool::GetUsedMemoryForApp([&](int32_t used) { answers.push_back(used); });
    SdkSimulator::SendNativeCallback(1906, R"({"usedMemory":512})");
    SdkSimulator::SendNativeCallback(1906, R"({"usedMemory":600})", 2);
    Frames(3);
    EXPECT_EQ(answers, std::vector<int32_t>{512});
}

}  // namespace
