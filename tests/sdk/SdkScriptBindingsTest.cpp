/*
 * Runs the SDK bindings the way game scripts use them: Lua code calls into Host, and the tests
 * compare the JSON request the simulated platform received, or feed an answer back and look at
 * what the script callbacks wrote to the `calls` list. Answers are delivered by frames, so a test
 * sends them, runs Frames and only then reads Calls. Much of the checking concerns the borders
 * between Lua and JSON, such as nil, empty tables, mixed keys and numbers.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/ScriptBridgeFixture.h"
#include "sdk/SdkRequests.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;

namespace {

// The scripts' task class, as in the game: every callback is written to
// `calls`.
constexpr const char* kTaskClass = R"(
calls = {}
TaskClass = {}
TaskClass.__index = TaskClass
function TaskClass:onCSReturn(result) calls[#calls + 1] = "return " .. tostring(result) end
function TaskClass:onCSStop() calls[#calls + 1] = "stop" end
function TaskClass:printCSTabError(text) calls[#calls + 1] = "error " .. text end
function NewTask() return setmetatable({}, TaskClass) end
)";

class SdkScriptTest : public ScriptBridgeTest {
protected:
    // The base class only keeps the pointer and runs the text in SetUp, which works because the
    // prelude is a constant that lives as long as the program.
    SdkScriptTest() : ScriptBridgeTest(kTaskClass) {}
};

TEST_F(SdkScriptTest, SecondStageRunsAsAScriptTaskUntilItsAnswer) {
    SdkSimulator::SetReply("ZendriSDK", "vrk_getSdkStatus", R"({"code":1,"result":1})");
    // The answer comes under callback number 102, the same number the request carries in its
    // callback field, three frames after the call.
    SdkSimulator::AddAnswer("ZendriSDK", "vrk_initThirdSDKs",
                            {.callbackKey = 102, .delayFrames = 3});
    // The script drops its only reference and forces a collection, so the running task must be
    // kept alive from the native side until its answer comes.
    Run(R"(
        tab = Host.ZendriSDKInitializer.TabInitThirdPartySDKs({ adjust = { token = "a1" } })
        tab:_OnLuaStart(NewTask())
        tab = nil
        collectgarbage()
    )");
    EXPECT_EQ(
        OnlyRequest("ZendriSDK", "vrk_initThirdSDKs"),
        R"({"method_class":"ZendriSDK","method_name":"vrk_initThirdSDKs","method_params":{"options":{"adjust":{"token":"a1"}},"callback":102}})");
    EXPECT_TRUE(
        Logged("\xCC\xAC"
               "SDK初始化第二阶段开始1"));
    // Two frames are short of the delay of three; the two after them pass it.
    Frames(2);
    EXPECT_TRUE(Calls().empty());
    Frames(2);
    // The task ends through onCSStop alone: no return value and no error is reported to the
    // script.
    EXPECT_EQ(Calls(), std::vector<std::string>{"stop"});
    EXPECT_TRUE(
        Logged("\xCC\xAC"
               "SDK初始化第二阶段完成1"));
}

TEST_F(SdkScriptTest, SecondStageAnswerAfterTheScriptsAreGoneTouchesNothing) {
    SdkSimulator::AddAnswer("ZendriSDK", "vrk_initThirdSDKs",
                            {.callbackKey = 102, .delayFrames = 2});
    Run("Host.ZendriSDKInitializer.TabInitThirdPartySDKs():_OnLuaStart(NewTask())");
    // The environment goes away while the answer is still two frames off. The pending callback
    // must be dropped with it, since calling it would reach into a closed Lua state.
    env_.Dispose();
    Frames(3);
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(102), 0u);
    EXPECT_FALSE(Logged("SDK初始化第二阶段完成"));
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(SdkScriptTest, BootEventFromTheScripts) {
    Run(R"(Host.Utils.ReportEvent("10113015"))");
    Run(R"(Host.Utils.ReportEvent("10113016", { step = 2 }))");
    // A parameter table that was left out is sent as null and not as an empty object.
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>{
            R"({"method_class":"ZendriEventReport","method_name":"vrk_ZDRReportEvent","method_params":{"eventName":"10113015","parameters":null}})",
            R"({"method_class":"ZendriEventReport","method_name":"vrk_ZDRReportEvent","method_params":{"eventName":"10113016","parameters":{"step":2}}})"}));
}

TEST_F(SdkScriptTest, EventTablesKeepTextKeysWithTheirValuesAsText) {
    // The table mixes in entries that must not get through: the number key 1 among the parameters
    // and the text key x among the platforms, of which only the list part is read.
    Run(R"(
        Host.Utils.ReportCustomEvent("login", { [1] = "skip", lv = 7, ok = true, rate = 0.25 },
                                     { Host.Zendri.SDK.ZDRTracePlatform.Zendri, "Adjust", x = "no" })
        Host.Utils.ZDRReportEvent("open", nil)
    )");
    const auto requests = SdkSimulator::Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string& custom = requests[0].text;
    // The parts are searched one by one, because Lua does not fix the order in which a table's
    // text keys are visited.
    EXPECT_NE(custom.find(R"("platforms":["Zendri","Adjust"])"), std::string::npos) << custom;
    EXPECT_NE(custom.find(R"("lv":"7")"), std::string::npos) << custom;
    // The boolean is written as "True" with a capital letter, and numbers are sent in quotes too.
    EXPECT_NE(custom.find(R"("ok":"True")"), std::string::npos) << custom;
    EXPECT_NE(custom.find(R"("rate":"0.25")"), std::string::npos) << custom;
    EXPECT_EQ(custom.find("skip"), std::string::npos) << custom;
    // ZDRReportEvent turns nil into an empty object, whereas ReportEvent above sends null for a
    // missing table.
    EXPECT_EQ(
        requests[1].text,
        R"({"method_class":"ZendriEventReport","method_name":"vrk_ZDRReportEvent","method_params":{"eventName":"open","parameters":{}}})");
}

TEST_F(SdkScriptTest, PlayerUpdateSendsAnEmptyExtensionAndLogsTheAnswer) {
    Run(R"(Host.Utils.UpdateGamePlayer("name", "1001", "s7", "photo.png"))");
    EXPECT_EQ(
        OnlyRequest("ZendriSDK", "vrk_updateGamePlayer"),
        R"({"method_class":"ZendriSDK","method_name":"vrk_updateGamePlayer","method_params":{"playerId":"1001","serverId":"s7","playerName":"name","sysPhoto":"photo.png","extension":"{}"}})");
    // 100 is the callback number of the player update. The answer shows up in the log only after
    // frames have run.
    SdkSimulator::SendNativeCallback(100, R"({"isSuccess":true})");
    Frames(2);
    EXPECT_TRUE(Logged("用户角色更新回调True"));
}

TEST_F(SdkScriptTest, ScriptErrorsAreReportedWithTheirFrames) {
    // Each entry of the list part becomes one stack element, with the method name put together as
    // func, "@line:" and funcline: update and 12 give "update@line:12". The second entry lacks all
    // but its file, so its name shrinks to "@line:" and its line to 0. The entry under the text
    // key note is not part of the list and is left out.
    Run(R"(Host.Utils.ReportException({
        errHead = "main.lua:30: attempt to index nil",
        errStack = {
            { file = "main.lua", func = "update", funcline = 12, line = 30 },
            { file = "ui.lua" },
            note = { file = "skipped" },
        },
    }))");
    EXPECT_EQ(
        OnlyRequest("ZDRFirebaseCrash", "vrk_recordFirebaseException"),
        R"({"method_class":"ZDRFirebaseCrash","method_name":"vrk_recordFirebaseException","method_params":{"name":"lua_exception","reason":"main.lua:30: attempt to index nil","stackTrace":[{"className":"lua","methodName":"update@line:12","fileName":"main.lua","lineNumber":30},{"className":"lua","methodName":"@line:","fileName":"ui.lua","lineNumber":0}]}})");
}

TEST_F(SdkScriptTest, AnErrorReportWithoutStackStillReportsWhatItHas) {
    Run(R"(
        Host.Utils.ReportException({ errHead = "boom" })
        Host.Utils.ReportException({ errStack = "not a list" })
        Host.Utils.ReportException({ errHead = "odd", errStack = { { file = {}, line = "x" } } })
    )");
    // No stack, or one that is not a table, gives an empty list, and a missing head gives null. In
    // the third report the file is itself a table and is sent as the word "table", while a line
    // that is no number becomes 0. A bad report must never raise an error of its own.
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>{
            R"({"method_class":"ZDRFirebaseCrash","method_name":"vrk_recordFirebaseException","method_params":{"name":"lua_exception","reason":"boom","stackTrace":[]}})",
            R"({"method_class":"ZDRFirebaseCrash","method_name":"vrk_recordFirebaseException","method_params":{"name":"lua_exception","reason":null,"stackTrace":[]}})",
            R"({"method_class":"ZDRFirebaseCrash","method_name":"vrk_recordFirebaseException","method_params":{"name":"lua_exception","reason":"odd","stackTrace":[{"className":"lua","methodName":"@line:","fileName":"table","lineNumber":0}]}})"}));
}

TEST_F(SdkScriptTest, LanguageCodesToSdkNumbers) {
    // The codes contain their Lua quotes so that nil can be passed as a real nil. Matching is
    // case-sensitive: 'zh-CN' gives 19, but 'ZH-CN' falls to 1, the same number as nil.
    const std::pair<const char*, int> cases[] = {{"'zh-CN'", 19}, {"'ZH-CN'", 1},  {"'ms'", 1},
                                                 {"'ar'", 0},     {"'zh-TW'", 20}, {"'sv'", 18},
                                                 {"nil", 1},      {"''", 1}};
    for (const auto& [code, number] : cases)
        EXPECT_EQ(Eval<int>(std::string("return Host.Utils.GetSDKLanguageEnum(") + code + ")"),
                  number)
            << code;
    // The constant that scripts can use must agree with the number found for 'zh-TW'.
    EXPECT_EQ(Eval<int>("return Host.Zendri.SDK.ZendriAppLanguage.TraditionalCH"), 20);
}

TEST_F(SdkScriptTest, ReadinessAsksTwiceAndLogsTheStatus) {
    SdkSimulator::SetReply("ZendriSDK", "vrk_getSdkStatus", R"({"code":1,"result":3})");
    EXPECT_TRUE(Eval<bool>("return Host.Utils.GetIsSDKInitComplete()"));
    // A single readiness call sends two status requests, so a change that stores the first answer
    // would be noticed here.
    EXPECT_EQ(SdkSimulator::Requests("ZendriSDK", "vrk_getSdkStatus").size(), 2u);
    EXPECT_TRUE(Logged("当前SDK状态:3"));
}

TEST_F(SdkScriptTest, ScriptCallbacksOfTheLifecycleModule) {
    Run(R"(
        Host.Zendri.SDK.ZendriSDK.Init(function() calls[#calls + 1] = "init" end)
        Host.Zendri.SDK.ZendriSDK.updateGamePlayer("n", "1", "s", "p", "{}",
            function(ok) calls[#calls + 1] = "update " .. tostring(ok) end)
        Host.Zendri.SDK.ZendriSDK.UploadLog(function(ok, url, err)
            calls[#calls + 1] = "upload " .. tostring(ok) .. " " .. tostring(url) .. " " .. tostring(err)
        end)
    )");
    SdkSimulator::SendNativeCallback(101, "{}");
    // The flag arrives as the text "false" and must still become a false boolean; in Lua any
    // string, this one included, would count as true.
    SdkSimulator::SendNativeCallback(100, R"({"isSuccess":"false"})");
    // Session 0 is the one UploadLog registered. The answer has no URL, so the callback gets nil
    // in that place and the message still arrives third.
    SdkSimulator::SendSessionAnswer(0, R"({"isSuccess":false,"errorMsg":"no net"})",
                                    "AsyncCallback");
    Frames(2);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"init", "update false", "upload false nil no net"}));
}

TEST_F(SdkScriptTest, CallbacksAndListenersMayBeLeftOut) {
    Run(R"(
        Host.Zendri.SDK.ZendriSDK.Init()
        Host.Zendri.SDK.ZendriSDK.UploadLog()
        Host.Zendri.SDK.ZendriTool.getNotchScreen()
        Host.Zendri.SDK.ZendriTool.showAppReview("ext")
    )");
    // Leaving out the callback does not hold back these two requests, but nothing may stay
    // registered for their answers, neither under number 101 nor under session 0.
    EXPECT_EQ(RequestTexts("ZendriSDK", "vrk_registerSdkInitCallback").size(), 1u);
    EXPECT_EQ(RequestTexts("ZendriSDK", "vrk_uploadLog").size(), 1u);
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(101), 0u);
    EXPECT_FALSE(OrvelAgent::Instance().IsRegistered(0));
    // Without a listener these do nothing at all.
    EXPECT_TRUE(RequestTexts("ZendriTool", "vrk_getNotchScreen").empty());
    EXPECT_TRUE(RequestTexts("ZendriTool", "vrk_showAppReview").empty());
}

TEST_F(SdkScriptTest, PlayerRecordFromTheScripts) {
    Run(R"(
        player = Host.Zendri.SDK.ZendriPlayerInfo("1", "n", "s", nil, "v", { guild = "g" })
        Host.Zendri.SDK.ZendriSDK.Online(player, "2.0")
    )");
    // The script passed nil for the zone, and the record stores "0" in its place, which is also
    // what the request contains.
    EXPECT_EQ(Eval<std::string>("return player.ZoneID"), "0");
    EXPECT_EQ(Eval<std::string>("return player.Extension.guild"), "g");
    EXPECT_TRUE(Eval<bool>("return player:IsValid()"));
    // playerInfo is a JSON text inside the JSON request, so its quotes are escaped, while version
    // beside it is a plain value.
    EXPECT_EQ(
        OnlyRequest("ZendriSDK", "vrk_online_v2"),
        R"({"method_class":"ZendriSDK","method_name":"vrk_online_v2","method_params":{"playerInfo":"{\"playerId\":\"1\",\"playerName\":\"n\",\"serverId\":\"s\",\"vipLevel\":\"v\",\"zoneId\":\"0\",\"extension\":{\"guild\":\"g\"}}","version":"2.0"}})");
}

TEST_F(SdkScriptTest, ScriptTablesBecomeParameterTables) {
    // Covers each shape a table can take: a list becomes an array, an empty table becomes an
    // object and not an array, and a number key next to text keys turns into text, so [7] is sent
    // as "7".
    Run(R"(
        local t = { list = { 1, 2.5, "x", false }, empty = {}, nested = { a = { b = 1 } }, [7] = "seven" }
        Host.Zendri.SDK.ZendriEventReport.ZDRReportClient("c", t)
    )");
    const std::string text = OnlyRequest("ZendriEventReport", "vrk_ZDRReportClient");
    for (const char* part : {R"("list":[1,2.5,"x",false])", R"("empty":{})",
                             R"("nested":{"a":{"b":1}})", R"("7":"seven")"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
}

TEST_F(SdkScriptTest, ValuesWithoutAJsonFormAreRefused) {
    // A function has no JSON form, and a table that contains itself would never come to an end.
    // Both have to raise an ordinary argument error in the script.
    for (const char* code : {
             "Host.Zendri.SDK.ZendriEventReport.ZDRReportClient('c', { f = print })",
             "local t = {} t.self = t Host.Zendri.SDK.ZendriEventReport.ZDRReportClient('c', t)",
         }) {
        const std::string error = ErrorOf(code);
        EXPECT_NE(error.find("bad argument #2"), std::string::npos) << error;
    }
    // The refusal comes before anything is sent, so no partial request goes out.
    EXPECT_TRUE(RequestTexts().empty());
}

TEST_F(SdkScriptTest, AnswersComeBackAsScriptTables) {
    // The result is a text that itself holds JSON, so it is parsed a second time before it becomes
    // a table. Lua counts from 1, which makes tags[2] the second entry, "b".
    SdkSimulator::SetReply(
        "ZendriSDK", "vrk_getAppInfo",
        R"({"code":1,"result":"{\"bundle\":\"com.game\",\"tags\":[\"a\",\"b\"]}"})");
    EXPECT_EQ(Eval<std::string>("return Host.Zendri.SDK.ZendriSDK.getAppInfo().tags[2]"), "b");
    SdkSimulator::SetReply("ZendriSDK", "vrk_getAppInfo", R"({"code":0})");
    // A failed call gives the script nil and no error, so scripts have to check before indexing.
    EXPECT_TRUE(Eval<bool>("return Host.Zendri.SDK.ZendriSDK.getAppInfo() == nil"));
}

TEST_F(SdkScriptTest, ListenerTablesHearTheirAnswers) {
    // Listeners are tables whose functions take the table itself as first argument. Two reviews
    // are requested, one with a script table and one with the ready-made listener, and both wait
    // for the same callback number.
    Run(R"(
        Host.Zendri.SDK.ZendriTool.getNotchScreen({
            OnNotchCompleted = function(self, notch)
                calls[#calls + 1] = "notch " .. tostring(notch.notchScreen) .. " " .. notch.safeInsetRect.top
            end,
            OnNotchError = function(self, code, msg) calls[#calls + 1] = "error " .. code .. msg end,
        })
        Host.Zendri.SDK.ZendriTool.showAppReview("", {
            OnSuccess = function(self) calls[#calls + 1] = "review" end,
            OnFailure = function(self, code) calls[#calls + 1] = "review " .. code end,
        })
        Host.Zendri.SDK.ZendriTool.showAppReview("", Host.AppReviewCompletedImpl())
        Host.Zendri.SDK.ZendriTool.openExternalApp("x://", nil)
        Host.Zendri.SDK.ZendriEventReport.FetchAdStrategy({ plan = "p", match_item = "m" }, {
            OnCompleted = function(self, ok, match, response)
                calls[#calls + 1] = "ad " .. tostring(ok) .. tostring(match) .. response.slot
            end,
        })
    )");
    SdkSimulator::SendNativeCallback(1900, R"({"notchScreen":true,"safeInsetRect":{"top":80}})");
    // This one answer reaches both review listeners: the script table adds "review 9" and the
    // ready-made one writes the log line checked below.
    SdkSimulator::SendNativeCallback(1904, R"({"errorCode":9})");
    SdkSimulator::SendNativeCallback(
        1800, R"({"isSuccess":true,"isMatch":true,"response":{"slot":"s"}})");
    Frames(2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"notch true 80", "review 9", "ad truetrues"}));
    EXPECT_TRUE(Logged("失败,原因:9"));
    // With nil as its listener, openExternalApp sends no request either.
    EXPECT_TRUE(RequestTexts("ZendriTool", "vrk_openExternalApp").empty());
}

TEST_F(SdkScriptTest, DiskSpaceFromTheScripts) {
    // 3000000000 is above 2147483647, the largest signed 32-bit value, so the number must stay 64
    // bits wide from the JSON through the script to Eval.
    SdkSimulator::SetReply("ZendriTool", "vrk_getAvailableDiskSpace",
                           R"({"code":1,"result":3000000000})");
    EXPECT_EQ(Eval<int64_t>("return Host.Zendri.SDK.ZendriTool.GetAvailableDiskSpace()"),
              3000000000);
}

}  // namespace
