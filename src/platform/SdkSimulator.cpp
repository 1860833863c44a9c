/*
 * Plays the platform SDK behind both SdkBridge channels. Handle parses a request, records it and
 * copies the matching Behaviour and the observer under the lock, then works outside it: observer,
 * routing check, set failure, queued answers, and last the reply. Answers, like the Send methods,
 * go through Schedule, which stamps a message with a due frame and the current generation;
 * PostPending re-posts it on the main thread until that frame and hands it to MessageReceiver. One
 * mutex-guarded State holds behaviours, requests, observer and generation.
 */
#include "platform/SdkSimulator.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/MainThread.h"
#include "engine/Time.h"
#include "platform/AndroidJavaClass.h"
#include "platform/MessageReceiver.h"
#include "platform/SdkDeviceTool.h"

namespace Platform {

namespace {

using nlohmann::json;

// How deep a member's value may nest; a deeper request is not routed.
constexpr int kMaxDepth = 256;

// The platform side reads only the routing fields of a request, the members
// of one JSON object: a discarded value when the text is not valid JSON, not
// an object, or nests too deep.
json ParseObject(const std::string& text) {
    // Returning false from the callback only drops the value at hand and parsing goes on, so this
    // flag has to tell afterwards that something was cut.
    bool tooDeep = false;
    const auto limitDepth = [&tooDeep](int depth, json::parse_event_t, json&) {
        // Depth 1 holds the object's members.
        if (depth > kMaxDepth + 1) tooDeep = true;
        return !tooDeep;
    };
    // With exceptions off, broken text gives a discarded value, which fails the object test below.
    json parsed = json::parse(text, limitDepth, false);
    if (tooDeep || !parsed.is_object()) return json(json::value_t::discarded);
    return parsed;
}

// A missing member and one of another type both read as empty, which Handle takes as not routable.
std::string TextField(const json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// Empty unless the member is an integer that fits I: for int32_t, 2147483648, 1.0 and "5" all give
// nothing.
template <class I>
std::optional<I> IntegerField(const json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    // Unsigned values are checked before any signed read, since one above the int64_t range would
    // turn negative there.
    if (found->is_number_unsigned()) {
        const auto value = found->get<uint64_t>();
        if (value > static_cast<uint64_t>(std::numeric_limits<I>::max())) return std::nullopt;
        return static_cast<I>(value);
    }
    const auto value = found->get<int64_t>();
    if (value < std::numeric_limits<I>::min() || value > std::numeric_limits<I>::max())
        return std::nullopt;
    return static_cast<I>(value);
}

// The replace handler puts U+FFFD for invalid UTF-8, where the default one would throw.
std::string Quoted(const std::string& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

using Key = std::pair<std::string, std::string>;

// behaviours holds only what was set; other keys get DefaultBehaviour at each request. The mutex
// is not recursive.
struct State {
    std::mutex mutex;
    std::map<Key, SdkSimulator::Behaviour, std::less<>> behaviours;
    std::vector<SdkSimulator::Request> requests;
    std::function<void(const SdkSimulator::Request&)> observer;
    // Pending messages of an earlier generation are dropped on delivery.
    uint64_t generation = 0;
};

State& TheState() {
    static State state;
    return state;
}

Key KeyOf(std::string_view className, std::string_view methodName) {
    return {std::string(className), std::string(methodName)};
}

struct Pending {
    std::string object;
    std::string method;
    std::string text;
    int32_t dueFrame = 0;
    uint64_t generation = 0;
};

// Repeats share one Pending instead of copying its text. The generation is checked at each turn,
// so a reset also ends the re-posting.
void PostPending(std::shared_ptr<const Pending> pending) {
    Orvel::MainThread::Post([pending] {
        {
            // The lock ends before delivery, as a receiver may send a request and Handle would
            // lock the same mutex.
            State& state = TheState();
            std::lock_guard lock(state.mutex);
            if (pending->generation != state.generation) return;
        }
        // A post made while the queue drains runs in the next frame.
        if (Orvel::Time::frameCount() < pending->dueFrame) return PostPending(pending);
        MessageReceiver::Deliver(pending->object, pending->method, pending->text);
    });
}

void Schedule(std::string object, std::string method, std::string text, int32_t delayFrames) {
    auto pending = std::make_shared<Pending>();
    pending->object = std::move(object);
    pending->method = std::move(method);
    pending->text = std::move(text);
    // A delay past the last frame number waits for ever instead of wrapping
    // round to a frame already gone.
    constexpr int32_t kLastFrame = std::numeric_limits<int32_t>::max();
    const int32_t now = Orvel::Time::frameCount();
    // Never sooner than the next frame: at frame 100, a delay of 0 gives 101 and 3 gives 103.
    const int32_t delay = std::max(delayFrames, 1);
    pending->dueFrame = delay > kLastFrame - now ? kLastFrame : now + delay;
    {
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        pending->generation = state.generation;
    }
    PostPending(std::move(pending));
}

// The text is kept even when it cannot be parsed, so a bad request is still recorded, with its
// routing fields unset.
SdkSimulator::Request ParseRequest(SdkSimulator::Channel channel, const std::string& text) {
    SdkSimulator::Request request;
    request.channel = channel;
    request.text = text;
    const json members = ParseObject(text);
    if (members.is_discarded()) return request;
    const bool session = channel == SdkSimulator::Channel::Session;
    // The two channels name these fields differently, and only the native one nests its callback
    // key, inside method_params.
    request.className = TextField(members, session ? "className" : "method_class");
    request.methodName = TextField(members, session ? "methodName" : "method_name");
    if (session) {
        request.session = IntegerField<int64_t>(members, "session");
        request.registerType = IntegerField<int32_t>(members, "registerType");
        return request;
    }
    const auto params = members.find("method_params");
    if (params != members.end() && params->is_object())
        request.callback = IntegerField<int32_t>(*params, "callback");
    return request;
}

// What a key does before anything is set for it. The disk-space figure is read at each request, so
// a later SetAvailableDiskSpace shows; 2048 MiB replies {"code":1,"result":2048}.
SdkSimulator::Behaviour DefaultBehaviour(const Key& key) {
    SdkSimulator::Behaviour behaviour;
    if (key.first == "ZendriTool" && key.second == "vrk_getAvailableDiskSpace") {
        behaviour.replyFn = [](const SdkSimulator::Request&) {
            return R"({"code":1,"result":)" + std::to_string(SdkDeviceTool::AvailableDiskSpace()) +
                   "}";
        };
    }
    return behaviour;
}

// The request's channel, not the function that built the answer, decides the envelope and the
// receiver. A raw answer goes out as it is, even when the request has no callback key or session.
void SendAnswer(const SdkSimulator::Request& request, const SdkSimulator::Answer& answer) {
    if (request.channel == SdkSimulator::Channel::NativeMethod) {
        int32_t key = answer.callbackKey;
        if (answer.onRequestCallback && !answer.raw) {
            // A request that names no key has nowhere to be answered.
            if (!request.callback) return;
            key = *request.callback;
        }
        std::string text = answer.raw.value_or(R"({"method_name":")" + std::to_string(key) +
                                               R"(","method_params":)" + answer.params + "}");
        Schedule(SdkSimulator::NativeReceiver, SdkSimulator::NativeReceiverMethod, std::move(text),
                 answer.delayFrames);
        return;
    }
    if (answer.raw) {
        Schedule(SdkSimulator::SessionReceiver, SdkSimulator::SessionReceiverMethod, *answer.raw,
                 answer.delayFrames);
        return;
    }
    // Without a session the platform has nothing to answer to.
    if (!request.session) return;
    SdkSimulator::SendSessionAnswer(*request.session, answer.params, answer.registerType,
                                    answer.delayFrames);
}

}  // namespace

// callbackKey is used whatever key the request names; CallbackAnswer takes the request's own.
SdkSimulator::Answer SdkSimulator::KeyAnswer(int32_t callbackKey, std::string params,
                                             int32_t delayFrames) {
    Answer answer;
    answer.callbackKey = callbackKey;
    answer.params = std::move(params);
    answer.delayFrames = delayFrames;
    return answer;
}

SdkSimulator::Answer SdkSimulator::CallbackAnswer(std::string params, int32_t delayFrames) {
    Answer answer;
    answer.onRequestCallback = true;
    answer.params = std::move(params);
    answer.delayFrames = delayFrames;
    return answer;
}

// args must be JSON text, since it is pasted into the message unquoted; registerType is plain text
// and gets quoted.
SdkSimulator::Answer SdkSimulator::SessionAnswer(std::string args, std::string registerType,
                                                 int32_t delayFrames) {
    Answer answer;
    answer.params = std::move(args);
    answer.registerType = std::move(registerType);
    answer.delayFrames = delayFrames;
    return answer;
}

SdkSimulator::Answer SdkSimulator::RawAnswer(std::string text, int32_t delayFrames) {
    Answer answer;
    answer.raw = std::move(text);
    answer.delayFrames = delayFrames;
    return answer;
}

// Replaces the behaviour whole, built-in default included; the setters below change one part and
// keep the rest.
void SdkSimulator::Set(std::string_view className, std::string_view methodName,
                       Behaviour behaviour) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.behaviours.insert_or_assign(KeyOf(className, methodName), std::move(behaviour));
}

void SdkSimulator::SetReply(std::string_view className, std::string_view methodName,
                            std::string reply) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    const Key key = KeyOf(className, methodName);
    // try_emplace leaves an existing entry alone; a new one starts from the default.
    auto found = state.behaviours.try_emplace(key, DefaultBehaviour(key)).first;
    found->second.reply = std::move(reply);
    // Handle prefers replyFn, so one left here would hide the new reply.
    found->second.replyFn = nullptr;
}

// Answers pile up and are sent in the order added. The key's default reply stays in force.
void SdkSimulator::AddAnswer(std::string_view className, std::string_view methodName,
                             Answer answer) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    const Key key = KeyOf(className, methodName);
    state.behaviours.try_emplace(key, DefaultBehaviour(key))
        .first->second.answers.push_back(std::move(answer));
}

// Holds for later requests until Set or Clear removes it. Such requests are still recorded and
// shown to the observer.
void SdkSimulator::SetFailure(std::string_view className, std::string_view methodName,
                              std::string message) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    const Key key = KeyOf(className, methodName);
    state.behaviours.try_emplace(key, DefaultBehaviour(key)).first->second.failure =
        std::move(message);
}

// The key falls back to its default; messages already scheduled still arrive.
void SdkSimulator::Clear(std::string_view className, std::string_view methodName) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.behaviours.erase(KeyOf(className, methodName));
}

std::vector<SdkSimulator::Request> SdkSimulator::Requests() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.requests;
}

// Takes no lock itself, because Requests() does and locking the mutex twice would deadlock.
// Matches are moved out of the copy that call returns.
std::vector<SdkSimulator::Request> SdkSimulator::Requests(std::string_view className,
                                                          std::string_view methodName) {
    std::vector<Request> found;
    for (Request& request : Requests())
        if (request.className == className && request.methodName == methodName)
            found.push_back(std::move(request));
    return found;
}

void SdkSimulator::ClearRequests() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.requests.clear();
}

// An empty function removes the observer.
void SdkSimulator::SetRequestObserver(std::function<void(const Request&)> observer) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.observer = std::move(observer);
}

// params must be JSON text. Key 7 with {} sends {"method_name":"7","method_params":{}}.
void SdkSimulator::SendNativeCallback(int32_t callbackKey, std::string params,
                                      int32_t delayFrames) {
    Schedule(NativeReceiver, NativeReceiverMethod,
             R"({"method_name":")" + std::to_string(callbackKey) + R"(","method_params":)" +
                 params + "}",
             delayFrames);
}

// Session 5 goes out as the text "5", though requests carry it as a number.
void SdkSimulator::SendSessionAnswer(int64_t session, std::string args, std::string registerType,
                                     int32_t delayFrames) {
    Schedule(SessionReceiver, SessionReceiverMethod,
             R"({"session":")" + std::to_string(session) + R"(","registerType":)" +
                 Quoted(registerType) + R"(,"args":)" + args + "}",
             delayFrames);
}

void SdkSimulator::SendMessage(std::string objectName, std::string method, std::string text,
                               int32_t delayFrames) {
    Schedule(std::move(objectName), std::move(method), std::move(text), delayFrames);
}

void SdkSimulator::ResetForTests() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.behaviours.clear();
    state.requests.clear();
    state.observer = nullptr;
    // Messages already posted cannot be taken back, so they are made stale. Counting on, rather
    // than returning to 0, keeps older ones from matching again.
    ++state.generation;
}

// The behaviour is picked before the observer runs, so settings the observer changes apply from
// the next request. Working on copies lets the observer and replyFn call back into the simulator
// without deadlock.
std::string SdkSimulator::Handle(Channel channel, const std::string& text) {
    Request request = ParseRequest(channel, text);
    Behaviour behaviour;
    std::function<void(const Request&)> observer;
    {
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        state.requests.push_back(request);
        const Key key = KeyOf(request.className, request.methodName);
        const auto found = state.behaviours.find(key);
        behaviour = found != state.behaviours.end() ? found->second : DefaultBehaviour(key);
        observer = state.observer;
    }
    // Outside the lock: the observer may ask the simulator for anything.
    if (observer) observer(request);
    // What the platform cannot route it answers as a failed call.
    if (request.className.empty() || request.methodName.empty())
        return R"({"code":0,"message":"unknown method"})";
    // Thrown ahead of the loop, so a failing request queues no answers.
    if (behaviour.failure) throw JavaException(*behaviour.failure);
    // Answers are queued before the reply goes back, as the platform's
    // bridge does: they can only arrive in a later frame anyway.
    for (const Answer& answer : behaviour.answers) SendAnswer(request, answer);
    return behaviour.replyFn ? behaviour.replyFn(request) : behaviour.reply;
}

}  // namespace Platform
