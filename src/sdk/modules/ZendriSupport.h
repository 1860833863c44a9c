#pragma once
// The platform SDK's support module: questionnaires, the event-notice view and
// its unread count, the actions the SDK's support pages ask of the game, web
// pages and the external browser, network reachability, the device id and a
// general request to the support service. Requests name no callback key; the
// SDK answers on the fixed keys of NativeCBKey::Support. Main thread only.
//
// Operations that take a callback also take the life of what the callback
// reaches into (the script environment, for a script function).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"

namespace Zendri::SDK {

// What a support page asks the game to do.
enum class ZDRGameSupportAction : int32_t {
    Nothing = -1,
    OpenGameMall = 0,
    OpenEventCenter = 1,
    OpenGameInfoCenter = 2,
    OpenGameMailList = 3,
    QuestionPendingDetail = 4,
    QuestionIssueDetail = 5,
    ShowAchievements = 6,
    PauseMusic = 7,
    ResumeMusic = 8,
};

// The answer's number is taken as is: one outside the list arrives as that
// number.
enum class ZDRReachabilityStatus : int16_t {
    Unknown = -1,
    NotReachable = 0,
    ReachableViaWWAN = 1,
    ReachableViaWiFi = 2,
};

class ZendriSupport {
public:
    // data is nothing when the answer carried none.
    using QuestionnaireCallback =
        std::function<void(std::optional<ParamTable> data, int32_t errorCode)>;
    using UnreadCallback = std::function<void(bool isSuccess, int32_t unreadCount)>;
    using GameSupportCallback =
        std::function<void(ZDRGameSupportAction action, std::optional<ParamTable> data)>;
    using ReachabilityCallback = std::function<void(ZDRReachabilityStatus status)>;
    using CommonRequestCallback =
        std::function<void(bool isSuccess, std::optional<ParamTable> data)>;

    ZendriSupport() = delete;

    // With a callback it becomes the only close callback, and stays for every
    // later close; without one an earlier callback stays.
    static void showQuestionNaireView(const std::string& url, std::function<void()> callback,
                                      ScriptLife life = {});
    // Each call adds one more listener.
    static void registerQuestionnaireDataUpdateListener(QuestionnaireCallback callback,
                                                        ScriptLife life = {});
    // Replaces every earlier callback of this answer.
    static void getQuestionnaireData(QuestionnaireCallback callback, ScriptLife life = {});
    static void showEventNoticeView();
    static void registerSetEventNoticeUnreadMessageListener(UnreadCallback callback,
                                                            ScriptLife life = {});
    // Once: requests still unanswered share the next answer.
    static void getEventNoticeUnreadMessage(UnreadCallback callback, ScriptLife life = {});
    static void registerSetGameSupportListener(GameSupportCallback callback, ScriptLife life = {});
    static void showH5Page(const std::string& url);
    static bool openLinkInBrowser(const std::string& url);
    static void registerReachabilityStatusChangeListener(ReachabilityCallback callback,
                                                         ScriptLife life = {});
    // Tells the SDK to stop; the listeners registered here stay.
    static void unRegisterReachabilityStatusChangeListener();
    // Unknown after an error line when the result is not a 16-bit number.
    static ZDRReachabilityStatus getCurrentReachabilityStatus();
    static std::string getDeviceId();
    // Once: requests still unanswered share the next answer. A missing args
    // table goes as null.
    static void CommonRequest(const std::string& url, std::optional<ParamTable> args,
                              const std::string& business, CommonRequestCallback callback,
                              ScriptLife life = {});
};

}  // namespace Zendri::SDK
