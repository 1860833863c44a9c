#pragma once
// A conversation of the game's assistant in the chat list. It carries
// nothing yet: its table form is an empty object.
#include <tuple>

#include "sdk/bridge/ZDRJsonParseObject.h"

namespace Zendri::SDK::IM {

struct GameAssistantInfo : Core::ZDRJsonParseObject<GameAssistantInfo> {
    static constexpr auto JsonProperties() { return std::tuple{}; }
};

}  // namespace Zendri::SDK::IM
