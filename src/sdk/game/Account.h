#pragma once
// The game's account listener, a component on a scene object kept across
// scene loads: at creation it registers itself with the account module, and
// turns account events into messages to the scripts: 7 (login result), 8
// (reload) and 32 (unread customer-service replies). A scene file carries it
// as "Zendri.SDK.Game.Account" (RegisterAccountComponent).
//
// What it registers ends with it: once it is destroyed (a restart), its
// account and unread records are dropped unrun, and the account made next
// registers afresh. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Behaviour.h"
#include "sdk/modules/IAccountCallback.h"

namespace Zendri::SDK::Game {

class Account : public Orvel::Behaviour, public IAccountCallback {
public:
    static constexpr const char* TypeName = "Zendri.SDK.Game.Account";

    Account();

    // The last successful login's; "-1" and empty until one.
    static inline std::string kUserId = "-1";
    static inline std::string kdeviceId;
    // "是否绑定GC:" and True or False, written at each login.
    std::string isGCBind;
    std::string isFBBind;

    // The help centre's unread count, asked once, to message 32.
    static void GetFaqUnreadMessage();

    void Awake() override;

    void OnAccountCallbackLogin(const std::string& userId, const std::string& deviceId,
                                const std::string& authId) override;
    void OnAccountCallbackReload() override;
    void OnAccountCallbackBind(int32_t platform) override;
    void OnAccountCallbackUpdatePassword(const std::string& userId, const std::string& deviceId,
                                         const std::string& authId) override;
    void OnAccountCallbackLoginFail(const std::string& errorCode,
                                    const std::string& errorMsg) override;
    void OnHikitsugiLoginFailed(int32_t errorCode, const std::string& errorMsg) override;
    void OnAccountCallbackLoginCanceled() override;
    void OnAccountCallbackExitGame() override;

private:
    // The account module holds listeners by share; the engine owns this
    // component, so the share owns nothing and the component's own life
    // (registered with it) decides.
    std::shared_ptr<IAccountCallback> self_;
};

}  // namespace Zendri::SDK::Game

// Makes the account component known to scene files.
void RegisterAccountComponent();
