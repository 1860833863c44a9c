#pragma once
#include <optional>
#include <string>

#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK {

// The player as the online report describes them.
class ZendriPlayerInfo {
public:
    ZendriPlayerInfo() = default;
    // An empty zone id becomes "0".
    ZendriPlayerInfo(std::string id, std::string name, std::string serverId,
                     std::optional<std::string> zoneId, std::string vipLevel,
                     std::optional<ParamTable> extension);

    // Every field the platform side needs is filled (the zone has a default).
    bool IsValid() const;
    // Compact JSON with text outside ASCII left as UTF-8; the request escapes
    // it once more as a whole.
    std::string ToJson() const;

    std::string ID;
    std::string Name;
    std::string ServerID;
    std::string ZoneID = "0";
    std::string VipLevel;
    ParamTable Extension;
};

}  // namespace Zendri::SDK
