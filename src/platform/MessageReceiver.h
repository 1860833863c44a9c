#pragma once
// How the platform side talks back to the game: a text message for a method of
// a scene object found by name, delivered on the main thread. A component
// that takes such messages derives from MessageReceiver and answers the method
// names it knows.
//
//     class SDK2OrvelManager : public Platform::MessageReceiver {
//         bool ReceiveMessage(std::string_view method, const std::string& text) override;
//     };
//     Platform::MessageReceiver::Deliver("SDK2OrvelManager", "SDK2Orvel", R"({"session":"0"})");
#include <string>
#include <string_view>

#include "engine/Behaviour.h"

namespace Platform {

class MessageReceiver : public Orvel::Behaviour {
public:
    // True when this component has a method of that name (and ran it).
    virtual bool ReceiveMessage(std::string_view method, const std::string& text) = 0;

    // Hands the text to the first receiver of the first active scene object
    // with that name that knows the method. A missing object or method is
    // logged as a warning and the message is dropped. An exception from the
    // method is left to the caller (the engine logs those of its posts).
    // Main thread only.
    static bool Deliver(std::string_view objectName, std::string_view method,
                        const std::string& text);
};

}  // namespace Platform
