// Feeds each input to the configuration-table reader as a table file: the
// header parse, then every row it can reach (through a small page cache, so
// pages are evicted and reloaded), each row's values by the field list, and
// primary-key and index lookups for the keys found in the rows. Malformed
// input must fail with an error; reading outside the image, a crash or a
// leak is what the sanitizers catch.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "config/IndexLookup.h"
#include "config/KeyStruct.h"
#include "config/LRUCache.h"
#include "config/NCTable.h"
#include "config/NativeConfigProfiler.h"
#include "config/PrimaryKeyLookup.h"
#include "config/RowAccess.h"
#include "engine/Debug.h"

namespace {

using Framework::NCTBinaryReader;
using FieldType = Framework::NativeConfigTable::FieldType;

// Enough to cross extents; the pages per input stay bounded.
constexpr int32_t kMaxRows = 2100;

// A key value met in a row, kept for the lookups.
struct SeenKey {
    bool isInt = true;
    int64_t intValue = 0;
    std::string text;
};

bool SkipInt(NCTBinaryReader& r, int32_t size, SeenKey* key) {
    int64_t value = 0;
    bool ok = false;
    switch (size) {
        case 1: {
            int8_t v = 0;
            ok = r.ReadByte(v);
            value = v;
            break;
        }
        case 2: {
            int16_t v = 0;
            ok = r.ReadShort(v);
            value = v;
            break;
        }
        case 4: {
            int32_t v = 0;
            ok = r.ReadInt(v);
            value = v;
            break;
        }
        case 8:
            ok = r.ReadInt64(value);
            break;
        default:
            return false;
    }
    if (ok && key) *key = {true, value, {}};
    return ok;
}

bool SkipString(NCTBinaryReader& r, SeenKey* key) {
    std::string text;
    if (!r.ReadString(text)) return false;
    if (key) *key = {false, 0, std::move(text)};
    return true;
}

bool SkipArray(NCTBinaryReader& r, int32_t width, int32_t size) {
    int16_t count = 0;
    if (!r.ReadShort(count)) return false;
    for (int16_t i = 0; i < count; ++i) {
        const bool ok = width > 0    ? r.SkipBytes(width)
                        : width == 0 ? SkipInt(r, size, nullptr)
                                     : SkipString(r, nullptr);
        if (!ok) return false;
    }
    return true;
}

// Walks one row's values; the first field's value becomes a lookup key.
bool WalkRow(NCTBinaryReader& r, const Framework::Fields& fields, std::vector<SeenKey>& keys) {
    for (const auto& field : fields.All()) {
        SeenKey key;
        SeenKey* keep = field.Index == 0 ? &key : nullptr;
        bool ok = false;
        switch (field.Type) {
            case FieldType::INT:
                ok = SkipInt(r, field.Size, keep);
                break;
            case FieldType::FLOAT:
                ok = r.SkipBytes(4);
                break;
            case FieldType::STRING:
            case FieldType::TEXT:
                ok = SkipString(r, keep);
                break;
            case FieldType::BOOL:
                ok = r.SkipBytes(1);
                break;
            case FieldType::INT_ARRAY:
                ok = SkipArray(r, 0, field.Size);
                break;
            case FieldType::FLOAT_ARRAY:
                ok = SkipArray(r, 4, 0);
                break;
            case FieldType::BOOL_ARRAY:
                ok = SkipArray(r, 1, 0);
                break;
            case FieldType::BIG_INT:
                ok = SkipArray(r, 8, 0);
                break;
            case FieldType::STRING_ARRAY:
            case FieldType::TEXT_ARRAY:
                ok = SkipArray(r, -1, 0);
                break;
            default:
                return false;
        }
        if (!ok) return false;
        if (keep) keys.push_back(std::move(key));
    }
    return true;
}

template <class K>
K MakeKey(const SeenKey& seen, FieldType type) {
    K key;
    if (type == FieldType::STRING) {
        key.SetString(seen.isInt ? std::to_string(seen.intValue) : seen.text);
    } else {
        key.SetInt(seen.intValue);
    }
    return key;
}

void LookUp(Framework::NCTable& table, const std::vector<SeenKey>& keys) {
    const auto& primary = *table.PrimaryKeySegment();
    const FieldType primaryType =
        primary.m_PrimaryKeyField ? primary.m_PrimaryKeyField->Type : FieldType::INT;
    for (const SeenKey& seen : keys) {
        const Framework::KeyStruct key[] = {MakeKey<Framework::KeyStruct>(seen, primaryType)};
        int16_t row = -1;
        Framework::PrimaryKeyLookup::GetPrimaryKeyRows(primary, key, 1, row);
        for (const auto& index : table.IndexesListSegment()->m_IndexesList) {
            std::vector<Framework::IndexKeyValue> indexKeys;
            for (const auto& field : index->Fields()) {
                indexKeys.push_back(MakeKey<Framework::IndexKeyValue>(seen, field.Type));
            }
            std::vector<int16_t> rows;
            Framework::IndexLookup::GetRows(*index, indexKeys, rows);
        }
    }
}

void ReadTable(Framework::NCTable& table, const std::shared_ptr<Framework::LRUCache>& cache) {
    std::vector<SeenKey> keys = {{true, 0, {}}, {false, 0, ""}};
    const int32_t rows = std::min(table.DataSegment()->RowCount(), kMaxRows);
    for (int32_t row = 0; row <= rows + 1; ++row) {
        Framework::PageRow page;
        try {
            if (!Framework::RowAccess::GetRow(*table.DataSegment(), row, cache, page)) continue;
        } catch (const std::exception&) {
            continue;  // a malformed page; the other pages may still be read
        }
        WalkRow(page.reader, *table.Fields(), keys);
        if (keys.size() > 64) break;
    }
    LookUp(table, keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Orvel::Debug::SetOutputEnabled(false), true);
    (void)quiet;
    const auto cache = std::make_shared<Framework::LRUCache>(4);
    {
        Framework::NCTable table;
        try {
            table.OpenBytes(std::span(data, size));
            table.LoadHeader();
            ReadTable(table, cache);
        } catch (const std::exception&) {
            // A malformed table is expected to fail this way.
        }
        table.Dispose();
    }
    cache->Dispose();
    Framework::NativeConfigProfiler::Dispose();
    return 0;
}
