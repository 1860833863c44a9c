#pragma once
// The generated table "audio": sound clips by name.
#include <optional>
#include <string>

#include "config/GeneratedNativeTable.h"

namespace Logic {

class NativeTable_audio final : public GeneratedNativeTable<NativeTable_audio> {
public:
    struct Fields {
        std::optional<Field> name;
        std::optional<Field> path;
        std::optional<Field> loop;
        std::optional<Field> type;
        std::optional<Field> volume;
        std::optional<Field> pitch;
        std::optional<Field> minDistance;
        std::optional<Field> maxDistance;
        std::optional<Field> priority;
    };

    using GeneratedNativeTable::GeneratedNativeTable;

    void LoadTable() override;
    // Resolved at each load; all none before the first.
    const Fields& GetFields() const { return m_Fields; }

    bool GetPrimaryKey(const std::string& name, Data& data);

private:
    Fields m_Fields;
};

}  // namespace Logic
