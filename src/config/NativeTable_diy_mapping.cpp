/*
 * Resolves the columns at each load and finds one row by its integer index, or lists rows by the
 * text of their water or land part.
 */
#include "config/NativeTable_diy_mapping.h"

namespace Logic {

void NativeTable_diy_mapping::LoadTable() {
    NativeTableObject::LoadTable();
    m_Fields = {
        .index = FieldOf("index"),
        .type = FieldOf("type"),
        .waterPart = FieldOf("waterPart"),
        .landPart = FieldOf("landPart"),
    };
}

bool NativeTable_diy_mapping::GetPrimaryKey(int64_t index, Data& data) {
    return FindPrimaryKey(LuaNative::KeyStruct(index), data);
}

bool NativeTable_diy_mapping::Getindex_1(const std::string& waterPart, std::vector<Data>& list) {
    // Both part keys are texts, so only the index name separates this lookup from Getindex_2.
    return FindIndex("index_1", LuaNative::IndexKeyValue(waterPart), m_DataRowsCache, list);
}

bool NativeTable_diy_mapping::Getindex_2(const std::string& landPart, std::vector<Data>& list) {
    return FindIndex("index_2", LuaNative::IndexKeyValue(landPart), m_DataRowsCache, list);
}

}  // namespace Logic
