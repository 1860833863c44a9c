#pragma once
// The bottom row of a rich chat card: a separator image and its entries.
// Entries are shared so that the scripts can fill an entry after handing it
// over.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "sdk/bridge/ZDRJsonParseObject.h"
#include "sdk/modules/im/IMBottomItem.h"

namespace Zendri::SDK::IM {

struct IMBottomItemConfig : Core::ZDRJsonParseObject<IMBottomItemConfig> {
    std::string SeparatorImg;
    std::vector<std::shared_ptr<IMBottomItem>> BottomItems;

    static constexpr auto JsonProperties() {
        using R = IMBottomItemConfig;
        return std::tuple{Core::Property("SeparatorImg", &R::SeparatorImg),
                          Core::Property("BottomItems", &R::BottomItems)};
    }
};

}  // namespace Zendri::SDK::IM
