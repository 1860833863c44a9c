/*
 * Reopens the table with its columns resolved by name, and finds a row by its text key.
 */
#include "config/NativeTable_audio.h"

namespace Logic {

void NativeTable_audio::LoadTable() {
    // The base must open the table first, as FieldOf searches the one held now.
    NativeTableObject::LoadTable();
    m_Fields = {
        .name = FieldOf("name"),
        .path = FieldOf("path"),
        .loop = FieldOf("loop"),
        .type = FieldOf("type"),
        .volume = FieldOf("volume"),
        .pitch = FieldOf("pitch"),
        .minDistance = FieldOf("minDistance"),
        .maxDistance = FieldOf("maxDistance"),
        .priority = FieldOf("priority"),
    };
}

bool NativeTable_audio::GetPrimaryKey(const std::string& name, Data& data) {
    return FindPrimaryKey(LuaNative::KeyStruct(name), data);
}

}  // namespace Logic
