#pragma once
// The platform simulator's behaviour as data: a JSON file read whole and
// checked whole before any of it reaches the simulator, so a bad file changes
// nothing.
//
//     {
//       "methods": {
//         "ZendriAccount": {
//           "vrk_login": {
//             "reply": {"code": 1},
//             "answers": [{"callbackKey": 200, "delayFrames": 3,
//                          "params": {"action": 0, "data": {"userId": "1001"}}}]
//           },
//           "vrk_isAccountBind": {"failure": "no account service"}
//         },
//         "ZendriSDK": {
//           "vrk_uploadLog": {"answers": [{"args": {"isSuccess": true}}]}
//         }
//       },
//       "events": [
//         {"frame": 40, "callbackKey": 200, "params": {"action": 2}},
//         {"frame": 50, "session": 3, "registerType": "Listener", "args": {}}
//       ]
//     }
//
// A method may have "reply" (an object or array is sent as its JSON text, a
// string as that text exactly), "answers" and "failure" (the message of the
// platform's exception). An answer goes to the request's transport and is one
// of: {"callbackKey", "params"} (the callback-key transport), {"args",
// "registerType"} (the request's session; "AsyncCallback" unless
// "Listener"), {"raw"} (that message text as is); each may have
// "delayFrames" (at least 1, default 1). "params" and "args" are any JSON
// value, "{}" when left out. An event is sent on its own at "frame" (at
// least 1): a callback-key message {"callbackKey", "params"} or a session
// message {"session", "args", "registerType"}. Any other field is an error
// that names its place.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/SdkSimulator.h"

class SdkAnswers {
public:
    // The file's behaviours, or nothing with `error` naming the place.
    static std::optional<SdkAnswers> Read(const std::filesystem::path& file, std::string& error);
    static std::optional<SdkAnswers> Parse(std::string_view text, std::string& error);

    // Hands every behaviour to the simulator and schedules every event.
    void Apply() const;

    // One method's behaviour, as the simulator takes it.
    struct Method {
        std::string className;
        std::string methodName;
        std::optional<std::string> reply;
        std::vector<Platform::SdkSimulator::Answer> answers;
        std::optional<std::string> failure;
    };
    // One message the platform sends on its own: on the callback-key
    // transport when callbackKey is set, else to the session.
    struct Event {
        int32_t frame = 1;
        std::optional<int32_t> callbackKey;
        int64_t session = 0;
        std::string params;
        std::string registerType;
    };

private:
    SdkAnswers(std::vector<Method> methods, std::vector<Event> events)
        : methods_(std::move(methods)), events_(std::move(events)) {}

    std::vector<Method> methods_;
    std::vector<Event> events_;
};
