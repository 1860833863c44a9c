#pragma once
// What the support, FAQ, community, account, terms and share facades put into
// the callback registry: records that carry the life of what they serve, and
// the answer fields several of them read.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "sdk/bridge/CallMethodInfo.h"
#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"

namespace Zendri::SDK {

// A record with values of types T..., dropped unrun once `life` has ended.
template <class... T, class Parse, class Callback>
CallMethodInfoPtr LivingRecord(ScriptLife life, Parse&& parse, Callback&& callback) {
    return WithLife(
        MakeCallMethodInfo<T...>(std::forward<Parse>(parse), std::forward<Callback>(callback)),
        std::move(life));
}

// The same for a callback without values.
inline CallMethodInfoPtr LivingRecord(ScriptLife life, std::function<void()> callback) {
    return WithLife(MakeCallMethodInfoA(std::move(callback)), std::move(life));
}

// An unread count: "isSuccess" read as flag, "unreadCount" read as integer.
using UnreadCallback = std::function<void(bool isSuccess, int32_t unreadCount)>;
CallMethodInfoPtr UnreadRecord(UnreadCallback callback, ScriptLife life);

// The key-value object an answer carries as "data"; nothing when it carries
// none. Any other value there fails the answer (ParamTypeError).
std::optional<ParamTable> DataObject(const ParamTable* info);

}  // namespace Zendri::SDK
