#pragma once
// The platform SDK as tests and the demo need it: it answers every request
// that reaches the SdkBridge, per module and method, with a synchronous reply
// and any number of later answers, each delivered to its receiver object on
// the main thread after a delay in frames; or it fails the call. Every request
// is recorded for tests to read. Nothing here talks to a network.
//
//     SdkSimulator::SetReply("ZendriSDK", "vrk_getSdkStatus", R"({"code":1,"result":1})");
//     SdkSimulator::AddAnswer("ZendriSDK", "vrk_registerSdkInitCallback",
//                             SdkSimulator::KeyAnswer(101, "{}", 2));
//     SdkSimulator::SetFailure("ZendriTool", "vrk_carrier", "no carrier service");
//
// A request without a class or method name is answered {"code":0,...}; a
// method nobody set replies {"code":1} and sends nothing later, except
// ZendriTool's "vrk_getAvailableDiskSpace", which answers the free space the
// platform's device tool measures. Main thread only, like the bridge.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class SdkSimulator {
public:
    // Which transport a request came by.
    enum class Channel { NativeMethod, Session };

    struct Request {
        Channel channel = Channel::NativeMethod;
        // "method_class" and "method_name", or "className" and "methodName".
        std::string className;
        std::string methodName;
        // The session transport's "session" and "registerType".
        std::optional<int64_t> session;
        std::optional<int32_t> registerType;
        // Callback-key transport: the 32-bit "callback" member of
        // "method_params", the key the request asks to be answered on.
        std::optional<int32_t> callback;
        // The request text exactly as it arrived.
        std::string text;
    };

    // One later message of the platform side.
    struct Answer {
        // The JSON text of "method_params" (callback-key transport) or "args"
        // (session transport).
        std::string params = "{}";
        // Callback-key transport: the key the answer names.
        int32_t callbackKey = 0;
        // Callback-key transport: answer on the key the request carries in
        // its "callback" parameter instead (nothing is sent when it carries
        // none).
        bool onRequestCallback = false;
        // Session transport: "AsyncCallback" ends the session, "Listener"
        // keeps it. The session is the request's.
        std::string registerType = "AsyncCallback";
        // Frames after the request's; at least 1.
        int32_t delayFrames = 1;
        // When set, the whole message text as is, for answers that are broken
        // on purpose.
        std::optional<std::string> raw = std::nullopt;
    };

    // An answer on the callback-key transport under `callbackKey`.
    static Answer KeyAnswer(int32_t callbackKey, std::string params = "{}",
                            int32_t delayFrames = 1);
    // An answer on the key the request names in its "callback" parameter.
    static Answer CallbackAnswer(std::string params = "{}", int32_t delayFrames = 1);
    // An answer to the request's session.
    static Answer SessionAnswer(std::string args = "{}", std::string registerType = "AsyncCallback",
                                int32_t delayFrames = 1);
    // This exact message text to the request's transport's receiver.
    static Answer RawAnswer(std::string text, int32_t delayFrames = 1);

    struct Behaviour {
        // The synchronous reply text; replyFn computes it instead when set.
        std::string reply = R"({"code":1})";
        std::function<std::string(const Request&)> replyFn = nullptr;
        std::vector<Answer> answers = {};
        // When set, the call raises Platform::JavaException with this message
        // and nothing is answered later.
        std::optional<std::string> failure = std::nullopt;
    };

    SdkSimulator() = delete;

    static void Set(std::string_view className, std::string_view methodName, Behaviour behaviour);
    static void SetReply(std::string_view className, std::string_view methodName,
                         std::string reply);
    static void AddAnswer(std::string_view className, std::string_view methodName, Answer answer);
    static void SetFailure(std::string_view className, std::string_view methodName,
                           std::string message);
    // Back to the default behaviour for that method.
    static void Clear(std::string_view className, std::string_view methodName);

    // Every request so far, oldest first.
    static std::vector<Request> Requests();
    static std::vector<Request> Requests(std::string_view className, std::string_view methodName);
    static void ClearRequests();
    // Called with every request as it arrives, after it is recorded and
    // before it is answered; an empty function stops the calls.
    static void SetRequestObserver(std::function<void(const Request&)> observer);

    // Messages the platform sends on its own (pushes, listener events).
    static void SendNativeCallback(int32_t callbackKey, std::string params,
                                   int32_t delayFrames = 1);
    static void SendSessionAnswer(int64_t session, std::string args, std::string registerType,
                                  int32_t delayFrames = 1);
    // Any text to any receiver object and method.
    static void SendMessage(std::string objectName, std::string method, std::string text,
                            int32_t delayFrames = 1);

    // Every behaviour, record, observer and pending message forgotten.
    static void ResetForTests();

    // The platform side of one request (called by SdkBridge).
    static std::string Handle(Channel channel, const std::string& text);

    static constexpr const char* NativeReceiver = "NativeCallbackManager";
    static constexpr const char* NativeReceiverMethod = "NativeCallback";
    static constexpr const char* SessionReceiver = "SDK2OrvelManager";
    static constexpr const char* SessionReceiverMethod = "SDK2Orvel";
};

}  // namespace Platform
