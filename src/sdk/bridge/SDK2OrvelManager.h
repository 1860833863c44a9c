#pragma once
// The answer receiver of the session transport, on the scene object
// "SDK2OrvelManager": the platform side sends its answers as messages for the
// method "SDK2Orvel", {"session": "7", "registerType": "AsyncCallback",
// "args": {...}}.
#include <string>
#include <string_view>

#include "platform/MessageReceiver.h"

namespace Zendri::SDK {

class SDK2OrvelManager : public Platform::MessageReceiver {
public:
    // Dispatches one answer through OrvelAgent. An answer that is not a JSON
    // object raises std::runtime_error; an empty text is ignored.
    void SDK2Orvel(const std::string& args);
    void Init();

    bool ReceiveMessage(std::string_view method, const std::string& text) override;
};

}  // namespace Zendri::SDK
