/*
 * Resolves the columns at each load and wraps integer arguments as keys for the inherited lookups,
 * one row by id or many by type, item or tab.
 */
#include "config/NativeTable_diy_component.h"

namespace Logic {

void NativeTable_diy_component::LoadTable() {
    NativeTableObject::LoadTable();
    // A column the file lacks becomes none instead of failing the load.
    m_Fields = {
        .id = FieldOf("id"),
        .type = FieldOf("type"),
        .order = FieldOf("order"),
        .quality = FieldOf("quality"),
        .name = FieldOf("name"),
        .icon = FieldOf("icon"),
        .cost = FieldOf("cost"),
        .itemId = FieldOf("itemId"),
        .tab = FieldOf("tab"),
        .activeReward = FieldOf("activeReward"),
        .attr = FieldOf("attr"),
        .power = FieldOf("power"),
    };
}

bool NativeTable_diy_component::GetPrimaryKey(int64_t id, Data& data) {
    return FindPrimaryKey(LuaNative::KeyStruct(id), data);
}

bool NativeTable_diy_component::Getindex_1(int64_t type, std::vector<Data>& list) {
    // The name must stay paired with its key: all three index keys are int64_t, so a swapped name
    // would still compile and search the wrong index. The three lookups share m_DataRowsCache.
    return FindIndex("index_1", LuaNative::IndexKeyValue(type), m_DataRowsCache, list);
}

bool NativeTable_diy_component::Getindex_2(int64_t itemId, std::vector<Data>& list) {
    return FindIndex("index_2", LuaNative::IndexKeyValue(itemId), m_DataRowsCache, list);
}

bool NativeTable_diy_component::Getindex_3(int64_t tab, std::vector<Data>& list) {
    return FindIndex("index_3", LuaNative::IndexKeyValue(tab), m_DataRowsCache, list);
}

}  // namespace Logic
