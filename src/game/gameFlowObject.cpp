#include "game/gameFlowObject.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "config/NativeConfigIntf.h"
#include "config/NativeConfigLuaReg.h"
#include "core/HostSendMsgToLua.h"
#include "core/Log.h"
#include "core/LuaNative.h"
#include "core/ScriptBindings.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "core/tasks/TimerMgr.h"
#include "core/toolbox/ScriptBindings.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "files/FileSystem.h"
#include "files/FileUtils.h"
#include "files/ScriptBindings.h"
#include "game/ConsoleActionsOnDev.h"
#include "game/HostCallLuaGlobal.h"
#include "game/LuaLoader.h"
#include "game/MainScene.h"
#include "game/ScriptBindings.h"
#include "game/lateUpdateDriver.h"
#include "graphics/ScriptBindings.h"
#include "native/FrameProfiler.h"
#include "native/LuaEnv.h"
#include "native/NativeLibrary.h"
#include "sdk/ScriptBindings.h"
#include "sdk/core/Utils.h"
#include "ui/ScriptBindings.h"
#include "worldmap/ScriptBindings.h"

namespace {

// How long the scripts get between two questions whether their game flow
// still runs.
constexpr float kPollSeconds = 0.01f;
// At most one housekeeping tick per this much game time.
constexpr float kHousekeepingSeconds = 1.0f;

struct Preload {
    const char* name;
    lua_CFunction opener;
};

// The built-in modules, in the order the environment registers them.
constexpr Preload kBuiltinModules[] = {
    {"crypt", &Native::luaopen_crypt},
    {"cjson", &Native::luaopen_cjson},
    {"sproto.core", &Native::luaopen_sproto_core},
    {"lpeg", &Native::luaopen_lpeg},
    {"xxtea", &Native::luaopen_xxtea},
    {"luaconfig", &NativeConfigLuaReg::LuaOpen_Config},
    {"sharearray", &LuaNative::LoadLuaShareArray},
    {"tableaccess", &LuaNative::LoadLuaTableAccess},
};

bool Usable(const std::shared_ptr<Lua::Env>& env) {
    return env && !env->IsDisposed();
}

bool AskGameFlowRunning(const Lua::Function& isRunning) {
    const Lua::Value answer = isRunning.Call<Lua::Value>();
    if (answer.Type() != LUA_TBOOLEAN)
        throw std::runtime_error(std::string("isGameFlowRunning must answer a boolean, not ") +
                                 (answer.IsNil() ? "nothing" : answer.TypeName()));
    return answer.As<bool>();
}

// Lets the scripts finish what their game flow is doing: asks them, waits,
// and asks again while they answer true. Throws when the answer is not a
// boolean; scripts without isGameFlowRunning are not waited for.
Orvel::Routine WhileGameFlowRunning(std::shared_ptr<Lua::Env> env) {
    const auto isRunning = env->GetGlobal<std::optional<Lua::Function>>("isGameFlowRunning");
    if (!isRunning) co_return;
    bool running = false;
    do {
        running = AskGameFlowRunning(*isRunning);
        co_await Orvel::WaitSeconds{kPollSeconds};
    } while (running);
}

// The end of a teardown. It runs on the engine, not on the component: the
// component is gone by the time the scripts have stopped.
Orvel::Routine DisposeWhenStopped(std::shared_ptr<Lua::Env> env,
                                  std::shared_ptr<LuaLoader> loader) {
    if (Usable(env)) {
        co_await WhileGameFlowRunning(env);
        // Script functions the host still holds keep their closures alive:
        // the report names them before the state goes.
        env->SetReportSink([](const std::string& line) { Common::Log::Debug(line); });
        env->DoString("require('host.util').print_func_ref_by_host()", "chunk");
        loader.reset();
        env->Dispose();
        env.reset();
    }
    Common::Log::Debug("gameflow OnDestroy End");
}

void RegisterHostClasses(Lua::Env& env) {
    env.Register(RegisterCoreBindings)
        .Register(RegisterFilesBindings)
        .Register(RegisterSdkBindings)
        .Register(RegisterGraphicsBindings)
        .Register(RegisterWorldMapBindings)
        .Register(RegisterUiBindings)
        .Register(RegisterToolboxBindings)
        .Register(RegisterGameBindings);
}

}  // namespace

gameFlowObject::gameFlowObject() : m_LuaLoader(std::make_shared<LuaLoader>()) {}

gameFlowObject::~gameFlowObject() = default;

std::optional<std::span<const uint8_t>> gameFlowObject::CustomLoader(std::string& filepath,
                                                                     int32_t& length) {
    length = 0;
    if (!m_LuaLoader) return std::nullopt;
    return m_LuaLoader->Load(m_UseLuac, filepath, length);
}

void gameFlowObject::UseEnv(std::shared_ptr<Lua::Env> env) {
    if (HostState::CurrentEnv == luaEnv.get()) HostState::CurrentEnv = nullptr;
    luaEnv = std::move(env);
    if (Instance == this) HostState::CurrentEnv = luaEnv.get();
}

void gameFlowObject::Awake() {
    Orvel::SceneManager::DontDestroyOnLoad(gameObject());
    // One component owns the environment: the older one tears down first.
    if (Instance) Orvel::Object::DestroyImmediate(Instance->gameObject());
    // Added to the older one's own object, this one went down with it.
    if (IsDying()) return;
    Instance = this;
    gameObject()->AddComponent<lateUpdateDriver>()->m_gameFlow = this;
}

void gameFlowObject::Start() {
    Utils::ReportEvent("10113030");
    Utils::ReportEvent("10113031");
    UseEnv(std::make_shared<Lua::Env>());
    RegisterHostClasses(*luaEnv);
    nativeState = LuaNative::InitNativeState(luaEnv->L());
    Logic::NativeConfigIntf::RuntimeConfig()->Init(nativeState);
    LuaNative::InitHostDelegate(&LuaNative::LogMessageFromNative);
    Utils::ReportEvent("10113032");

    Framework::FileUtils::Initialize();
    if (!Singleton<Framework::FileSystem>::Instance()->Initialize()) return;
    Utils::ReportEvent("10113033");

    // The environment may outlive this component (teardown disposes it
    // frames later), so its loader holds the loader, not the component.
    luaEnv->AddLoader([loader = std::weak_ptr<LuaLoader>(m_LuaLoader)](
                          std::string& filepath) -> Lua::LoaderResult {
        const auto owner = loader.lock();
        int32_t length = 0;
        const auto bytes = owner ? owner->Load(m_UseLuac, filepath, length) : std::nullopt;
        if (!bytes) return std::nullopt;
        return bytes->first(static_cast<std::size_t>(length));
    });
    for (const Preload& module : kBuiltinModules) luaEnv->AddPreload(module.name, module.opener);
    Native::RegisterProfilerFunctions(luaEnv->L());
    Utils::ReportEvent("10113034");

    luaEnv->DoString("require 'main'", "chunk");
    Utils::ReportEvent("10113035");

    LuaGlobal = std::make_shared<HostCallLuaGlobal>(luaEnv);
    LuaGlobal->Init();
    lowMemoryListener_ = Orvel::Application::lowMemory().Add([this] { OnLowMemory(); });
    if (Orvel::Application::isDebugBuild())
        Singleton<Logic::ConsoleActionsOnDev>::Instance()->RegisterActions();
    Utils::ReportEvent("10113039");
}

void gameFlowObject::Update() {
    if (_IsPurged) return;
    if (LuaGlobal) LuaGlobal->Update();
    Singleton<TimerMgr>::Instance()->Update();
    if (m_LuaLoader) m_LuaLoader->ReturnLuaLoaderBuffer();
    const float now = Orvel::Time::time();
    if (now - lastGCTime > kHousekeepingSeconds) {
        if (Usable(luaEnv)) luaEnv->Tick();
        lastGCTime = now;
    }
}

void gameFlowObject::LateUpdate() {
    // Still called while a restart waits for the boot scene.
    if (LuaGlobal) LuaGlobal->LateUpdate();
}

void gameFlowObject::OnApplicationPause(bool paused) {
    if (!Usable(luaEnv)) return;
    const Lua::Table message = luaEnv->NewTable();
    message.Set("pause", paused);
    HostSendMsgToLua::Instance()->SendMsgWithLuaTable(10, message);
}

void gameFlowObject::OnLowMemory() {
    HostSendMsgToLua::Instance()->sendMsg(27);
}

void gameFlowObject::OnEscKeyDown(const std::string& /*ignored*/) {
    if (_IsPurged || !Usable(luaEnv)) return;
    HostSendMsgToLua::Instance()->sendMsg(29);
}

void gameFlowObject::RunQuitScript() {
    if (Usable(luaEnv)) luaEnv->DoString("require 'quit'", "chunk");
}

void gameFlowObject::QuitWhenCompile() {
    RunQuitScript();
}

void gameFlowObject::OnApplicationQuit() {
    Common::Log::Debug("OnApplicationQuit");
    // A failing quit script must not keep the process from being marked as
    // quitting, nor the native library from hearing of it.
    try {
        RunQuitScript();
    } catch (const std::exception& e) {
        Common::Log::Error(std::string("quit script failed: ") + e.what());
    }
    AppIsQuit = true;
    LuaNative::OnApplicationQuit(nativeState);
}

void gameFlowObject::GotoUpdateScene() {
    // A second load of the boot scene would boot over the first one's boot.
    if (restartPending_ || _IsPurged) {
        if (!std::exchange(repeatedRestartLogged_, true))
            Common::Log::Warning(
                "GotoUpdateScene: a restart is already pending; this call is the same restart");
        return;
    }
    restartPending_ = true;
    repeatedRestartLogged_ = false;
    StartRoutine(Restart(luaEnv));
}

Orvel::Routine gameFlowObject::Restart(std::shared_ptr<Lua::Env> env) {
    try {
        if (Usable(env)) co_await WhileGameFlowRunning(env);
    } catch (...) {
        // The restart ended before the boot scene: the scripts may ask again.
        restartPending_ = false;
        throw;
    }
    _IsPurged = true;
    co_await Orvel::SceneManager::LoadSceneAsync(MainScene::kBootScene);
}

void gameFlowObject::OnDestroy() {
    Common::Log::Debug("gameflow OnDestroy");
    Orvel::Application::lowMemory().Remove(lowMemoryListener_);
    if (Usable(luaEnv)) Native::stopScriptProfilerMonitor(luaEnv->L());
    if (Instance == this) Instance = nullptr;
    if (HostState::CurrentEnv == luaEnv.get()) HostState::CurrentEnv = nullptr;
    nativeState = 0;
    if (LuaGlobal) LuaGlobal->Purge();
    SingletonPool::PurgeAllInstances();
    LuaGlobal.reset();
    _IsPurged = true;
    Orvel::Engine::StartRoutine(DisposeWhenStopped(std::move(luaEnv), std::move(m_LuaLoader)));
}
