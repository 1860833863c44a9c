/*
 * Reads a JSON description of simulated platform behaviour into plain records and later hands
 * these to the simulator. Parse builds the JSON tree under a depth limit, then walks its methods
 * and events through small checking helpers. A helper that meets a fault throws a Fault carrying
 * the path to the bad value, which Parse turns into the error text. Records are collected in local
 * vectors and become an SdkAnswers only when the whole walk succeeds. Only Apply touches the
 * simulator.
 */
#include "game/SdkAnswers.h"

#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Time.h"

namespace {

using Json = nlohmann::ordered_json;
using Platform::SdkSimulator;

// Deeper files are refused rather than read by deep recursion.
constexpr int kMaxDepth = 256;

// A fault in the file: where it is and what is wrong there.
struct Fault {
    // The path from the root, such as methods.ZendriSDK.vrk_uploadLog.answers[0].delayFrames;
    // empty for the root itself.
    std::string place;
    std::string what;
};

// The root's empty path adds no dot, so its field events is named "events" and not ".events".
std::string Member(const std::string& place, const std::string& name) {
    return place.empty() ? name : place + "." + name;
}

std::string Item(const std::string& place, std::size_t index) {
    return place + "[" + std::to_string(index) + "]";
}

// Hands back the same reference it was given, so a check can wrap a value inside a larger
// expression without copying the tree.
const Json& Object(const Json& value, const std::string& place) {
    if (!value.is_object()) throw Fault{place, "must be an object"};
    return value;
}

// Stops at the first field outside the known list. The fault's place is the object and the field's
// name goes into the message.
void OnlyFields(const Json& object, const std::string& place,
                std::initializer_list<std::string_view> known) {
    for (const auto& [name, value] : object.items()) {
        bool found = false;
        for (std::string_view field : known) found |= name == field;
        if (!found) throw Fault{place, "unknown field \"" + name + "\""};
    }
}

// The pointer leads into the tree and is valid as long as the tree is. A field that is present
// with the value null gives a non-null pointer, so it does not count as left out.
const Json* Find(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// Accepts whole numbers from least up to the largest value of I. The parser stores a literal
// without a minus sign as unsigned, so each form is compared within its own type before any
// narrowing: 3000000000 is refused for int32_t because it exceeds 2147483647, and 3.0 is refused
// because it is stored as floating point.
template <class I>
I Integer(const Json& value, const std::string& place, I least) {
    const bool fits =
        value.is_number_integer() &&
        (value.is_number_unsigned()
             ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<I>::max())
             : value.get<int64_t>() >= std::numeric_limits<I>::min() &&
                   value.get<int64_t>() <= std::numeric_limits<I>::max());
    // The range test must come first: only after it is the conversion to int64_t known to keep the
    // value, for an unsigned number beyond that type would wrap.
    if (!fits || value.get<int64_t>() < least)
        throw Fault{place, "must be a whole number from " + std::to_string(least) + " to " +
                               std::to_string(std::numeric_limits<I>::max())};
    return static_cast<I>(value.get<int64_t>());
}

std::string Text(const Json& value, const std::string& place) {
    if (!value.is_string()) throw Fault{place, "must be a text"};
    return value.get<std::string>();
}

// A message's JSON value as the text the platform sends.
std::string JsonText(const Json* value) {
    // Writes compact text with the fields in file order, as ordered_json keeps them. The strict
    // handler throws on a string that is not UTF-8, and Parse catches that. An explicit null
    // becomes "null", not "{}".
    return value ? value->dump(-1, ' ', false, Json::error_handler_t::strict) : "{}";
}

std::string RegisterType(const Json* value, const std::string& place) {
    if (!value) return "AsyncCallback";
    std::string type = Text(*value, place);
    if (type != "AsyncCallback" && type != "Listener")
        throw Fault{place, "must be \"AsyncCallback\" or \"Listener\""};
    return type;
}

// Exactly one of the fields that decide a message's kind.
const char* KindOf(const Json& object, const std::string& place,
                   std::initializer_list<const char*> kinds) {
    // The quoted list is built before the search so that both messages can show every choice, for
    // example "callbackKey", "session".
    std::string names;
    for (const char* name : kinds)
        names += (names.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    const char* kind = nullptr;
    for (const char* name : kinds) {
        if (!Find(object, name)) continue;
        if (kind) throw Fault{place, "takes only one of " + names};
        kind = name;
    }
    // The returned pointer is one of the caller's string literals, so it stays valid after the
    // list is gone.
    if (!kind) throw Fault{place, "needs one of " + names};
    return kind;
}

// Fields are checked twice: first against those of every kind, then, once the kind is known,
// against those of that kind alone. So {"raw": "x", "params": {}} passes the first check, is found
// to be of kind raw, and fails the last one with params as an unknown field.
SdkSimulator::Answer ReadAnswer(const Json& value, const std::string& place) {
    const Json& object = Object(value, place);
    // A misspelt field is told as such, not as a missing kind.
    OnlyFields(object, place,
               {"callbackKey", "params", "args", "registerType", "raw", "delayFrames"});
    const std::string_view kind = KindOf(object, place, {"callbackKey", "args", "raw"});
    const Json* delay = Find(object, "delayFrames");
    const int32_t delayFrames =
        delay ? Integer<int32_t>(*delay, Member(place, "delayFrames"), 1) : 1;
    if (kind == "callbackKey") {
        OnlyFields(object, place, {"callbackKey", "params", "delayFrames"});
        // The lower bound is the type's own minimum, so negative keys are accepted here, unlike
        // session numbers in ReadEvent.
        return SdkSimulator::KeyAnswer(
            Integer<int32_t>(object["callbackKey"], Member(place, "callbackKey"),
                             std::numeric_limits<int32_t>::min()),
            JsonText(Find(object, "params")), delayFrames);
    }
    if (kind == "args") {
        OnlyFields(object, place, {"args", "registerType", "delayFrames"});
        return SdkSimulator::SessionAnswer(
            JsonText(Find(object, "args")),
            RegisterType(Find(object, "registerType"), Member(place, "registerType")), delayFrames);
    }
    OnlyFields(object, place, {"raw", "delayFrames"});
    return SdkSimulator::RawAnswer(Text(object["raw"], Member(place, "raw")), delayFrames);
}

// A string passes through without quotes or escapes, while {"code": 1} becomes the text
// {"code":1}. Numbers, booleans and null are refused, though a message's params may be any of
// them.
std::string ReplyText(const Json& value, const std::string& place) {
    if (value.is_string()) return value.get<std::string>();
    if (!value.is_object() && !value.is_array())
        throw Fault{place, "must be an object, an array or a text"};
    return JsonText(&value);
}

SdkAnswers::Method ReadMethod(const std::string& className, const std::string& methodName,
                              const Json& value, const std::string& place) {
    const Json& object = Object(value, place);
    OnlyFields(object, place, {"reply", "answers", "failure"});
    // Reply and failure start unset, which differs from an empty text: Apply passes an empty text
    // on but skips an unset one.
    SdkAnswers::Method method{className, methodName, {}, {}, {}};
    if (const Json* reply = Find(object, "reply"))
        method.reply = ReplyText(*reply, Member(place, "reply"));
    if (const Json* failure = Find(object, "failure"))
        method.failure = Text(*failure, Member(place, "failure"));
    if (const Json* list = Find(object, "answers")) {
        const std::string listPlace = Member(place, "answers");
        if (!list->is_array()) throw Fault{listPlace, "must be an array"};
        for (std::size_t i = 0; i < list->size(); ++i)
            method.answers.push_back(ReadAnswer((*list)[i], Item(listPlace, i)));
    }
    return method;
}

// Works like ReadAnswer, with a wide field check followed by a narrow one. The kind is settled
// before frame is looked for, so an event lacking both is told about the kind first.
SdkAnswers::Event ReadEvent(const Json& value, const std::string& place) {
    const Json& object = Object(value, place);
    OnlyFields(object, place,
               {"frame", "callbackKey", "params", "session", "args", "registerType"});
    const std::string_view kind = KindOf(object, place, {"callbackKey", "session"});
    const Json* frame = Find(object, "frame");
    if (!frame) throw Fault{place, "needs \"frame\""};
    SdkAnswers::Event event;
    event.frame = Integer<int32_t>(*frame, Member(place, "frame"), 1);
    if (kind == "callbackKey") {
        OnlyFields(object, place, {"frame", "callbackKey", "params"});
        event.callbackKey = Integer<int32_t>(object["callbackKey"], Member(place, "callbackKey"),
                                             std::numeric_limits<int32_t>::min());
        event.params = JsonText(Find(object, "params"));
        return event;
    }
    OnlyFields(object, place, {"frame", "session", "args", "registerType"});
    // callbackKey stays unset on this path, and that is how Apply recognises a session message.
    // The args text is stored in params, which both kinds share.
    event.session = Integer<int64_t>(object["session"], Member(place, "session"), 0);
    event.params = JsonText(Find(object, "args"));
    event.registerType = RegisterType(Find(object, "registerType"), Member(place, "registerType"));
    return event;
}

}  // namespace

// On failure the error starts with the file's path, whether the file could not be read or Parse
// refused its content.
std::optional<SdkAnswers> SdkAnswers::Read(const std::filesystem::path& file, std::string& error) {
    std::error_code fsError;
    std::ifstream in;
    // The error_code overload reports a missing path as false instead of throwing. Directories are
    // ruled out here as well, so in stays closed for both and the check below catches them.
    if (std::filesystem::is_regular_file(file, fsError)) in.open(file, std::ios::binary);
    std::ostringstream text;
    // An empty file copies nothing and so sets failbit on text: it is read,
    // and then refused as not JSON.
    if (in.is_open()) text << in.rdbuf();
    if (!in.is_open() || in.bad()) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    auto answers = Parse(text.str(), error);
    if (!answers) error = file.string() + ": " + error;
    return answers;
}

std::optional<SdkAnswers> SdkAnswers::Parse(std::string_view text, std::string& error) {
    bool tooDeep = false;
    // Once the limit is passed, the callback rejects everything that follows, so the tree stops
    // growing while the parser still runs to the end of the text.
    const auto limitDepth = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxDepth) tooDeep = true;
        return !tooDeep;
    };
    Json root;
    try {
        root = Json::parse(text, limitDepth);
    } catch (const Json::exception& e) {
        // The text may also break the syntax after the limit was passed; the depth is then the
        // fault reported.
        error = tooDeep ? "nests deeper than " + std::to_string(kMaxDepth) + " levels"
                        : std::string("not JSON: ") + e.what();
        return std::nullopt;
    }
    // Rejecting values does not make the parser throw, so the flag must be tested before root,
    // which may have been discarded, is used.
    if (tooDeep) {
        error = "nests deeper than " + std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    std::vector<Method> methods;
    std::vector<Event> events;
    try {
        // Both top-level fields are optional, so an empty object is accepted and yields no
        // behaviour at all.
        OnlyFields(Object(root, ""), "", {"methods", "events"});
        if (const Json* list = Find(root, "methods")) {
            // The first level of keys gives class names and the second gives method names, and
            // both go into the place, as in methods.ZendriAccount.vrk_login.
            for (const auto& [className, perClass] : Object(*list, "methods").items()) {
                const std::string classPlace = Member("methods", className);
                for (const auto& [methodName, behaviour] : Object(perClass, classPlace).items())
                    methods.push_back(ReadMethod(className, methodName, behaviour,
                                                 Member(classPlace, methodName)));
            }
        }
        if (const Json* list = Find(root, "events")) {
            if (!list->is_array()) throw Fault{"events", "must be an array"};
            for (std::size_t i = 0; i < list->size(); ++i)
                events.push_back(ReadEvent((*list)[i], Item("events", i)));
        }
    } catch (const Fault& fault) {
        // Fault does not derive from std::exception, so it needs this handler of its own. Only the
        // root has an empty place, and it gets a readable name here.
        error =
            (fault.place.empty() ? std::string("the top level") : fault.place) + ": " + fault.what;
        return std::nullopt;
    } catch (const Json::exception& e) {
        // A text that is not UTF-8 cannot be written back as JSON.
        error = std::string("bad text: ") + e.what();
        return std::nullopt;
    }
    return SdkAnswers(std::move(methods), std::move(events));
}

// Keeps the records, so each further call hands all of them to the simulator again, with the event
// delays worked out from the frame at that time.
void SdkAnswers::Apply() const {
    for (const Method& method : methods_) {
        if (method.reply)
            SdkSimulator::SetReply(method.className, method.methodName, *method.reply);
        for (const SdkSimulator::Answer& answer : method.answers)
            SdkSimulator::AddAnswer(method.className, method.methodName, answer);
        if (method.failure)
            SdkSimulator::SetFailure(method.className, method.methodName, *method.failure);
    }
    // A frame already past is sent in the next frame.
    const int32_t now = Orvel::Time::frameCount();
    for (const Event& event : events_) {
        // The simulator takes a delay, not a frame number. At frame 10 an event for frame 40 gets
        // a delay of 30, and one for frame 10 itself gets 1, since the current frame also counts
        // as past.
        const int32_t delay = event.frame > now ? event.frame - now : 1;
        // Tests whether a key was given, not its value, so a key of 0 still goes out as a
        // callback-key message.
        if (event.callbackKey)
            SdkSimulator::SendNativeCallback(*event.callbackKey, event.params, delay);
        else
            SdkSimulator::SendSessionAnswer(event.session, event.params, event.registerType, delay);
    }
}
