#pragma once
// The platform SDK's local notifications, on the session transport: schedule,
// search and remove them, and hear what the user did with them. Host-side;
// the notification manager is its caller. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sdk/modules/AddLocalPushCompletionHandler.h"
#include "sdk/modules/LocalPushContent.h"
#include "sdk/modules/LocalPushHandler.h"
#include "sdk/modules/LocalPushTrigger.h"
#include "sdk/modules/SearchLocalPushCompletionHandler.h"

namespace Zendri::SDK {

// Which notifications a removal reaches.
enum class ZendriLocalPushType : int32_t {
    All = 0,
    Pending = 1,
    Delivere = 2,
};

class ZendriLocalPush {
public:
    using Ids = std::optional<std::vector<int32_t>>;

    ZendriLocalPush() = delete;

    // The session stays for the process but holds the handler weakly: once
    // its owner lets it go, later answers reach nothing. Nothing without a
    // handler.
    static void ReigsterHandler(const std::shared_ptr<LocalPushHandler>& handler);
    // Nothing without content or trigger. The completion handler, when
    // given, is kept until the answer.
    static void Add(const LocalPushContent* content, const LocalPushTrigger* trigger,
                    int32_t notificationId,
                    std::shared_ptr<AddLocalPushCompletionHandler> completionHandler);
    // Nothing without a completion handler. No ids send an empty list. An
    // answer whose "result" is not a list finds nothing; one whose list holds
    // anything but tables fails and reaches nobody.
    static void Search(const Ids& notificationIds, bool delivered,
                       std::shared_ptr<SearchLocalPushCompletionHandler> completionHandler);
    static void Remove(const Ids& notificationIds, ZendriLocalPushType type);
};

}  // namespace Zendri::SDK
