#pragma once
// The generated table "diy_mapping": creature part mappings by index, with
// indexes by water part ("index_1") and land part ("index_2"). The
// configuration container has no slot for it; host code keeps its own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/GeneratedNativeTable.h"

namespace Logic {

class NativeTable_diy_mapping final : public GeneratedNativeTable<NativeTable_diy_mapping> {
public:
    struct Fields {
        std::optional<Field> index;
        std::optional<Field> type;
        std::optional<Field> waterPart;
        std::optional<Field> landPart;
    };

    using GeneratedNativeTable::GeneratedNativeTable;

    void LoadTable() override;
    // Resolved at each load; all none before the first.
    const Fields& GetFields() const { return m_Fields; }

    bool GetPrimaryKey(int64_t index, Data& data);
    // The rows of the index, in its order, replacing the list's content;
    // true also when there are none.
    bool Getindex_1(const std::string& waterPart, std::vector<Data>& list);
    bool Getindex_2(const std::string& landPart, std::vector<Data>& list);

private:
    Fields m_Fields;
    std::vector<Row> m_DataRowsCache;
};

}  // namespace Logic
