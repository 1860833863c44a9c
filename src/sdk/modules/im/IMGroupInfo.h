#pragma once
// A chat group as a group-update answer names it. It carries nothing yet:
// reading one from any object gives an empty record.
#include <tuple>

#include "sdk/bridge/ZDRJsonParseObject.h"

namespace Zendri::SDK::IM {

struct IMGroupInfo : Core::ZDRJsonParseObject<IMGroupInfo> {
    static constexpr auto JsonProperties() { return std::tuple{}; }
};

}  // namespace Zendri::SDK::IM
