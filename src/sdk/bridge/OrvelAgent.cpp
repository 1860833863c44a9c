/*
 * Sends requests to the platform bridge as JSON text and brings later answers back to the callback
 * of their session. Orvel2SDK draws a session number, stores the callback in registerMap and sends
 * the envelope through CallNative, which parses the immediate reply. Later answers enter through
 * HandleNativeCallback, which finds the callback by session, runs it and then keeps or erases the
 * entry.
 */
#include "sdk/bridge/OrvelAgent.h"

#include <charconv>
#include <optional>
#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/bridge/SDKLog.h"

namespace Zendri::SDK {

using Log::SDKLog;

namespace {

// The bridge object is created on first use and held in a static, so the static calls work without
// an agent instance.
const std::shared_ptr<Platform::SdkBridge>& MainActivity() {
    if (!OrvelAgent::_mMainActivity)
        OrvelAgent::_mMainActivity = std::make_shared<Platform::SdkBridge>();
    return OrvelAgent::_mMainActivity;
}

// The table is moved out of the local value, which spares a deep copy of the reply.
ParamTable ReadReply(const std::string& replyText) {
    ParamValue reply = BridgeJson::Read(replyText);
    if (reply.IsNull()) throw std::runtime_error("Orvel2SDK: no reply");
    ParamTable* table = reply.Get<ParamTable>();
    if (!table) throw std::runtime_error("Orvel2SDK: the reply is not a JSON object");
    return std::move(*table);
}

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(space);
    // An all-blank text must leave here, as substr would throw for a start of npos.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Gives nothing unless the whole trimmed text is one number that fits I: "12x" fails, and so does
// "2147483648" for 32 bits. from_chars takes no leading plus, so one is stripped first; "+-5" is
// refused because it would otherwise read as -5.
template <class I>
std::optional<I> DecimalInteger(std::string_view text) {
    text = Trimmed(text);
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
    I value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The answer's fields "as text"; a list or table gives no usable text.
std::optional<std::string> FieldText(const ParamValue& value) {
    // Nothing must be sorted out before TextForm, which raises on it.
    if (value.IsNull() || value.Get<ParamList>() || value.Get<ParamTable>()) return std::nullopt;
    return TextForm(value);
}

std::optional<int64_t> AnswerSession(const ParamValue& value) {
    const auto text = FieldText(value);
    if (!text) return std::nullopt;
    return DecimalInteger<int64_t>(*text);
}

// By name (exactly as written) or by any 32-bit number.
std::optional<RegisterType> AnswerRegisterType(const ParamValue& value) {
    const auto text = FieldText(value);
    if (!text) return std::nullopt;
    if (*text == "AsyncCallback") return RegisterType::AsyncCallback;
    if (*text == "Listener") return RegisterType::Listener;
    // The number is not limited to the named members: 7 passes, and the session then stays, since
    // only AsyncCallback erases it.
    if (const auto number = DecimalInteger<int32_t>(*text))
        return static_cast<RegisterType>(*number);
    return std::nullopt;
}

}  // namespace

OrvelAgent::OrvelAgent() {
    MainActivity();
    SDKLog::Log("OrvelAgent constructed");
    Orvel::GameObject* object = Orvel::GameObject::Create("SDK2OrvelManager");
    auto* receiver = object->AddComponent<SDK2OrvelManager>();
    _mCallbackManager = receiver;
    receiver->Init();
    Orvel::SceneManager::DontDestroyOnLoad(object);
}

OrvelAgent::~OrvelAgent() {
    // Destroys the whole scene object, not just the component on it.
    if (SDK2OrvelManager* receiver = _mCallbackManager.Get())
        Orvel::Object::DestroyImmediate(receiver->gameObject());
}

ParamTable OrvelAgent::Orvel2SDK(std::string_view className, std::string_view methodName,
                                 ParamTable args, Callback action, RegisterType registerType,
                                 ScriptLife life) {
    // Leaves before a session is drawn, so such a call uses up no number and stores no callback.
    if (className.empty() || methodName.empty()) return {};
    const int64_t session = Session();
    ParamValue request{ParamTable{}};
    ParamTable& fields = *request.Get<ParamTable>();
    fields.Set("methodName", methodName);
    fields.Set("className", className);
    fields.Set("args", std::move(args));
    fields.Set("registerType", registerType == RegisterType::AsyncCallback ? 0 : 1);
    fields.Set("session", session);
    // Must come before the send: an answer that arrives while the call is still running already
    // finds its callback.
    Register(session, std::move(action), std::move(life));

    ParamTable reply = CallNative(BridgeJson::Write(request));
    // Checked before Set, which would silently overwrite the value from the platform side.
    if (reply.Contains("session"))
        throw std::runtime_error("Orvel2SDK: the reply already holds \"session\"");
    reply.Set("session", std::to_string(session));
    if (SDKLog::IsLogEnabled()) SDKLog::PrintNativeResponseParam(ParamValue(reply));
    return reply;
}

std::string OrvelAgent::Orvel2SDK(const std::string& args) {
    return MainActivity()->Orvel2SDK(args);
}

ParamTable OrvelAgent::CallNative(const std::string& args) {
    if (SDKLog::IsLogEnabled()) SDKLog::Log("call native, args = " + SDKLog::MaskedText(args));
    ParamTable reply = ReadReply(Orvel2SDK(args));
    // A missing "code" reads as 0 and is logged as an error too. The reply is returned either way,
    // so callers must look at "code" themselves.
    const int32_t code = ReadInt(reply["code"]);
    if (code != 1) {
        SDKLog::LogErrorFormat(
            "错误参数 {0},\n orvel call Native Bridge Method error , error code is {1}",
            SDKLog::MaskedText(args), code);
    }
    return reply;
}

int64_t OrvelAgent::Session() {
    std::lock_guard lock(_mSessionLock);
    // Returns the old value and then counts up; the lock keeps two threads from drawing the same
    // number.
    return _mSession++;
}

void OrvelAgent::Register(int64_t sessionId, Callback callback, ScriptLife life) {
    // An empty callback changes nothing, so an earlier one under the same session stays.
    if (!callback) return;
    registerMap.insert_or_assign(sessionId, Registration{std::move(callback), std::move(life)});
}

void OrvelAgent::HandleNativeCallback(const ParamTable& args) {
    const auto session = AnswerSession(args["session"]);
    if (!session) {
        SDKLog::LogError("Invoke cb error: invalid session");
        return;
    }
    // Tested before the lookup, so a bad type is logged even for an unknown session.
    const auto registerType = AnswerRegisterType(args["registerType"]);
    if (!registerType) {
        SDKLog::LogError("Invoke cb error: invalid registerType");
        return;
    }
    const auto found = registerMap.find(*session);
    // An unknown session is no error: it may have been sent without a callback, or already be
    // erased by an earlier AsyncCallback answer.
    if (found == registerMap.end()) return;
    if (found->second.life.Ended()) {
        // Its script environment is gone: nothing may run for it any more.
        registerMap.erase(found);
        return;
    }
    // A wrong kind raises before the callback runs, and the registration stays.
    const ParamValue& answerArgs = args["args"];
    if (!answerArgs.IsNull() && !answerArgs.Get<ParamTable>())
        throw std::runtime_error("SDK2Orvel: \"args\" is not an object");
    // A copy: the callback may register the session anew.
    const Callback callback = found->second.callback;
    callback(answerArgs.Get<ParamTable>());
    // Erases by number, not through found, because the callback may have changed the map and made
    // the iterator stale. If the callback throws, this line is not reached and the session stays
    // registered.
    if (*registerType == RegisterType::AsyncCallback) registerMap.erase(*session);
}

void OrvelAgent::Android2Orvel(const ParamTable& args) {
    Instance().HandleNativeCallback(args);
}

}  // namespace Zendri::SDK
