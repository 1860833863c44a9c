/*
 * Builds the parameter table for each local notification operation and passes it to the OrvelAgent
 * session through Call, together with a function that unpacks the answer. Handler registration is
 * a lasting Listener that reaches its target through a weak pointer. The other operations go as
 * AsyncCallback, and their answer functions own the completion handler they were given. Calls
 * lacking a required argument return before anything is sent.
 */
#include "sdk/modules/ZendriLocalPush.h"

#include <string>
#include <utility>

#include "sdk/bridge/OrvelAgent.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/core/Module.h"
#include "sdk/core/NativeMethod.h"

namespace Zendri::SDK {

namespace {

using Method = NativeMethod::Push;

void Call(const char* method, ParamTable args, OrvelAgent::Callback answer, RegisterType type,
          ScriptLife life = {}) {
    OrvelAgent::Instance().Orvel2SDK(Module::ZendriLoalPush, method, std::move(args),
                                     std::move(answer), type, std::move(life));
}

// Absent ids and an empty vector look the same on the wire: the key holds an empty list, not null.
ParamValue IdList(const ZendriLocalPush::Ids& ids) {
    return ParamValue(ids.value_or(std::vector<int32_t>{}));
}

}  // namespace

void ZendriLocalPush::ReigsterHandler(const std::shared_ptr<LocalPushHandler>& handler) {
    if (!handler) return;
    // The session keeps the answer function, so capturing the shared pointer there would keep the
    // handler alive after its owner let it go.
    std::weak_ptr<LocalPushHandler> weak = handler;
    Call(
        Method::reigsterLocalPushHandler, {},
        [weak](const ParamTable* args) {
            // The locked pointer holds the handler until OnReceived returns, even if the owner
            // releases it during the call.
            const std::shared_ptr<LocalPushHandler> target = weak.lock();
            if (!target) return;
            const int32_t action = ParsedInt(Field(args, "action"));
            const ParamTable* data = AsTable(Field(args, "data"));
            // The handler gets its own copy of the table, or nothing when "data" holds no table.
            target->OnReceived(action, data ? std::optional<ParamTable>(*data) : std::nullopt);
        },
        RegisterType::Listener, ScriptLife(std::weak_ptr<const void>(handler)));
}

void ZendriLocalPush::Add(const LocalPushContent* content, const LocalPushTrigger* trigger,
                          int32_t notificationId,
                          std::shared_ptr<AddLocalPushCompletionHandler> completionHandler) {
    if (!content || !trigger) return;
    OrvelAgent::Callback answer;
    // Without a completion handler the answer stays an empty function, and the notification is
    // still sent.
    if (completionHandler) {
        answer = [handler = std::move(completionHandler)](const ParamTable* args) {
            if (ParsedFlag(Field(args, "success")))
                handler->OnSuccess();
            else
                handler->OnError(ReadText(Field(args, "errMsg")));
        };
    }
    Call(Method::appendLocalPushContent,
         ParamTable{{"content", content->ToJson()},
                    {"trigger", trigger->ToJson()},
                    {"notificationId", notificationId}},
         std::move(answer), RegisterType::AsyncCallback);
}

void ZendriLocalPush::Search(const Ids& notificationIds, bool delivered,
                             std::shared_ptr<SearchLocalPushCompletionHandler> completionHandler) {
    if (!completionHandler) return;
    Call(
        Method::searchLocalPushContent,
        ParamTable{{"notificationIds", IdList(notificationIds)}, {"delivered", delivered}},
        [handler = std::move(completionHandler)](const ParamTable* args) {
            std::vector<ParamTable> found;
            // When "result" is not a list, found stays empty and OnCompleted still runs with it.
            if (const auto* items = Field(args, "result").Get<ParamList>()) {
                found.reserve(items->size());
                for (const ParamValue& item : *items) {
                    const ParamTable* table = item.Get<ParamTable>();
                    // The throw leaves before OnCompleted, so tables already gathered are dropped:
                    // with two tables followed by a number, none of the three is delivered.
                    if (!table)
                        throw ParamTypeError(std::string("a search result is ") + item.TypeName() +
                                             ", not a table");
                    found.push_back(*table);
                }
            }
            handler->OnCompleted(found);
        },
        RegisterType::AsyncCallback);
}

void ZendriLocalPush::Remove(const Ids& notificationIds, ZendriLocalPushType type) {
    // The type travels as its number, so Pending goes as 1. No answer function is given.
    Call(Method::removeLocalPush,
         ParamTable{{"notificationIds", IdList(notificationIds)},
                    {"type", static_cast<int32_t>(type)}},
         nullptr, RegisterType::AsyncCallback);
}

}  // namespace Zendri::SDK
