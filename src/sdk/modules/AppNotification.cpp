/*
 * Manages the game's notifications on top of ZendriPush and ZendriLocalPush. Initialize clears
 * what is shown, then registers the push listener and this object as the local-push handler; the
 * add and search calls pass this object along as listener too, so answers come back to its own
 * On... methods, which write to the log. Self relies on shared_from_this, so a shared_ptr must
 * already own the object when Initialize, AddNotification or SearchNotification runs.
 */
#include "sdk/modules/AppNotification.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/Log.h"
#include "platform/AndroidJavaClass.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/modules/LocalPushContent.h"
#include "sdk/modules/LocalPushTrigger.h"
#include "sdk/modules/ZendriLocalPush.h"
#include "sdk/modules/ZendriPush.h"

namespace Zendri::SDK::KIV {

namespace {

constexpr const char* kUtilsClass = "com.orvel.androidplugin.AndroidUtils";

// A function-local static is built on first use, so SetClock works whatever the order in which
// other statics are initialized.
AppNotification::Clock& TheClock() {
    static AppNotification::Clock clock;
    return clock;
}

int64_t UtcSeconds() {
    // The test comes first because calling an empty std::function throws.
    if (const auto& clock = TheClock()) return clock();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The cast drops the fraction, so a fire date computed from it can lie up to a second earlier
    // than the exact time plus delay.
    return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

void LogPushMessage(const std::string& action, const std::optional<ParamTable>& data) {
    Common::Log::Debug("推送消息的action:" + action);
    Common::Log::Debug(data ? BridgeJson::WriteUtf8(ParamValue(*data)) : std::string("null"));
}

}  // namespace

void AppNotification::SetClock(Clock clock) {
    TheClock() = std::move(clock);
}

void AppNotification::Initialize() {
    ClearAlllNotifications();
    // The listener is in place before registration is requested, so messages that follow
    // registration find it.
    ZendriPush::registerDidReceiveMessageListener(&LogPushMessage);
    ZendriPush::registerForPushNotifications(nullptr);
    ZendriLocalPush::ReigsterHandler(Self<LocalPushHandler>());
}

void AppNotification::ClearAlllNotifications() {
    Platform::AndroidJavaClass(kUtilsClass).CallStatic("ClearAllNotifications");
}

void AppNotification::AddNotification(int32_t notificationId, const std::string& title,
                                      const std::string& msg, double delay, double interval,
                                      bool isRepeat) {
    LocalPushContent content(title, msg);
    content.badge = 1;
    // With the clock at 1700000000 and a delay of 60, the trigger gets 1700000060.
    const double fireDate = static_cast<double>(UtcSeconds()) + delay;
    const LocalPushTrigger trigger(fireDate, interval, isRepeat);
    ZendriLocalPush::Add(&content, &trigger, notificationId, Self<AddLocalPushCompletionHandler>());
    // The id is noted without regard to the answer, so one whose scheduling fails is still listed.
    // Adding id 7 twice leaves a single 7.
    if (std::find(NotificationIdList.begin(), NotificationIdList.end(), notificationId) ==
        NotificationIdList.end())
        NotificationIdList.push_back(notificationId);
}

void AppNotification::SearchNotification(
    const std::optional<std::vector<int32_t>>& notificationIds) {
    ZendriLocalPush::Search(notificationIds, true, Self<SearchLocalPushCompletionHandler>());
}

void AppNotification::RemoveNotification(
    const std::optional<std::vector<int32_t>>& notificationIds) {
    ZendriLocalPush::Remove(notificationIds, ZendriLocalPushType::All);
}

void AppNotification::RemoveNotificationWithLuaTable(const Lua::Table& luaTab) {
    std::vector<int32_t> ids;
    luaTab.ForEach([&ids](const Lua::Value& key, const Lua::Value& value) {
        // Tests the key's type instead of converting it, so a string key such as "1" is skipped.
        if (key.Type() != LUA_TNUMBER) return;
        const double number = key.As<double>();
        // A key of 1.5 is skipped as well. The table {10, 20, name = 30} yields the ids 10 and 20.
        if (number != std::trunc(number)) return;
        // Lua::TypeError for a value that is not a 32-bit integer.
        ids.push_back(value.As<int32_t>());
    });
    // Without integer keys this passes an empty list, which is not the same as an unset one.
    ZendriLocalPush::Remove(ids, ZendriLocalPushType::All);
}

void AppNotification::OnReceived(int32_t action, std::optional<ParamTable>) {
    Common::Log::Debug("OnReceived: " + std::to_string(action));
}

void AppNotification::OnSuccess() {
    // The log text is the one the game has always written here.
    Common::Log::Debug("OnError: Add OnSuccess");
}

void AppNotification::OnError(const std::string& errMsg) {
    Common::Log::Debug("OnError:" + errMsg);
}

void AppNotification::OnCompleted(const std::vector<ParamTable>&) {
    Common::Log::Debug("search OnCompleted:");
}

}  // namespace Zendri::SDK::KIV
