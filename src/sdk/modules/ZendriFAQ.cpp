/*
 * Opens the FAQ and customer-service views by sending a method name with a small parameter table,
 * and asks for unread counts. The views report nothing back here. Counts arrive through callback
 * records filed under fixed keys, since the direct reply of each call is dropped.
 */
#include "sdk/modules/ZendriFAQ.h"

#include <utility>

#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeCBKey.h"
#include "sdk/core/NativeMethod.h"
#include "sdk/modules/AnswerRecords.h"

namespace Zendri::SDK {

namespace {

using Method = NativeMethod::FAQ;
using Key = NativeCBKey::FAQ;

void Send(const char* method, ParamValue params = {}) {
    NativeAgentManager::CallNative(Module::ZendriFAQ, method, std::move(params));
}

}  // namespace

void ZendriFAQ::showFAQ() {
    Send(Method::showFAQ);
}

void ZendriFAQ::showMyIssues(const std::string& entry) {
    Send(Method::showMyIssues, ParamTable{{"entry", entry}});
}

void ZendriFAQ::showFAQSection(const std::string& sectionCode) {
    Send(Method::showFAQSection, ParamTable{{"sectionCode", sectionCode}});
}

void ZendriFAQ::showSingleFAQ(const std::string& code) {
    Send(Method::showSingleFAQ, ParamTable{{"code", code}});
}

void ZendriFAQ::showAccountLogout(const std::string& entry) {
    Send(Method::showAccountLogout, ParamTable{{"entry", entry}});
}

void ZendriFAQ::showCustomerServiceSpecificView(const std::string& action, const std::string& entry,
                                                std::optional<ParamTable> extra) {
    ParamTable params{{"entry", entry}, {"action", action}};
    // Leaving the key out keeps "no extra" distinct from an empty table, which is still sent. The
    // table is moved, as extra is this method's own copy.
    if (extra) params.Set("extra", std::move(*extra));
    Send(Method::showCustomerServiceSpecificView, std::move(params));
}

void ZendriFAQ::registerUnreadMessageListener(UnreadCallback callback, ScriptLife life) {
    // Must come before the request, so that an answer arriving during the call finds the listener.
    AddListenerCallback(Key::RegisterUnreadMessageCallback,
                        UnreadRecord(std::move(callback), std::move(life)));
    Send(Method::setUnreadMessageBlock);
}

void ZendriFAQ::getFaqUnreadMessage(UnreadCallback callback, ScriptLife life) {
    // Filed before sending for the same reason, but as a one-time record, so a later count needs a
    // new request.
    AddOnceCallback(Key::GetUnreadMessageCallback,
                    UnreadRecord(std::move(callback), std::move(life)));
    Send(Method::getFaqUnreadMessage);
}

}  // namespace Zendri::SDK
