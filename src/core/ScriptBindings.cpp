// What the scripts see of the core foundations, under Host: Common.Log,
// GameLogToFile, EnvConfig, OrvelUtils, Orvel.Application, HostSendMsgToLua,
// the engine objects they are handed (Orvel.Object, GameObject, Component,
// Transform and Camera) and, through core/tasks, the task classes.
#include "core/ScriptBindings.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/EngineObjectBinding.h"
#include "core/EnvConfig.h"
#include "core/GameLogToFile.h"
#include "core/HostSendMsgToLua.h"
#include "core/Log.h"
#include "core/LogArgument.h"
#include "core/OrvelUtils.h"
#include "core/tasks/ScriptBindings.h"
#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

using Log = Common::Log;

// Scripts pass a format's arguments one by one; this many are read, further
// ones are ignored as Lua ignores extra arguments.
constexpr std::size_t kMaxFormatArguments = 8;
using FormatArgument = std::optional<LogArgument>;

// Missing trailing arguments leave their placeholders as written; a nil in
// between is printed as null.
std::vector<std::string> FormatTexts(const std::array<FormatArgument, kMaxFormatArguments>& args) {
    std::size_t count = args.size();
    while (count > 0 && !args[count - 1]) --count;
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) texts.push_back(args[i] ? args[i]->text : "null");
    return texts;
}

template <class Write, std::size_t... I>
void WriteTexts(const Write& write, std::string_view format, const std::vector<std::string>& texts,
                std::index_sequence<I...>) {
    write(format, texts[I]...);
}

// Calls write(format, texts[0], ..., texts[n-1]) with the runtime count n.
template <std::size_t N = 0, class Write>
void WriteFormatted(const Write& write, std::string_view format,
                    const std::vector<std::string>& texts) {
    if constexpr (N < kMaxFormatArguments) {
        if (texts.size() != N) return WriteFormatted<N + 1>(write, format, texts);
    }
    WriteTexts(write, format, texts, std::make_index_sequence<N>{});
}

template <class Write>
auto FormatFunction(Write write) {
    return [write](std::string_view format, FormatArgument a0, FormatArgument a1, FormatArgument a2,
                   FormatArgument a3, FormatArgument a4, FormatArgument a5, FormatArgument a6,
                   FormatArgument a7) {
        const std::array<FormatArgument, kMaxFormatArguments> args{
            std::move(a0), std::move(a1), std::move(a2), std::move(a3),
            std::move(a4), std::move(a5), std::move(a6), std::move(a7)};
        WriteFormatted(write, format, FormatTexts(args));
    };
}

template <class Class>
void BindSwitch(Class& cls, const char* name, std::atomic<bool>& flag) {
    cls.staticProperty(
        name, [&flag] { return flag.load(); }, [&flag](bool on) { flag = on; });
}

void BindLog(Lua::Env& env) {
    // Declared so log calls can take an engine object as their context; the
    // engine's classes add their members and name it as their base.
    Lua::Class<Orvel::Object>(env, "Orvel.Object");

    Lua::Class<Log> log(env, "Common.Log");
    BindSwitch(log, "EnableLogTrace", Log::EnableLogTrace);
    BindSwitch(log, "EnableLogDebug", Log::EnableLogDebug);
    BindSwitch(log, "EnableLogInfo", Log::EnableLogInfo);
    BindSwitch(log, "EnableLogWarning", Log::EnableLogWarning);
    BindSwitch(log, "EnableLogError", Log::EnableLogError);
    BindSwitch(log, "EnableLogFatal", Log::EnableLogFatal);

    log.staticFunction("Trace", [](std::string_view text) { Log::Trace(text); })
        .staticFunction("Debug", [](const LogArgument& message) { Log::Debug(message.text); })
        .staticFunction("Debug", [](std::string_view text,
                                    Orvel::Object* context) { Log::Debug(text, context); })
        .staticFunction("Info", [](std::string_view text) { Log::Info(text); })
        .staticFunction(
            "Info", [](std::string_view text, Orvel::Object* context) { Log::Info(text, context); })
        .staticFunction("Warning", [](std::string_view text) { Log::Warning(text); })
        .staticFunction("Warning", [](std::string_view text,
                                      Orvel::Object* context) { Log::Warning(text, context); })
        .staticFunction("Error", [](const LogArgument& message) { Log::Error(message.text); })
        .staticFunction("Error", [](const LogArgument& message,
                                    Orvel::Object* context) { Log::Error(message.text, context); })
        .staticFunction("Fatal", [](std::string_view text) { Log::Fatal(text); });

    log.staticFunction("TraceFormat", FormatFunction([](std::string_view f, const auto&... a) {
                           Log::TraceFormat(f, a...);
                       }))
        .staticFunction("DebugFormat", FormatFunction([](std::string_view f, const auto&... a) {
                            Log::DebugFormat(f, a...);
                        }))
        .staticFunction("InfoFormat", FormatFunction([](std::string_view f, const auto&... a) {
                            Log::InfoFormat(f, a...);
                        }))
        .staticFunction("WarningFormat", FormatFunction([](std::string_view f, const auto&... a) {
                            Log::WarningFormat(f, a...);
                        }))
        .staticFunction("ErrorFormat", FormatFunction([](std::string_view f, const auto&... a) {
                            Log::ErrorFormat(f, a...);
                        }))
        .staticFunction("FatalFormat", FormatFunction([](std::string_view f, const auto&... a) {
                            Log::FatalFormat(f, a...);
                        }));
}

void BindGameLogToFile(Lua::Env& env) {
    Lua::Class<GameLogToFile>(env, "GameLogToFile")
        .staticProperty("Instance", [] { return GameLogToFile::Instance(); })
        .method("Initialize", &GameLogToFile::Initialize)
        .method("Dispose", &GameLogToFile::Dispose)
        .property(
            "Enabled", [](const GameLogToFile& writer) { return writer.Enabled.load(); },
            [](GameLogToFile& writer, bool on) { writer.Enabled = on; });
}

void BindSwitches(Lua::Env& env) {
    Lua::Class<EnvConfig>(env, "EnvConfig")
        .staticProperty("IsRelease", [] { return EnvConfig::IsRelease; })
        .staticProperty("EnableProductionHotUpdate",
                        [] { return EnvConfig::EnableProductionHotUpdate; });

    Lua::Class<OrvelUtils>(env, "OrvelUtils")
        .staticFunction("IsOrvelEditor", &OrvelUtils::IsOrvelEditor)
        .staticFunction("IsAndroid", &OrvelUtils::IsAndroid)
        .staticFunction("IsIOS", &OrvelUtils::IsIOS)
        .staticFunction("IsWindows", &OrvelUtils::IsWindows)
        .staticFunction("IsOrvelEditorWin", &OrvelUtils::IsOrvelEditorWin)
        .staticFunction("IsOrvelEditorOSX", &OrvelUtils::IsOrvelEditorOSX)
        .staticProperty("EnableScriptDebugger", &OrvelUtils::EnableScriptDebugger);

    // The game's own way out (a quit button, the end of the demo): the frame
    // driver quits once the current frame is over.
    Lua::Class<Orvel::Application>(env, "Orvel.Application")
        .staticFunction("Quit",
                        [](std::optional<int32_t> exitCode) {
                            Orvel::Application::Quit(exitCode.value_or(0));
                        })
        .staticFunction("isDebugBuild", &Orvel::Application::isDebugBuild)
        .staticProperty("persistentDataPath", [] { return Orvel::Application::persistentDataPath(); })
        .staticProperty("streamingAssetsPath",
                        [] { return Orvel::Application::streamingAssetsPath(); });
}

}  // namespace

void RegisterCoreBindings(Lua::Env& env) {
    BindLog(env);
    RegisterEngineObjectBindings(env);
    BindGameLogToFile(env);
    BindSwitches(env);
    RegisterTaskBindings(env);
    RegisterMessageBindings(env);
}

void RegisterMessageBindings(Lua::Env& env) {
    Lua::Class<HostSendMsgToLua>(env, "HostSendMsgToLua")
        .staticProperty("Instance", [] { return Singleton<HostSendMsgToLua>::Instance(); })
        .method("sendMsg", &HostSendMsgToLua::sendMsg)
        .method("SendMsgWithLuaTable",
                [](const HostSendMsgToLua& bus, int32_t id, std::optional<Lua::Table> table) {
                    bus.SendMsgWithLuaTable(id, table);
                });
}

namespace {

void BindObject(Lua::Env& env) {
    Lua::Class<Orvel::Object>(env, "Orvel.Object")
        .property(
            "name", [](const Orvel::Object& object) { return object.GetName(); },
            [](Orvel::Object& object, std::string name) { object.SetName(std::move(name)); });
}

void BindGameObject(Lua::Env& env) {
    Lua::Class<Orvel::GameObject>(env, "Orvel.GameObject")
        .base<Orvel::Object>()
        .property("transform", [](const Orvel::GameObject& object) { return object.transform(); });
}

void BindTransform(Lua::Env& env) {
    Lua::Class<Orvel::Component>(env, "Orvel.Component").base<Orvel::Object>();
    Lua::Class<Orvel::Transform>(env, "Orvel.Transform")
        .base<Orvel::Component>()
        .property("parent", [](const Orvel::Transform& t) { return t.parent(); })
        .property("childCount", [](const Orvel::Transform& t) { return t.childCount(); })
        // A bad index is a script error naming it.
        .method("GetChild",
                [](const Orvel::Transform& t, int32_t index) { return t.GetChild(index); });
}

// Scripts hold cameras and hand them on (the world map's main camera); the
// conversions join later.
void BindCamera(Lua::Env& env) {
    Lua::Class<Orvel::Camera>(env, "Orvel.Camera").base<Orvel::Component>();
}

}  // namespace

void RegisterEngineObjectBindings(Lua::Env& env) {
    BindObject(env);
    BindGameObject(env);
    BindTransform(env);
    BindCamera(env);
}
