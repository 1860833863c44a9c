#pragma once
// The generated table "diy_component": creature parts by id, with indexes
// by type ("index_1"), item ("index_2") and tab ("index_3").
#include <cstdint>
#include <optional>
#include <vector>

#include "config/GeneratedNativeTable.h"

namespace Logic {

class NativeTable_diy_component final : public GeneratedNativeTable<NativeTable_diy_component> {
public:
    struct Fields {
        std::optional<Field> id;
        std::optional<Field> type;
        std::optional<Field> order;
        std::optional<Field> quality;
        std::optional<Field> name;
        std::optional<Field> icon;
        std::optional<Field> cost;
        std::optional<Field> itemId;
        std::optional<Field> tab;
        std::optional<Field> activeReward;
        std::optional<Field> attr;
        std::optional<Field> power;
    };

    using GeneratedNativeTable::GeneratedNativeTable;

    void LoadTable() override;
    // Resolved at each load; all none before the first.
    const Fields& GetFields() const { return m_Fields; }

    bool GetPrimaryKey(int64_t id, Data& data);
    // The rows of the index, in its order, replacing the list's content;
    // true also when there are none.
    bool Getindex_1(int64_t type, std::vector<Data>& list);
    bool Getindex_2(int64_t itemId, std::vector<Data>& list);
    bool Getindex_3(int64_t tab, std::vector<Data>& list);

private:
    Fields m_Fields;
    std::vector<Row> m_DataRowsCache;
};

}  // namespace Logic
