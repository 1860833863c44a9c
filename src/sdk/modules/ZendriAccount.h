#pragma once
// The platform SDK's account module: login, the account views, bind status and
// user information, the safe password, Google Play achievements, and the
// listener of account events (answer key 200). Main thread only.
//
// The account listener is held weakly: once it is gone it counts as none, and
// the key-200 record it came with is dropped unrun. Operations that take a
// callback also take the life of what the callback reaches into.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"
#include "sdk/modules/IAccountCallback.h"

namespace Zendri::SDK {

enum class ZendriAccountAction : int32_t {
    Login = 0,
    Bind = 1,
    Reload = 2,
    UpdatePassword = 3,
    LoginFail = 4,
    HikitsugiLoginFailed = 5,
    LoginCancel = 6,
    ExitGame = 7,
};

enum class ZendriAccountPlatform : int32_t {
    Email = 0,
    Mobile = 1,
    Facebook = 2,
    WeChat = 3,
    QQ = 4,
    Twitter = 5,
    Hikitsugi = 6,
    Google = 10,
    HuaWei = 11,
    GameCenter = 20,
    Apple = 21,
};

enum class ZendriHikitsugiOpenScenes : int32_t {
    Login = 1,
    TokenInvalid = 2,
    GameHome = 3,
};

class ZendriAccount {
public:
    // data is nothing when the answer's "data" is not an object.
    using SafePasswordCallback =
        std::function<void(bool isSuccess, std::optional<ParamTable> data)>;
    using GoogleBindCallback = std::function<void(bool isSuccess, std::string userInfo)>;
    using GoogleLoginCallback = std::function<void(bool isSuccess)>;

    static void login();
    // "vrk_login" with an empty parameter table.
    static void loginWithParam();
    static void showUserCenter();
    static void showBindAccountView();
    static void showSwitchAccountView();
    static void showStartNewGameView();
    static void showAccountDeletedHintDialog();
    static void ShowSafePasswordSettingView();
    static void ShowForgotPasswordView();
    static void showHikitsugiManageView(ZendriHikitsugiOpenScenes openScenes);
    static bool getAccountBindStatus(ZendriAccountPlatform platform);
    static bool isAccountBind();
    // A "result" text is read as JSON (an object, or nothing); without a text
    // "result" the whole reply, "code" included.
    static std::optional<ParamTable> GetUserInfo();
    static std::optional<ParamTable> GetUserBindPlatformInfo(ZendriAccountPlatform platform);
    // Once: requests still unanswered share the next answer.
    static void GetSafePasswordStatus(SafePasswordCallback callback, ScriptLife life = {});
    static void CheckSafePassword(const std::string& password, SafePasswordCallback callback,
                                  ScriptLife life = {});

    // The listener replaces the stored one, and one more key-200 record is
    // added: every record dispatches to the stored listener, so after A then
    // B each event reaches B twice (while A lives). With a life the record
    // keeps the listener for that life (a script listener lives as long as
    // its environment); without one the caller keeps it, and the listener
    // and its record end with its last share. An empty listener changes
    // nothing.
    static void registerAccountListener(std::shared_ptr<IAccountCallback> listener,
                                        ScriptLife life = {});
    // The stored listener; nothing before a registration or once it is gone.
    static std::shared_ptr<IAccountCallback> CurrentListener();

    // Host only. Each call adds one more listener.
    static void registerGoogleBindListener(GoogleBindCallback callback, ScriptLife life = {});
    static void registerGoogleLoginListener(GoogleLoginCallback callback, ScriptLife life = {});
    static void unlockGoogleAchievement(const std::string& achievementId);
    static void incrementGoogleAchievement(const std::string& achievementId, int32_t step);
    static bool isGoogleAchievementUnlockable();
    static void viewGoogleAchievementInfo();
    static void showGoogleVideoOverlay();

    // One account event to the stored listener; missing data reads as empty.
    static void AccountBusinessDelegate(ZendriAccountAction action,
                                        const std::optional<ParamTable>& data);

private:
    struct ListenerHandle {
        std::weak_ptr<IAccountCallback> listener;
        ScriptLife life;
    };
    static inline ListenerHandle _callback;
};

}  // namespace Zendri::SDK
