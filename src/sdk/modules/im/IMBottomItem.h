#pragma once
// One entry of a rich chat card's bottom row: icon, title and what a tap on
// it hands back to the game (any JSON value).
#include <string>
#include <tuple>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ZDRJsonParseObject.h"

namespace Zendri::SDK::IM {

struct IMBottomItem : Core::ZDRJsonParseObject<IMBottomItem> {
    std::string Icon;
    std::string Title;
    ParamValue ClickArgs;

    static constexpr auto JsonProperties() {
        using R = IMBottomItem;
        return std::tuple{Core::Property("Icon", &R::Icon), Core::Property("Title", &R::Title),
                          Core::Property("ClickArgs", &R::ClickArgs)};
    }
};

}  // namespace Zendri::SDK::IM
