/*
 * Applies a JSON file of prepared answers to the simulated SDK, then runs account scripts against
 * it to see which answers arrive and in which frame. Applying has to come before the script runs,
 * because its calls pick up their answers as they are made. Two further tests need no answers
 * file: one feeds the parser a faulty text and checks that the simulator keeps its defaults, the
 * other formats a single request as a log line with its credentials masked.
 */
#include "game/SdkAnswers.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Time.h"
#include "game/SdkRequestLog.h"
#include "sdk/AccountScriptFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/bridge/SDKLog.h"

using Platform::SdkSimulator;

namespace {

class SdkAnswersTest : public AccountScriptTest {
protected:
    // An unreadable file fails the test without ending it. The empty object parsed in its place
    // gives the caller a valid value, so Apply can still be called.
    static SdkAnswers Load(const std::string& name) {
        std::string error;
        auto answers =
            SdkAnswers::Read(std::string(HOST_FIXTURES_DIR "/sdk-answers/") + name, error);
        EXPECT_TRUE(answers) << error;
        return answers ? *answers : *SdkAnswers::Parse("{}", error);
    }
};

TEST_F(SdkAnswersTest, AScriptReceivesWhatTheFileAnswersThroughTheModules) {
    Load("module-answers.json").Apply();
    Run(R"(
        status = Host.Zendri.SDK.ZendriSDK.GetSDKStatus()
        listener = {}
        function listener:OnAccountCallbackLogin(u, d, a)
            login = u .. "/" .. d .. "/" .. a
        end
        function listener:OnAccountCallbackReload() reload = true end
        Host.Zendri.SDK.ZendriAccount.registerAccountListener(listener)
        Host.Zendri.SDK.ZendriAccount.login()
        Host.Zendri.SDK.ZendriSDK.UploadLog(function(ok, url) upload = tostring(ok) .. " " .. url end)
    )");
    EXPECT_EQ(Eval<int>("return status"), 7) << "the synchronous reply";
    EXPECT_NE(ErrorOf("Host.Zendri.SDK.ZendriAccount.isAccountBind()").find("no account service"),
              std::string::npos)
        << "the failure reaches the script as an error";
    Frames(2);
    EXPECT_EQ(Eval<std::string>("return upload"), "true https://logs.example/1")
        << "the session answer";
    EXPECT_TRUE(Eval<bool>("return login == nil")) << "the keyed answer waits 3 frames";
    Frames(1);
    EXPECT_EQ(Eval<std::string>("return login"), "1001/d-7/a-9");
    // The event is due when the frame count reaches 6. The next step runs 5 minus the current
    // count, so a count already at 6 would ask for a negative number of frames. From a count of 4,
    // one frame runs, nothing has arrived yet, and the following frame delivers the event.
    ASSERT_LT(Orvel::Time::frameCount(), 6);
    Frames(5 - Orvel::Time::frameCount());
    EXPECT_TRUE(Eval<bool>("return reload == nil"));
    Frames(1);
    EXPECT_TRUE(Eval<bool>("return reload")) << "the event comes in the frame the file names";
}

TEST_F(SdkAnswersTest, ABadFileChangesNothing) {
    // The first method is sound; the fault comes after it.
    std::string error;
    EXPECT_FALSE(SdkAnswers::Parse(R"({"methods": {
        "ZendriSDK": {"vrk_getSdkStatus": {"reply": {"code": 1, "result": 7}}},
        "ZendriTool": {"vrk_carrier": {"answers": [{"callbackKey": 5, "delay": 2}]}}}})",
                                   error));
    EXPECT_EQ(error, R"(methods.ZendriTool.vrk_carrier.answers[0]: unknown field "delay")");
    // The default reply carries no status, which reads as 0.
    EXPECT_EQ(Eval<int>("return Host.Zendri.SDK.ZendriSDK.GetSDKStatus()"), 0);
}

TEST_F(SdkAnswersTest, TheRequestLogMasksCredentialsAsTheBridgeLogDoes) {
    SdkSimulator::Request request;
    request.className = "ZendriAccount";
    request.methodName = "vrk_checkSafePassword";
    request.text =
        R"({"method_class":"ZendriAccount","method_name":"vrk_checkSafePassword","method_params":{"password":"hunter2","inner":{"authId":"A-1"}}})";
    const std::string line = SdkRequestLog::Line(request, 12);
    // The masked request is dumped as a JSON string inside the line, so its own quotes appear
    // escaped. That is why the search below looks for backslashes before the quotes.
    EXPECT_EQ(line, R"({"class":"ZendriAccount","method":"vrk_checkSafePassword","request":)" +
                        nlohmann::json(Zendri::SDK::Log::SDKLog::MaskedText(request.text)).dump() +
                        R"(,"frame":12})");
    EXPECT_NE(line.find(R"(\"password\":\"***\")"), std::string::npos);
    EXPECT_EQ(line.find("hunter2"), std::string::npos);
    // The nested authId must be masked too, not just fields at the top of method_params.
    EXPECT_EQ(line.find("A-1"), std::string::npos);
}

}  // namespace
