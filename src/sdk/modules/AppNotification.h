#pragma once
// The game's notification manager: clears shown notifications, registers the
// push and local-notification listeners at start, and gives the scripts
// simple add, search and remove operations whose answers it only logs.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "native/LuaRef.h"
#include "sdk/modules/AddLocalPushCompletionHandler.h"
#include "sdk/modules/LocalPushHandler.h"
#include "sdk/modules/SearchLocalPushCompletionHandler.h"

namespace Zendri::SDK::KIV {

class AppNotification : public Singleton<AppNotification>,
                        public LocalPushHandler,
                        public AddLocalPushCompletionHandler,
                        public SearchLocalPushCompletionHandler {
public:
    // The current UTC time in whole Unix seconds.
    using Clock = std::function<int64_t()>;

    AppNotification() = default;

    void Initialize();
    void ClearAlllNotifications();
    // Fires `delay` seconds from now (whole seconds of the clock), badge 1.
    void AddNotification(int32_t notificationId, const std::string& title, const std::string& msg,
                         double delay, double interval, bool isRepeat);
    void SearchNotification(const std::optional<std::vector<int32_t>>& notificationIds);
    void RemoveNotification(const std::optional<std::vector<int32_t>>& notificationIds);
    // The values of the table's integer keys, in its iteration order. A value
    // there that is not a 32-bit integer fails the call (Lua::TypeError)
    // before anything is sent.
    void RemoveNotificationWithLuaTable(const Lua::Table& luaTab);

    void OnReceived(int32_t action, std::optional<ParamTable> data) override;
    void OnSuccess() override;
    void OnError(const std::string& errMsg) override;
    void OnCompleted(const std::vector<ParamTable>& result) override;

    // Ids of the notifications added in this process, each once, in order of
    // first addition; it only grows.
    std::vector<int32_t> NotificationIdList;

    // Tests set the clock; an empty one goes back to the system's.
    static void SetClock(Clock clock);

private:
    template <class T>
    std::shared_ptr<T> Self() {
        return std::static_pointer_cast<AppNotification>(shared_from_this());
    }
};

}  // namespace Zendri::SDK::KIV
