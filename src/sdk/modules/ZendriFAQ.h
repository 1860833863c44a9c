#pragma once
// The platform SDK's FAQ and customer-service module: its views and the count
// of unread service replies, answered on the fixed keys of NativeCBKey::FAQ.
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"

namespace Zendri::SDK {

class ZendriFAQ {
public:
    using UnreadCallback = std::function<void(bool isSuccess, int32_t unreadCount)>;

    ZendriFAQ() = delete;

    static void showFAQ();
    static void showMyIssues(const std::string& entry);
    static void showFAQSection(const std::string& sectionCode);
    static void showSingleFAQ(const std::string& code);
    static void showAccountLogout(const std::string& entry);
    // "extra" travels only when given.
    static void showCustomerServiceSpecificView(const std::string& action, const std::string& entry,
                                                std::optional<ParamTable> extra);
    // Each call adds one more listener.
    static void registerUnreadMessageListener(UnreadCallback callback, ScriptLife life = {});
    // Once: requests still unanswered share the next answer.
    static void getFaqUnreadMessage(UnreadCallback callback, ScriptLife life = {});
};

}  // namespace Zendri::SDK
