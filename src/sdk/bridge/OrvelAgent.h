#pragma once
// The session transport. Every request gets the next 64-bit session number;
// its callback is stored under it before the request is sent, and later
// answers name the session. The answer's "registerType" decides whether the
// session stays (Listener) or is forgotten (AsyncCallback).
//
//     auto reply = OrvelAgent::Instance().Orvel2SDK("ZendriChat", "vrk_getGroups", args,
//         [](const ParamTable* answer) { ... }, RegisterType::AsyncCallback);
//
// Main thread only, except the session counter, which is locked.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/Object.h"
#include "platform/SdkBridge.h"
#include "sdk/bridge/LazySingleton.h"
#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/SDK2OrvelManager.h"
#include "sdk/bridge/ScriptLife.h"

namespace Zendri::SDK {

enum class RegisterType : int32_t { AsyncCallback = 0, Listener = 1 };

class OrvelAgent : public LazySingleton<OrvelAgent> {
public:
    // Called with the answer's "args" (nothing when the answer has none).
    using Callback = std::function<void(const ParamTable* args)>;

    // Makes the receiver object "SDK2OrvelManager" (kept across scene loads);
    // the first use must be on the main thread.
    OrvelAgent();
    ~OrvelAgent();

    // One request. An empty class or method name sends nothing and returns an
    // empty table. The reply gets "session" as decimal text; a reply that is
    // missing, not an object, or already holds "session" raises
    // std::runtime_error (the callback stays registered).
    ParamTable Orvel2SDK(std::string_view className, std::string_view methodName, ParamTable args,
                         Callback action, RegisterType registerType, ScriptLife life = {});
    // The platform bridge's "Orvel2SDK".
    static std::string Orvel2SDK(const std::string& args);
    // Sends one complete envelope text and reads the reply.
    static ParamTable CallNative(const std::string& args);

    // The next session number (the first is 0).
    int64_t Session();
    // Stores a non-empty callback under the session, replacing an earlier one.
    void Register(int64_t sessionId, Callback callback, ScriptLife life = {});
    bool IsRegistered(int64_t sessionId) const { return registerMap.contains(sessionId); }

    // Dispatches one answer table.
    void HandleNativeCallback(const ParamTable& args);
    static void Android2Orvel(const ParamTable& args);

    SDK2OrvelManager* GetCallbackManager() const { return _mCallbackManager.Get(); }

    struct Registration {
        Callback callback;
        ScriptLife life;
    };

    Orvel::Ref<SDK2OrvelManager> _mCallbackManager;
    int64_t _mSession = 0;
    std::mutex _mSessionLock;
    std::unordered_map<int64_t, Registration> registerMap;

    static inline std::shared_ptr<Platform::SdkBridge> _mMainActivity;
};

}  // namespace Zendri::SDK
