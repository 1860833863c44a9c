/*
 * Runs small Lua chunks against the core bindings and checks that both sides see the same host
 * state. A chunk sets a switch, writes a log line or asks for something, and the test reads the
 * C++ side, or the other way round. Log lines are collected by the fixture's capture and compared
 * in order. Much of the state is static and outlives a test, so the fixture restores the switches
 * and resets the file writer and the engine.
 */
#include "core/ScriptBindings.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/EngineObjectBinding.h"
#include "core/GameLogToFile.h"
#include "core/Log.h"
#include "core/LogCapture.h"
#include "core/OrvelUtils.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "game/gameFlowObject.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

class CoreBindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Engine::Reset();
        GameLogToFile::ResetForTests();
        env_.Register(RegisterCoreBindings);
        // The engine's own classes are bound elsewhere; this much lets a test
        // hand a scene object to the log.
        Lua::Class<Orvel::GameObject>(env_, "Orvel.GameObject").base<Orvel::Object>();
    }
    void TearDown() override {
        // These flags are static, so a switch turned off by one test would silence logging in the
        // next. The loop goes over their addresses to put all six back on.
        for (auto* flag : {&Common::Log::EnableLogTrace, &Common::Log::EnableLogDebug,
                           &Common::Log::EnableLogInfo, &Common::Log::EnableLogWarning,
                           &Common::Log::EnableLogError, &Common::Log::EnableLogFatal}) {
            *flag = true;
        }
        OrvelUtils::EnableScriptDebugger = false;
        gameFlowObject::AppIsQuit = false;
        // Scripts may still hold engine objects, so the environment is disposed before the engine
        // is reset.
        env_.Dispose();
        GameLogToFile::ResetForTests();
        Orvel::Engine::Reset();
    }

    template <class T>
    T Eval(const std::string& code) {
        // Takes the first returned value, so a chunk passed here has to return one.
        return env_.DoString(code).at(0).As<T>();
    }
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env_, code); }
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (const LoggedLine& line : log_.Lines()) messages.push_back(line.message);
        return messages;
    }

    LogCapture log_;
    Lua::Env env_;
};

TEST_F(CoreBindingsTest, LogSwitchesReadAndWriteTheHostFlags) {
    // The switches are checked in both directions: written by the script and read by the host,
    // then the reverse. The untouched trace flag shows that they are independent.
    env_.DoString("Host.Common.Log.EnableLogDebug = false");
    EXPECT_FALSE(Common::Log::EnableLogDebug);
    Common::Log::EnableLogWarning = false;
    EXPECT_FALSE(Eval<bool>("return Host.Common.Log.EnableLogWarning"));
    EXPECT_TRUE(Eval<bool>("return Host.Common.Log.EnableLogTrace"));
}

TEST_F(CoreBindingsTest, LogOperationsWriteTheMessageUnchanged) {
    env_.DoString(R"(
        local Log = Host.Common.Log
        Log.Trace("trace")
        Log.Debug(42)
        Log.Debug(true)
        Log.Debug(nil)
        Log.Info("info")
        Log.Warning("warning")
        Log.Error(2.5)
        Log.Fatal("fatal")
        Log.InfoFormat("{0}-{1}-{2}", "a", 7, nil)
        Log.WarningFormat("{1}{0}", "x", "y")
        Log.ErrorFormat("none {0}")
        Log.DebugFormat("{0}{1}{2}", nil, "b")
        Log.FatalFormat("never {0}", 1)
    )");
    // Values are written in the host's style: true becomes True and nil becomes null. Placeholders
    // without an argument stay as they are. A trailing nil counts as missing, so {2} remains,
    // while a nil before "b" fills {0} with null. Fatal writes a line, but FatalFormat adds none.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"trace", "42", "True", "null", "info", "warning", "2.5",
                                        "fatal", "a-7-{2}", "yx", "none {0}", "nullb{2}"}));
    EXPECT_EQ(log_.Count(Orvel::LogType::Warning), 2u);
    // The three errors are Error, ErrorFormat and Fatal, as a fatal message is logged with the
    // error type.
    EXPECT_EQ(log_.Count(Orvel::LogType::Error), 3u);
}

TEST_F(CoreBindingsTest, LogSwitchOffSilencesScriptCalls) {
    // One switch covers both the plain and the format call of its level and leaves Info alone.
    env_.DoString(R"(
        Host.Common.Log.EnableLogDebug = false
        Host.Common.Log.Debug("hidden")
        Host.Common.Log.DebugFormat("hidden {0}", 1)
        Host.Common.Log.Info("shown")
    )");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"shown"}));
}

TEST_F(CoreBindingsTest, LogTakesASceneObjectAsContext) {
    // Passing the object into Lua relies on the GameObject class bound in SetUp.
    env_.SetGlobal("holder", Orvel::GameObject::Create("Holder"));
    env_.DoString(R"(
        Host.Common.Log.Debug("with context", holder)
        Host.Common.Log.Warning("warned", holder)
        Host.Common.Log.Error({}, holder)
    )");
    const auto lines = log_.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].message, "with context");
    EXPECT_EQ(lines[1].type, Orvel::LogType::Warning);
    // Lua prints a table as "table: " and an address that differs between runs, so only the
    // beginning is compared. Searching backwards from position 0 finds a match only at the start.
    EXPECT_EQ(lines[2].message.rfind("table: ", 0), 0u) << lines[2].message;
}

TEST_F(CoreBindingsTest, GameLogToFileIsTheHostsOneWriter) {
    // rawequal demands the very same Lua value on each read of Instance, not just one that
    // compares equal.
    env_.DoString(R"(
        local writer = Host.GameLogToFile.Instance
        assert(rawequal(writer, Host.GameLogToFile.Instance))
        assert(writer.Enabled == true)
        writer.Enabled = false
        writer:Dispose()
    )");
    // The script's change shows on the C++ instance, so scripts work on the host's writer and not
    // on a copy.
    EXPECT_FALSE(GameLogToFile::Instance()->Enabled);
}

TEST_F(CoreBindingsTest, GameLogToFileInitializeErrorReachesTheScript) {
    // The process id in the name keeps test runs going on at the same time from sharing the path.
    const std::filesystem::path blocker = std::filesystem::temp_directory_path() /
                                          ("core-bindings-blocker-" + std::to_string(::getpid()));
    std::filesystem::remove_all(blocker);
    { std::ofstream(blocker) << "x"; }
    Orvel::ApplicationSettings settings;
    // The parent of this path is a regular file, so no folder can be created under it. That makes
    // Initialize fail without depending on permissions.
    settings.persistentDataPath = (blocker / "sub").string();
    Orvel::Application::Configure(settings);

    // pcall returns false and the error; the outer parentheses keep only the flag. The second call
    // goes through ErrorOf to get at the message.
    EXPECT_FALSE(
        Eval<bool>("return (pcall(function() Host.GameLogToFile.Instance:Initialize() end))"));
    const std::string message = ErrorOf("Host.GameLogToFile.Instance:Initialize()");
    EXPECT_NE(message.find("GameLogToFile.Initialize"), std::string::npos) << message;
    std::filesystem::remove_all(blocker);
}

TEST_F(CoreBindingsTest, BuildSwitchesAndPlatformAnswers) {
    EXPECT_TRUE(Eval<bool>("return Host.EnvConfig.IsRelease"));
    EXPECT_TRUE(Eval<bool>("return Host.EnvConfig.EnableProductionHotUpdate"));
    // The answers are functions, so each is looked up by name and called. Of the six only
    // IsAndroid is true.
    EXPECT_EQ(Eval<std::string>(R"(
        local U = Host.OrvelUtils
        local answers = {}
        for _, name in ipairs({"IsOrvelEditor", "IsAndroid", "IsIOS", "IsWindows",
                               "IsOrvelEditorWin", "IsOrvelEditorOSX"}) do
            answers[#answers + 1] = tostring(U[name]())
        end
        return table.concat(answers, ",")
    )"),
              "false,true,false,false,false,false");
}

TEST_F(CoreBindingsTest, ScriptDebuggerSwitchIsWritable) {
    EXPECT_FALSE(Eval<bool>("return Host.OrvelUtils.EnableScriptDebugger"));
    env_.DoString("Host.OrvelUtils.EnableScriptDebugger = true");
    EXPECT_TRUE(OrvelUtils::EnableScriptDebugger);
}

TEST_F(CoreBindingsTest, ScriptsReadTheApplicationsFoldersAndAskItToQuit) {
    Orvel::Application::Configure({.packagePath = "/pkg", .persistentDataPath = "/data"});
    EXPECT_EQ(Eval<std::string>("return Host.Orvel.Application.persistentDataPath"), "/data");
    EXPECT_EQ(Eval<std::string>("return Host.Orvel.Application.streamingAssetsPath"), "/pkg");
    ErrorOf("Host.Orvel.Application.persistentDataPath = '/elsewhere'");
    EXPECT_FALSE(Orvel::Application::isQuitRequested());
    // An exit code above 255 is refused with an error that names the range, and the refused call
    // leaves no quit request behind.
    EXPECT_NE(ErrorOf("Host.Orvel.Application.Quit(256)").find("0 to 255"), std::string::npos);
    EXPECT_FALSE(Orvel::Application::isQuitRequested());
    // Without an argument the exit code is 0. A later call replaces the code of a request already
    // made, here with 3.
    env_.DoString("Host.Orvel.Application.Quit()");
    EXPECT_TRUE(Orvel::Application::isQuitRequested());
    EXPECT_EQ(Orvel::Application::quitExitCode(), 0);
    env_.DoString("Host.Orvel.Application.Quit(3)");
    EXPECT_EQ(Orvel::Application::quitExitCode(), 3);
    // The request is the frame driver's to act on; a new engine forgets it.
    EXPECT_TRUE(Orvel::Application::isPlaying());
    Orvel::Engine::Reset();
    EXPECT_FALSE(Orvel::Application::isQuitRequested());
    // Empty settings replace the two folders configured above.
    Orvel::Application::Configure({});
}

}  // namespace
