#include "platform/SdkSimulator.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/MainThread.h"
#include "engine/Time.h"
#include "platform/AndroidJavaClass.h"
#include "platform/MessageReceiver.h"
#include "platform/SdkDeviceTool.h"

namespace Platform {

namespace {

// The platform side reads only the routing fields of a request: the top-level
// members of one JSON object, each kept as its raw JSON text.
class RequestScanner {
public:
    explicit RequestScanner(std::string_view text) : text_(text) {}

    bool Members(std::map<std::string, std::string_view, std::less<>>& out) {
        Space();
        if (!Take('{')) return false;
        Space();
        if (Take('}')) return AtEnd();
        for (;;) {
            Space();
            std::string key;
            if (!String(&key)) return false;
            Space();
            if (!Take(':')) return false;
            Space();
            const std::size_t start = pos_;
            if (!Skip(0)) return false;
            out[key] = text_.substr(start, pos_ - start);
            Space();
            if (Take(',')) continue;
            return Take('}') && AtEnd();
        }
    }

    // A JSON string's text; ASCII escapes and \u of the basic plane.
    static std::optional<std::string> Text(std::string_view raw) {
        RequestScanner scanner(raw);
        std::string out;
        if (!scanner.String(&out) || !scanner.AtEnd()) return std::nullopt;
        return out;
    }

    template <class I>
    static std::optional<I> Integer(std::string_view raw) {
        I value{};
        auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
        if (ec != std::errc() || end != raw.data() + raw.size()) return std::nullopt;
        return value;
    }

private:
    static constexpr int kMaxDepth = 256;

    bool Skip(int depth) {
        if (depth > kMaxDepth || pos_ >= text_.size()) return false;
        const char c = text_[pos_];
        if (c == '"') return String(nullptr);
        if (c == '{' || c == '[') return Container(depth, c == '{' ? '}' : ']');
        const std::size_t start = pos_;
        while (pos_ < text_.size() &&
               std::string_view(",}] \t\r\n").find(text_[pos_]) == std::string_view::npos)
            ++pos_;
        return pos_ > start;
    }

    bool Container(int depth, char close) {
        ++pos_;
        Space();
        if (Take(close)) return true;
        for (;;) {
            Space();
            if (close == '}') {
                if (!String(nullptr)) return false;
                Space();
                if (!Take(':')) return false;
                Space();
            }
            if (!Skip(depth + 1)) return false;
            Space();
            if (Take(',')) continue;
            return Take(close);
        }
    }

    bool String(std::string* out) {
        if (!Take('"')) return false;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                if (out) *out += c;
                continue;
            }
            if (pos_ >= text_.size()) return false;
            const char e = text_[pos_++];
            if (e == 'u') {
                if (pos_ + 4 > text_.size()) return false;
                const auto unit = HexUnit(text_.substr(pos_, 4));
                if (!unit) return false;
                pos_ += 4;
                if (out) AppendUtf8(*out, *unit);
                continue;
            }
            if (out) *out += Unescaped(e);
        }
        return false;
    }

    static std::optional<uint32_t> HexUnit(std::string_view digits) {
        uint32_t unit = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), unit, 16);
        if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return unit;
    }

    static char Unescaped(char e) {
        switch (e) {
            case 'b':
                return '\b';
            case 'f':
                return '\f';
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 't':
                return '\t';
            default:
                return e;
        }
    }

    static void AppendUtf8(std::string& out, uint32_t unit) {
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }

    bool Take(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool AtEnd() {
        Space();
        return pos_ == text_.size();
    }
    void Space() {
        while (pos_ < text_.size() &&
               std::string_view(" \t\r\n").find(text_[pos_]) != std::string_view::npos)
            ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

using Key = std::pair<std::string, std::string>;

struct State {
    std::mutex mutex;
    std::map<Key, SdkSimulator::Behaviour, std::less<>> behaviours;
    std::vector<SdkSimulator::Request> requests;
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

void PostPending(std::shared_ptr<const Pending> pending) {
    Orvel::MainThread::Post([pending] {
        {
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
    pending->dueFrame = Orvel::Time::frameCount() + std::max(delayFrames, 1);
    {
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        pending->generation = state.generation;
    }
    PostPending(std::move(pending));
}

SdkSimulator::Request ParseRequest(SdkSimulator::Channel channel, const std::string& text) {
    SdkSimulator::Request request;
    request.channel = channel;
    request.text = text;
    std::map<std::string, std::string_view, std::less<>> members;
    if (!RequestScanner(text).Members(members)) return request;
    const bool session = channel == SdkSimulator::Channel::Session;
    const auto field = [&](const char* name) -> std::string_view {
        const auto found = members.find(name);
        return found == members.end() ? std::string_view() : found->second;
    };
    request.className =
        RequestScanner::Text(field(session ? "className" : "method_class")).value_or("");
    request.methodName =
        RequestScanner::Text(field(session ? "methodName" : "method_name")).value_or("");
    if (session) {
        request.session = RequestScanner::Integer<int64_t>(field("session"));
        request.registerType = RequestScanner::Integer<int32_t>(field("registerType"));
    }
    return request;
}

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

void SendAnswer(const SdkSimulator::Request& request, const SdkSimulator::Answer& answer) {
    if (request.channel == SdkSimulator::Channel::NativeMethod) {
        std::string text =
            answer.raw.value_or(R"({"method_name":")" + std::to_string(answer.callbackKey) +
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

SdkSimulator::Answer SdkSimulator::KeyAnswer(int32_t callbackKey, std::string params,
                                             int32_t delayFrames) {
    Answer answer;
    answer.callbackKey = callbackKey;
    answer.params = std::move(params);
    answer.delayFrames = delayFrames;
    return answer;
}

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
    auto found = state.behaviours.try_emplace(key, DefaultBehaviour(key)).first;
    found->second.reply = std::move(reply);
    found->second.replyFn = nullptr;
}

void SdkSimulator::AddAnswer(std::string_view className, std::string_view methodName,
                             Answer answer) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    const Key key = KeyOf(className, methodName);
    state.behaviours.try_emplace(key, DefaultBehaviour(key))
        .first->second.answers.push_back(std::move(answer));
}

void SdkSimulator::SetFailure(std::string_view className, std::string_view methodName,
                              std::string message) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    const Key key = KeyOf(className, methodName);
    state.behaviours.try_emplace(key, DefaultBehaviour(key)).first->second.failure =
        std::move(message);
}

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

void SdkSimulator::SendNativeCallback(int32_t callbackKey, std::string params,
                                      int32_t delayFrames) {
    Schedule(NativeReceiver, NativeReceiverMethod,
             R"({"method_name":")" + std::to_string(callbackKey) + R"(","method_params":)" +
                 params + "}",
             delayFrames);
}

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
    ++state.generation;
}

std::string SdkSimulator::Handle(Channel channel, const std::string& text) {
    Request request = ParseRequest(channel, text);
    Behaviour behaviour;
    {
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        state.requests.push_back(request);
        const Key key = KeyOf(request.className, request.methodName);
        const auto found = state.behaviours.find(key);
        behaviour = found != state.behaviours.end() ? found->second : DefaultBehaviour(key);
    }
    // What the platform cannot route it answers as a failed call.
    if (request.className.empty() || request.methodName.empty())
        return R"({"code":0,"message":"unknown method"})";
    if (behaviour.failure) throw JavaException(*behaviour.failure);
    // Answers are queued before the reply goes back, as the platform's
    // bridge does: they can only arrive in a later frame anyway.
    for (const Answer& answer : behaviour.answers) SendAnswer(request, answer);
    return behaviour.replyFn ? behaviour.replyFn(request) : behaviour.reply;
}

}  // namespace Platform
