/*
 * Turns a run of numbers in a script table into calls of a manager's apply function. Init takes
 * the table and fills the two dictionaries, from which ValueStr and WidgetName answer the ids
 * found in records. RunPass looks at the table and the index only after sending its message, so
 * what the handler writes there is still applied in the same pass.
 */
#include "worldmap/MapCommandBuffer.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/HostSendMsgToLua.h"
#include "engine/Debug.h"
#include "native/LuaArraySlots.h"

namespace {

void AddEntry(std::unordered_map<int32_t, std::string>& dic, int32_t key, std::string value,
              const char* what) {
    if (!dic.try_emplace(key, std::move(value)).second)
        throw std::invalid_argument(std::string(what) + " key " + std::to_string(key) +
                                    " is already registered");
}

// Entries with integer keys; a text value is required of those.
void AddList(std::unordered_map<int32_t, std::string>& dic, const Lua::Table& list,
             const char* what) {
    if (list.IsNil()) return;
    list.ForEach([&](const Lua::Value& key, const Lua::Value& value) {
        if (!key.IsInteger()) return;
        const auto k = key.As<int64_t>();
        // Checked before narrowing, since 4294967297 would otherwise turn into key 1 and clash
        // with a real entry or pose as one.
        if (k < std::numeric_limits<int32_t>::min() || k > std::numeric_limits<int32_t>::max())
            return;
        AddEntry(dic, static_cast<int32_t>(k), value.As<std::string>(), what);
    });
}

const std::string* Find(const std::unordered_map<int32_t, std::string>& dic,
                        std::optional<int32_t> id) {
    if (!id) return nullptr;
    const auto it = dic.find(*id);
    return it == dic.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<int32_t> MapCommandBuffer::Record::Int(double slot) {
    // NaN fails both comparisons.
    if (!(slot > -2147483649.0 && slot < 2147483648.0)) return std::nullopt;
    // The bounds lie one past int32 because the fraction is cut off: 2147483647.9 still gives
    // 2147483647, while casting a value further out would be undefined.
    return static_cast<int32_t>(slot);
}

int MapCommandBuffer::Record::Opcode(double slot) {
    // A slot of 3.5 truncates to 3, differs from it and gives 0, so a fraction never selects a
    // neighbouring opcode.
    const auto op = Int(slot);
    return op && *op == slot ? *op : 0;
}

void MapCommandBuffer::Init(Lua::Table buffer, const Lua::Table& valueStrList,
                            const Lua::Table& widgetNameList) {
    bufferData = std::move(buffer);
    AddList(valueStrDic, valueStrList, "value text");
    AddList(widgetNameDic, widgetNameList, "widget name");
}

void MapCommandBuffer::AddVauleStrDic(int32_t key, std::string value) {
    AddEntry(valueStrDic, key, std::move(value), "value text");
}

const std::string* MapCommandBuffer::ValueStr(std::optional<int32_t> id) const {
    return Find(valueStrDic, id);
}

const std::string* MapCommandBuffer::WidgetName(std::optional<int32_t> id) const {
    return Find(widgetNameDic, id);
}

void MapCommandBuffer::RunPass(int32_t messageId, std::string_view managerName,
                               const Orvel::Object* owner, LengthOf lengthOf, const Apply& apply) {
    if (!refreshTag) return;
    // Lowered before the message, so that a handler raising it again leaves it up for the next
    // pass.
    refreshTag = false;
    const Orvel::Ref<const Orvel::Object> self(owner);
    HostSendMsgToLua::Instance()->sendMsg(messageId);
    if (self.IsNull() || bufferData.IsNil()) return;

    const Lua::ArraySlots slots(bufferData);
    const auto missing = [&](int64_t slot) {
        if (!slots.Alive()) return;
        Orvel::Debug::LogError(std::string(managerName) + ": slot " + std::to_string(slot) +
                               " of the command table holds no number");
    };
    Record record;
    // 64-bit positions: r + 6 never wraps, whatever bufferIndex says.
    int64_t r = 1;
    // With bufferIndex 10, records of 4 and 5 numbers start at slots 1 and 5, and the walk stops
    // at 10.
    while (r < bufferIndex) {
        if (!slots.Number(r + 1, record.opcode)) return missing(r + 1);
        if (!slots.Number(r, record.target)) return missing(r);
        const int length = lengthOf(record.opcode);
        // At most four arguments fit, so lengthOf must not answer more than 6. The record is
        // reused: after a longer one, a shorter one still carries old values in its unread args.
        for (int i = 2; i < length; ++i)
            if (!slots.Number(r + i, record.args[i - 2])) return missing(r + i);
        apply(record);
        if (self.IsNull()) return;
        r += length;
    }
}
