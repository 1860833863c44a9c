/*
 * Reads the fields that several kinds of answers share. UnreadRecord builds a registry record that
 * parses two fields before its callback runs, and DataObject takes out the nested object.
 */
#include "sdk/modules/AnswerRecords.h"

#include "sdk/bridge/ParamConvert.h"

namespace Zendri::SDK {

CallMethodInfoPtr UnreadRecord(UnreadCallback callback, ScriptLife life) {
    return LivingRecord<bool, int32_t>(
        std::move(life),
        [](const ParamTable* info, bool& isSuccess, int32_t& unreadCount) {
            isSuccess = ReadFlag(Field(info, "isSuccess"));
            unreadCount = ReadInt(Field(info, "unreadCount"));
        },
        std::move(callback));
}

std::optional<ParamTable> DataObject(const ParamTable* info) {
    const ParamValue& data = Field(info, "data");
    // A null is a valid answer without data, whereas a string or number here throws.
    if (data.IsNull()) return std::nullopt;
    if (const ParamTable* table = data.Get<ParamTable>()) return *table;
    throw ParamTypeError(std::string("\"data\" is a ") + data.TypeName() + ", not an object");
}

}  // namespace Zendri::SDK
