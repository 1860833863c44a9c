#pragma once
// What every generated typed table answers: rows as {table, row} pairs by
// row number, and the primary-key and index forms its class offers. Each
// accessor first opens the table again when it went (after a restart).
//
//     auto audio = std::make_shared<Logic::NativeTable_audio>("audio", "Config/audio.bytes");
//     Logic::NativeTable_audio::Data data;
//     if (audio->GetPrimaryKey("click", data))
//         play(data.row->Value(audio->GetFields().path)->sValue);
//
// `Data::table` is the generated table when it is owned by a shared_ptr
// (as the configuration container's slots own theirs), null otherwise.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "config/NativeConfigTable.h"
#include "config/NativeTableObject.h"
#include "core/LuaNative.h"

namespace Logic {

template <class Derived>
struct NativeTableData {
    std::shared_ptr<Derived> table;
    Framework::NativeConfigTable::Row row;
};

template <class Derived>
class GeneratedNativeTable : public NativeTableObject {
public:
    using Data = NativeTableData<Derived>;
    using Row = Framework::NativeConfigTable::Row;
    using NativeTableObject::NativeTableObject;

    // data = {this table, the row}; false with empty data when there is no
    // such row or it cannot be decoded.
    bool GetRow(int32_t rowNum, Data& data) {
        EnsureLoaded();
        return Answer(m_NativeConfigTable->GetRow(rowNum), data);
    }

protected:
    bool FindPrimaryKey(const LuaNative::KeyStruct& key, Data& data) {
        EnsureLoaded();
        return Answer(m_NativeConfigTable->GetPrimaryKeyRow(key), data);
    }

    // `found` is the table's reused row list; it holds no row afterwards.
    bool FindIndex(std::string_view indexName, const LuaNative::IndexKeyValue& key,
                   std::vector<Row>& found, std::vector<Data>& list) {
        EnsureLoaded();
        if (!m_NativeConfigTable->GetIndexesRows(indexName, key, found)) return false;
        list.clear();
        list.reserve(found.size());
        const std::shared_ptr<Derived> self = Self();
        for (Row& row : found) list.push_back({self, std::move(row)});
        found.clear();
        return true;
    }

private:
    std::shared_ptr<Derived> Self() {
        return std::static_pointer_cast<Derived>(weak_from_this().lock());
    }

    bool Answer(Row row, Data& data) {
        if (!row) {
            data = {};
            return false;
        }
        data = {Self(), std::move(row)};
        return true;
    }
};

}  // namespace Logic
