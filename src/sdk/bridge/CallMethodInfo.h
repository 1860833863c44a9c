#pragma once
// Callback records of the callback-key registry (NativeAgentManager). A record
// pairs a parse function, which reads the values it needs out of an answer's
// parameter table, with the callback that receives them.
//
//     CallMethodInfo<>              the abstract base every registry list holds
//     CallMethodInfoA               a callback without values
//     CallMethodInfo<T1..T4>        parse(info, slots...) then callback(values...)
//
//     auto record = MakeCallMethodInfo<bool>(
//         [](const ParamTable* info, bool& ok) { ok = ReadFlag(Field(info, "isSuccess")); },
//         [](bool ok) { ... });
//     record->OnceCall = true;
//     NativeAgentManager::Instance().AddNativeCallback(NativeCBKey::ZENDRISDK::InitCallback,
//     record);
//
// A record that reaches into the scripts carries the script environment's
// life (`Life`); once that environment is disposed the registry drops the
// record instead of running it.
#include <functional>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ScriptLife.h"

namespace Zendri::SDK {

// Fills one output slot per value type from an answer's table (nothing when
// the answer carried no table).
template <class... T>
using HashParamsParse = std::function<void(const ParamTable* info, T&... values)>;

template <class... T>
class CallMethodInfo;

template <>
class CallMethodInfo<> {
public:
    virtual ~CallMethodInfo() = default;

    // Runs the record for one answer's parameters.
    virtual void InvokeCallback(const ParamTable* info) = 0;

    // Removed from its list after it has run once; set before registering.
    bool OnceCall = false;
    ScriptLife Life;
};

using CallMethodInfoPtr = std::shared_ptr<CallMethodInfo<>>;

class CallMethodInfoA final : public CallMethodInfo<> {
public:
    explicit CallMethodInfoA(std::function<void()> callback) : _callback(std::move(callback)) {
        if (!_callback) throw std::invalid_argument("CallMethodInfoA: empty callback");
    }

    void InvokeCallback(const ParamTable*) override { _callback(); }

    std::function<void()> _callback;
};

template <class... T>
class CallMethodInfo final : public CallMethodInfo<> {
    static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 4, "one to four values");

public:
    CallMethodInfo(HashParamsParse<T...> parse, std::function<void(T...)> callback)
        : _parse(std::move(parse)), _callback(std::move(callback)) {
        if (!_parse || !_callback)
            throw std::invalid_argument("CallMethodInfo: empty parse or callback");
    }

    void InvokeCallback(const ParamTable* info) override {
        std::tuple<T...> values{};
        std::apply([&](T&... slots) { _parse(info, slots...); }, values);
        std::apply([&](T&... slots) { _callback(std::move(slots)...); }, values);
    }

    HashParamsParse<T...> _parse;
    std::function<void(T...)> _callback;
};

template <class... T, class Parse, class Callback>
std::shared_ptr<CallMethodInfo<T...>> MakeCallMethodInfo(Parse&& parse, Callback&& callback) {
    return std::make_shared<CallMethodInfo<T...>>(
        HashParamsParse<T...>(std::forward<Parse>(parse)),
        std::function<void(T...)>(std::forward<Callback>(callback)));
}

inline std::shared_ptr<CallMethodInfoA> MakeCallMethodInfoA(std::function<void()> callback) {
    return std::make_shared<CallMethodInfoA>(std::move(callback));
}

// The record, dropped unrun once `life` has ended.
inline CallMethodInfoPtr WithLife(CallMethodInfoPtr record, ScriptLife life) {
    record->Life = std::move(life);
    return record;
}

}  // namespace Zendri::SDK
