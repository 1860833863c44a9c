/*
 * Builds the player record for the online report, checks that it is filled and writes it as JSON.
 */
#include "sdk/core/ZendriPlayerInfo.h"

#include <utility>

#include "sdk/bridge/BridgeJson.h"

namespace Zendri::SDK {

// An absent zone and an empty one both end as "0", while "7" stays "7"; an absent extension
// becomes an empty table, so ToJson has a table to write.
ZendriPlayerInfo::ZendriPlayerInfo(std::string id, std::string name, std::string serverId,
                                   std::optional<std::string> zoneId, std::string vipLevel,
                                   std::optional<ParamTable> extension)
    : ID(std::move(id)),
      Name(std::move(name)),
      ServerID(std::move(serverId)),
      ZoneID(zoneId && !zoneId->empty() ? std::move(*zoneId) : "0"),
      VipLevel(std::move(vipLevel)),
      Extension(extension ? std::move(*extension) : ParamTable{}) {}

bool ZendriPlayerInfo::IsValid() const {
    return !ID.empty() && !Name.empty() && !ServerID.empty() && !VipLevel.empty();
}

std::string ZendriPlayerInfo::ToJson() const {
    const ParamTable record{{"playerId", ID},       {"playerName", Name}, {"serverId", ServerID},
                            {"vipLevel", VipLevel}, {"zoneId", ZoneID},   {"extension", Extension}};
    return BridgeJson::WriteUtf8(ParamValue(record));
}

}  // namespace Zendri::SDK
