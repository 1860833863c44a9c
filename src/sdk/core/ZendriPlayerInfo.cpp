#include "sdk/core/ZendriPlayerInfo.h"

#include <cstdio>
#include <utility>

#include "sdk/bridge/BridgeJson.h"

namespace Zendri::SDK {

namespace {

// Only what JSON itself requires is escaped: the platform side reads the
// record as UTF-8 text.
void WriteText(const std::string& text, std::string& out) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void WriteValue(const ParamValue& value, std::string& out) {
    if (const std::string* text = value.Get<std::string>()) return WriteText(*text, out);
    if (const ParamList* list = value.Get<ParamList>()) {
        out += '[';
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (i) out += ',';
            WriteValue((*list)[i], out);
        }
        out += ']';
        return;
    }
    if (const ParamTable* table = value.Get<ParamTable>()) {
        out += '{';
        bool first = true;
        for (const auto& entry : *table) {
            if (!first) out += ',';
            first = false;
            WriteText(entry.key, out);
            out += ':';
            WriteValue(entry.value, out);
        }
        out += '}';
        return;
    }
    // Numbers, flags and nothing read the same in either writer.
    BridgeJson::Write(value, out);
}

}  // namespace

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
    std::string out;
    WriteValue(ParamValue(record), out);
    return out;
}

}  // namespace Zendri::SDK
