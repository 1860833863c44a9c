/*
 * Carries calls to the Android activity as JSON text and runs registered records when answers
 * arrive. An outgoing call wraps class, method and parameters in a pooled envelope, writes it as
 * text and parses the immediate reply into a table. Later answers come through a receiver
 * component to OnNativeCallback, which runs the records listed under their key in order of
 * registration. Nothing here locks the registry, so registering, removing and dispatching must
 * share one thread.
 */
#include "sdk/bridge/NativeAgentManager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "sdk/bridge/AndroidHelper.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/HashtablePool.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/bridge/SDKLog.h"

namespace Zendri::SDK {

using Log::SDKLog;

namespace {

// Malformed text reads as null and throws here, while valid JSON such as [1] parses but fails the
// table test. An integer beyond 64 bits throws JsonError from Read itself.
ParamTable ReadReply(const std::string& replyText, const char* method) {
    ParamValue reply = BridgeJson::Read(replyText);
    if (reply.IsNull()) throw std::runtime_error(std::string(method) + ": no reply");
    ParamTable* table = reply.Get<ParamTable>();
    if (!table) throw std::runtime_error(std::string(method) + ": the reply is not a JSON object");
    return std::move(*table);
}

}  // namespace

NativeAgentManager::NativeAgentManager() {
    Orvel::GameObject* object = Orvel::GameObject::Create("NativeCallbackManager");
    auto* receiver = object->AddComponent<NativeCallbackManager>();
    _mCallbackManager = receiver;
    receiver->SetNativeCallback(
        [this](int32_t key, const ParamTable* info) { OnNativeCallback(key, info); });
    Orvel::SceneManager::DontDestroyOnLoad(object);
}

NativeAgentManager::~NativeAgentManager() {
    NativeCallbackManager* receiver = _mCallbackManager.Get();
    if (!receiver) return;
    // The receiver's callback captured a raw this, so it is detached before the object is
    // destroyed.
    receiver->SetNativeCallback(nullptr);
    Orvel::Object::DestroyImmediate(receiver->gameObject());
}

ParamTable NativeAgentManager::CallNativeMethodNameParams(std::string_view methodClass,
                                                          std::string_view methodName,
                                                          ParamValue param) {
    Core::HashtablePool& pool = Core::HashtablePool::Instance();
    ParamValue envelope(pool.Get());
    ParamTable& fields = *envelope.Get<ParamTable>();
    fields.Set("method_class", methodClass);
    fields.Set("method_name", methodName);
    // A null parameter leaves the key out of the envelope, rather than sending
    // "method_params":null.
    if (!param.IsNull()) fields.Set("method_params", std::move(param));
    const std::string text = BridgeJson::Write(envelope);
    // Released only once the text exists, since Release empties the table; fields must not be read
    // afterwards.
    pool.Release(std::move(fields));
    return CallNative(text);
}

ParamTable NativeAgentManager::CallNativeMethodName(std::string_view methodClass,
                                                    std::string_view methodName) {
    return CallNativeMethodNameParams(methodClass, methodName, ParamValue());
}

ParamTable NativeAgentManager::CallNative(std::string_view methodClass, std::string_view methodName,
                                          ParamValue args) {
    return Instance().CallNativeMethodNameParams(methodClass, methodName, std::move(args));
}

ParamTable NativeAgentManager::CallNative(std::string_view methodClass,
                                          std::string_view methodName) {
    return Instance().CallNativeMethodName(methodClass, methodName);
}

ParamTable NativeAgentManager::CallNative(const std::string& args) {
    if (SDKLog::IsLogEnabled()) SDKLog::PrintCallNativeParam(ParamValue(args));
    ParamTable reply = ReadReply(OrvelNativeMethod(args), "OrvelNativeMethod");
    const int32_t code = ReadInt(reply["code"]);
    // A code other than 1 is only logged. The reply is still returned, so callers must check the
    // code themselves.
    if (code != 1 && SDKLog::IsLogEnabled()) {
        SDKLog::LogError(
            Orvel::Debug::Format("Orvel call Native Bridge Method error. 错误参数: {0}. Code: {1}",
                                 SDKLog::MaskedText(args), code));
    }
    if (SDKLog::IsLogEnabled()) SDKLog::PrintNativeResponseParam(ParamValue(reply));
    return reply;
}

std::string NativeAgentManager::OrvelNativeMethod(const std::string& args) {
    return AndroidHelper::MainActivity()->OrvelNativeMethod(args);
}

void NativeAgentManager::AddNativeCallback(int32_t methodName, CallMethodInfoPtr varCallMethod) {
    if (!varCallMethod) throw std::invalid_argument("AddNativeCallback: no record");
    // The first registration under a key makes its list. Duplicates are not filtered: a record
    // added twice runs twice per answer.
    std::shared_ptr<CallbackList>& list = _mCallBackDic[methodName];
    if (!list) list = std::make_shared<CallbackList>();
    list->push_back(std::move(varCallMethod));
}

void NativeAgentManager::RemoveNativeCallback(int32_t methodName) {
    // Drops only the registry's share of the list. A record added later under this key goes into a
    // new list, which a dispatch already running does not visit.
    _mCallBackDic.erase(methodName);
}

void NativeAgentManager::OnNativeCallback(int32_t methodName, const ParamTable* info) {
    const auto found = _mCallBackDic.find(methodName);
    if (found == _mCallBackDic.end()) return;
    // Our own share: a callback may remove the key, and the rest of this
    // list still runs.
    const std::shared_ptr<CallbackList> list = found->second;
    std::size_t i = 0;
    // An index and a fresh size each round, because a callback may append and so invalidate
    // iterators; records appended to this list run in the same pass. With a once record A and a
    // listener B, A runs at 0 and is erased, B moves to 0 and runs next, then i becomes 1 and the
    // loop ends.
    while (i < list->size()) {
        // This share keeps the record alive while it runs, even if a nested dispatch erases it
        // from the list.
        const CallMethodInfoPtr record = (*list)[i];
        if (record->Life.Ended()) {
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // An error leaves the dispatch here, the record still in place.
        record->InvokeCallback(info);
        if (!record->OnceCall) {
            ++i;
            continue;
        }
        // Callbacks can only append to this list, unless they dispatched the
        // same key again; then find the record where it went.
        if (i < list->size() && (*list)[i] == record) {
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
        } else if (auto at = std::find(list->begin(), list->end(), record); at != list->end()) {
            // i stays put here too. If the record is no longer found, a nested dispatch has
            // already removed it.
            list->erase(at);
        }
    }
}

// Counts records whose life has ended as well, until a dispatch drops them.
std::size_t NativeAgentManager::CallbackCount(int32_t methodName) const {
    const auto found = _mCallBackDic.find(methodName);
    return found == _mCallBackDic.end() ? 0 : found->second->size();
}

void AddOnceCallback(int32_t key, CallMethodInfoPtr record) {
    if (!record) throw std::invalid_argument("AddOnceCallback: no record");
    // Overwrites whatever the caller had set, before the record can be dispatched.
    record->OnceCall = true;
    NativeAgentManager::Instance().AddNativeCallback(key, std::move(record));
}

void AddListenerCallback(int32_t key, CallMethodInfoPtr record) {
    if (!record) throw std::invalid_argument("AddListenerCallback: no record");
    record->OnceCall = false;
    NativeAgentManager::Instance().AddNativeCallback(key, std::move(record));
}

// Keeps the record's own OnceCall, unlike the two functions above. The null check comes first, so
// a bad call leaves the existing callbacks registered.
void ReplaceCallback(int32_t key, CallMethodInfoPtr record) {
    if (!record) throw std::invalid_argument("ReplaceCallback: no record");
    NativeAgentManager& registry = NativeAgentManager::Instance();
    registry.RemoveNativeCallback(key);
    registry.AddNativeCallback(key, std::move(record));
}

}  // namespace Zendri::SDK
