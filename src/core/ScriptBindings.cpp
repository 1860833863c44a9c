// What the scripts see of the core foundations, under Host: Common.Log,
// GameLogToFile, EnvConfig, OrvelUtils, Orvel.Application, HostSendMsgToLua,
// the engine objects they are handed (Orvel.Object, GameObject, Component,
// Transform, Camera and Sprite), physics ray casts, layer masks and sliders
// (core/PhysicsBinding.h, core/SliderBinding.h), the curves they make
// (Orvel.AnimationCurve) and, through core/tasks, the task classes.
#include "core/ScriptBindings.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/EngineObjectBinding.h"
#include "core/EngineValueBinding.h"
#include "core/EnvConfig.h"
#include "core/EventBinding.h"
#include "core/GameLogToFile.h"
#include "core/HostSendMsgToLua.h"
#include "core/Log.h"
#include "core/LogArgument.h"
#include "core/NotNaN.h"
#include "core/OrvelEngineObjectExtension.h"
#include "core/OrvelUtils.h"
#include "core/PhysicsBinding.h"
#include "core/SliderBinding.h"
#include "core/tasks/ScriptBindings.h"
#include "engine/AnimationCurve.h"
#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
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
        .staticFunction(
            "Quit",
            [](std::optional<int32_t> exitCode) { Orvel::Application::Quit(exitCode.value_or(0)); })
        .staticFunction("isDebugBuild", &Orvel::Application::isDebugBuild)
        .staticProperty("persistentDataPath",
                        [] { return Orvel::Application::persistentDataPath(); })
        .staticProperty("streamingAssetsPath",
                        [] { return Orvel::Application::streamingAssetsPath(); });
}

}  // namespace

void RegisterCoreBindings(Lua::Env& env) {
    BindLog(env);
    RegisterEngineObjectBindings(env);
    RegisterEventBindings(env);
    RegisterPhysicsBindings(env);
    RegisterSliderBindings(env);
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

using Orvel::Quaternion;
using Orvel::Vector3;

// obj:IsNull() on every engine object. A method proper would refuse a
// destroyed self, so the function takes its object as a plain argument and
// sits in the class's methods, where every derived class finds it.
void BindIsNull(Lua::Env& env) {
    Lua::detail::EnvCore& core = env.Core();
    Lua::detail::ClassInfo* info = core.FindClass(Lua::detail::KeyOf<Orvel::Object>());
    lua_State* L = core.State();
    Lua::detail::StackRestore restore(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->methodsRef);
    Lua::detail::BindCallable(L, lua_gettop(L), "IsNull", info->name + ".IsNull",
                              Lua::detail::MakeStatic([](Lua::Missable<Orvel::Object> object) {
                                  return object.object == nullptr;
                              }));
}

void BindObject(Lua::Env& env) {
    Lua::Class<Orvel::Object>(env, "Orvel.Object")
        .property(
            "name", [](const Orvel::Object& object) { return object.GetName(); },
            [](Orvel::Object& object, std::string name) { object.SetName(std::move(name)); })
        .method("GetInstanceID", &Orvel::Object::GetInstanceID);
    BindIsNull(env);
}

Lua::EngineObject GetComponentOf(const Orvel::GameObject& object, const Lua::ComponentType& type) {
    if (!type.type)
        throw std::invalid_argument(type.name.empty()
                                        ? "the table is no bound component class"
                                        : "unknown component type '" + type.name + "'");
    for (Orvel::Component* component : object.components())
        if (!Orvel::IsNull(component) && type.type->isA(component)) return {component};
    return {};
}

void BindGameObject(Lua::Env& env) {
    using G = Orvel::GameObject;
    Lua::Class<G>(env, "Orvel.GameObject")
        .base<Orvel::Object>()
        .property("transform", [](const G& object) { return object.transform(); })
        .property("activeSelf", [](const G& object) { return object.activeSelf(); })
        .property("activeInHierarchy", [](const G& object) { return object.activeInHierarchy(); })
        .method("SetActive", &G::SetActive)
        // A layer outside 0..31 is a script error naming it.
        .property("layer", &G::layer, &G::SetLayer)
        .property(
            "tag", [](const G& object) { return object.tag(); },
            [](G& object, std::string tag) { object.SetTag(std::move(tag)); })
        .method("CompareTag",
                [](const G& object, std::string tag) { return object.CompareTag(tag); })
        .method("GetComponent", &GetComponentOf);
}

void BindComponent(Lua::Env& env) {
    using C = Orvel::Component;
    Lua::Class<C>(env, "Orvel.Component")
        .base<Orvel::Object>()
        .property("gameObject", [](const C& c) { return c.gameObject(); })
        .property("transform", [](const C& c) { return c.transform(); })
        .method("GetComponent", [](const C& c, const Lua::ComponentType& type) {
            return GetComponentOf(*c.gameObject(), type);
        });
}

void BindTransformHierarchy(Lua::Class<Orvel::Transform>& cls) {
    using T = Orvel::Transform;
    cls.property(
           "parent", [](const T& t) { return t.parent(); },
           [](T& t, std::optional<T*> parent) { t.SetParent(parent.value_or(nullptr)); })
        .method("SetParent",
                [](T& t, std::optional<T*> parent, std::optional<bool> worldPositionStays) {
                    t.SetParent(parent.value_or(nullptr), worldPositionStays.value_or(true));
                })
        .property("childCount", [](const T& t) { return t.childCount(); })
        .property("root", [](const T& t) { return t.root(); })
        // A bad index is a script error naming it.
        .method("GetChild", [](const T& t, int32_t index) { return t.GetChild(index); })
        .method("Find", [](const T& t, std::string path) { return t.Find(path); })
        .method("IsChildOf", [](const T& t, const T& ancestor) { return t.IsChildOf(&ancestor); })
        .method("GetSiblingIndex", &T::GetSiblingIndex);
}

void BindTransformPlacement(Lua::Class<Orvel::Transform>& cls) {
    using T = Orvel::Transform;
    cls.property(
           "position", [](const T& t) { return t.position(); },
           [](T& t, Vector3 p) { t.SetPosition(NotNaN(p, "position")); })
        .property(
            "localPosition", [](const T& t) { return t.localPosition(); },
            [](T& t, Vector3 p) { t.SetLocalPosition(NotNaN(p, "localPosition")); })
        .property(
            "rotation", [](const T& t) { return t.rotation(); },
            [](T& t, Quaternion q) { t.SetRotation(NotNaN(q, "rotation")); })
        .property(
            "localRotation", [](const T& t) { return t.localRotation(); },
            [](T& t, Quaternion q) { t.SetLocalRotation(NotNaN(q, "localRotation")); })
        .property(
            "eulerAngles", [](const T& t) { return t.rotation().eulerAngles(); },
            [](T& t, Vector3 e) { t.SetRotation(Quaternion::Euler(NotNaN(e, "eulerAngles"))); })
        .property(
            "localEulerAngles", [](const T& t) { return t.localEulerAngles(); },
            [](T& t, Vector3 e) { t.SetLocalEulerAngles(NotNaN(e, "localEulerAngles")); })
        .property(
            "localScale", [](const T& t) { return t.localScale(); },
            [](T& t, Vector3 s) { t.SetLocalScale(NotNaN(s, "localScale")); })
        .property("lossyScale", [](const T& t) { return t.lossyScale(); })
        .method("TransformPoint",
                [](const T& t, Vector3 p) { return t.TransformPoint(NotNaN(p, "point")); })
        .method("InverseTransformPoint",
                [](const T& t, Vector3 p) { return t.InverseTransformPoint(NotNaN(p, "point")); })
        .method("TransformDirection",
                [](const T& t, Vector3 d) { return t.TransformDirection(NotNaN(d, "direction")); })
        .method("InverseTransformDirection", [](const T& t, Vector3 d) {
            return t.InverseTransformDirection(NotNaN(d, "direction"));
        });
}

void BindTransform(Lua::Env& env) {
    Lua::Class<Orvel::Transform> cls(env, "Orvel.Transform");
    cls.base<Orvel::Component>();
    BindTransformHierarchy(cls);
    BindTransformPlacement(cls);
}

// A conversion takes its point as a table {x, y, z} or as three numbers.
template <class Convert>
void BindConversion(Lua::Class<Orvel::Camera>& cls, const char* name, Convert convert) {
    cls.method(name, [convert](const Orvel::Camera& camera,
                               Vector3 p) { return convert(camera, NotNaN(p, "point")); })
        .method(name, [convert](const Orvel::Camera& camera, float x, float y, float z) {
            return convert(camera, NotNaN(Vector3{x, y, z}, "point"));
        });
}

void BindCamera(Lua::Env& env) {
    using Ext = OrvelEngineObjectExtension;
    Lua::Class<Orvel::Camera> cls(env, "Orvel.Camera");
    cls.base<Orvel::Component>()
        .staticProperty("main", [] { return Orvel::Camera::main(); })
        .property("enabled", &Orvel::Camera::enabled, &Orvel::Camera::SetEnabled);
    BindConversion(cls, "WorldToScreenPointExt", &Ext::WorldToScreenPointExt);
    BindConversion(cls, "ScreenToWorldPointExt", &Ext::ScreenToWorldPointExt);
    BindConversion(cls, "ScreenPointToRayExt", &Ext::ScreenPointToRayExt);
}

// Keys with a NaN field are refused by the curve itself.
void BindAnimationCurve(Lua::Env& env) {
    using A = Orvel::AnimationCurve;
    Lua::Class<A>(env, "Orvel.AnimationCurve")
        .ctor<>()
        .ctor<std::vector<Orvel::Keyframe>>()
        .method("Evaluate",
                [](const A& curve, float time) { return curve.Evaluate(NotNaN(time, "time")); })
        .method("AddKey",
                [](A& curve, float time, float value) { return curve.AddKey(time, value); })
        .method("AddKey", [](A& curve, const Orvel::Keyframe& key) { return curve.AddKey(key); })
        .property(
            "keys", [](const A& curve) { return curve.keys(); },
            [](A& curve, std::vector<Orvel::Keyframe> keys) { curve.SetKeys(std::move(keys)); })
        .property("length", &A::length);
}

// Sprites reach scripts from asset loads and go to the widgets that show them.
void BindSprite(Lua::Env& env) {
    Lua::RegisterEngineClass<Orvel::Sprite>();
    Lua::Class<Orvel::Sprite>(env, "Orvel.Sprite").base<Orvel::Object>();
}

}  // namespace

void DeclareEngineBaseClasses(Lua::Env& env) {
    Lua::Class<Orvel::Object>(env, "Orvel.Object");
    Lua::Class<Orvel::Component>(env, "Orvel.Component").base<Orvel::Object>();
}

void RegisterEngineObjectBindings(Lua::Env& env) {
    BindObject(env);
    BindGameObject(env);
    BindComponent(env);
    BindTransform(env);
    BindCamera(env);
    BindAnimationCurve(env);
    BindSprite(env);
}
