#pragma once
// The platform SDK's remote push module: the notification permission, pushes
// received, the authorization state, the per-type push switches and the
// system's notification settings. Answers come later on the fixed keys of
// NativeCBKey::Push (and the permission key 504). Main thread only.
//
// The switch read and the switch set share one failure key: a failure answer
// runs every failure record still waiting, whichever request left it.
//
// Operations that take a callback also take the life of what the callback
// reaches into (the script environment, for a script function).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"
#include "sdk/modules/PushSwitchRespError.h"

namespace Zendri::SDK {

enum class ZendriPushAuthorizationStatus : int32_t {
    NotDetermined = 0,
    Authorized = 1,
    RestrictedOpenSetting = 2,
    RestrictedUnableOpenSetting = 3,
};

class ZendriPush {
public:
    using GrantedCallback = std::function<void(bool granted)>;
    // data is nothing when the answer carried no table there.
    using MessageCallback = std::function<void(std::string action, std::optional<ParamTable> data)>;
    // The switch list as the platform side sent it; nothing when "list" is not
    // a list.
    using SwitchListCallback = std::function<void(std::optional<ParamList> list)>;
    using SwitchSetCallback = std::function<void()>;
    using SwitchFailCallback = std::function<void(PushSwitchRespError error)>;

    // Listeners stay for the process; without a callback nothing is
    // registered, the request still goes.
    static void registerForPushNotifications(GrantedCallback callback, ScriptLife life = {});
    static void registerDidReceiveMessageListener(MessageCallback callback, ScriptLife life = {});
    // NotDetermined after an error line when the result is not a 16-bit
    // number.
    static ZendriPushAuthorizationStatus pushAuthorizationState();
    // Once-only records: success on its own key, failure on the shared one.
    static void getPushSwitch(SwitchListCallback successCB, SwitchFailCallback failCB,
                              ScriptLife life = {});
    static void setPushSwitch(const std::string& type, bool status, SwitchSetCallback successCB,
                              SwitchFailCallback failCB, ScriptLife life = {});
    static void openPushNotificationsSettings();
};

}  // namespace Zendri::SDK
