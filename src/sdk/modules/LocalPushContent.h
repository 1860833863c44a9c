#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK {

// What a local notification shows. Members left unset travel as null.
class LocalPushContent {
public:
    LocalPushContent(std::optional<std::string> title, std::optional<std::string> body)
        : title(std::move(title)), body(std::move(body)) {}

    // {"body", "extras", "title", "subTitle", "sound", "badge"}.
    ParamTable ToJson() const;

    std::optional<std::string> title;
    std::optional<std::string> subTitle;
    std::optional<std::string> body;
    std::optional<std::string> sound;
    int32_t badge = 0;
    std::optional<ParamTable> extras;
};

}  // namespace Zendri::SDK
