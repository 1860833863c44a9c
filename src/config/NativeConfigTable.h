#pragma once
// The vocabulary of the configuration-table file (field types, the field
// record, the fixed sizes of the layout), shared by the reader, the row
// access, the key lookups and the table writer so the layout is told once;
// and the typed table that host code reads rows through.
//
//     auto table = std::make_shared<Framework::NativeConfigTable>();
//     if (!table->Open("audio", "Config/audio.bytes")) ...;   // through the registry
//     auto row = table->GetPrimaryKeyRow(LuaNative::KeyStruct(std::string("click")));
//     const auto* path = row ? row->Value(table->FieldByName("path")) : nullptr;
//
// A typed table decodes whole rows into field values and keeps them by row
// number until ClearCaches or disposal. Rows are shared: a caller that keeps
// one keeps its values, also after the cache let it go and after the
// registry was torn down. Main thread only; the scratch keys and row list
// are shared by every typed table.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Disposable.h"
#include "core/LuaNative.h"

namespace Framework {

class Fields;
class NCTable;
class NativeConfigDataRow;
struct KeyStruct;
struct IndexKeyValue;

class NativeConfigTable : public Disposable,
                          public std::enable_shared_from_this<NativeConfigTable> {
public:
    // Codes as stored in the file. 6 to 10 have no name and cannot be decoded.
    enum class FieldType : int32_t {
        UNKNOWN = 0,
        INT = 1,
        FLOAT = 2,
        STRING = 3,
        BOOL = 4,
        TEXT = 5,
        INT_ARRAY = 11,
        FLOAT_ARRAY = 12,
        STRING_ARRAY = 13,
        BOOL_ARRAY = 14,
        TEXT_ARRAY = 15,
        BIG_INT = 16,
    };

    // One column. Size is the byte width of INT and INT_ARRAY values (1, 2, 4
    // or 8), kept as the file gives it; Index is the column's position.
    struct Field {
        std::string Name;
        FieldType Type = FieldType::UNKNOWN;
        int32_t Size = 0;
        int32_t Index = 0;
    };

    // "INT", "STRING_ARRAY", ...; a code without a name is written as its
    // number, the way the enumeration prints it.
    static std::string FieldTypeName(FieldType type);
    // Whether the code names one of the types above other than UNKNOWN.
    static bool IsDecodable(FieldType type);

    using Row = std::shared_ptr<NativeConfigDataRow>;

    NativeConfigTable() = default;
    ~NativeConfigTable() override;
    NativeConfigTable(const NativeConfigTable&) = delete;
    NativeConfigTable& operator=(const NativeConfigTable&) = delete;

    // Not disposed, and its open table present and not disposed.
    bool IsValid() const;
    // The registry's table under `name`, else one opened from `fileName` and
    // registered under `name`; true when a table is present. The registry's
    // open errors pass on. False while the registry is being torn down.
    bool Open(const std::string& name, const std::string& fileName);

    // The open table's field list (none, 0 and null while not valid).
    int32_t FieldCount() const;
    const Framework::Fields* Fields() const;
    const Field* FieldByName(std::string_view name) const;

    // The row, decoded on first use and cached; null when it does not exist
    // or cannot be decoded (logged as "invalid file format"). A malformed
    // extent or page raises InvalidNativeConfigFormat.
    Row GetRow(int32_t rowNum);
    // The row of the primary key (an integer or a text key); null when the
    // table has none or the lookup finds nothing (logged by the lookup).
    Row GetPrimaryKeyRow(const LuaNative::KeyStruct& key);
    // Fills `rows` with the rows that the one-key index `indexName` lists for
    // `key`, in the index's order; true also when there are none. False
    // when there is no such index (logged as "unknown indexes NAME"), when
    // the index has more than one key field, or after a logged lookup
    // failure. A listed row that cannot be read is left out.
    bool GetIndexesRows(std::string_view indexName, const LuaNative::IndexKeyValue& key,
                        std::vector<Row>& rows);
    // Lets go of every cached row; a row still held elsewhere keeps its values.
    void ClearCaches();

    // Scratch keys and row numbers of every typed lookup.
    static std::array<KeyStruct, 3> s_keys;
    static std::array<IndexKeyValue, 3> s_indexKeys;
    static std::vector<int16_t> s_rowNums;

protected:
    void OnDispose() override;

private:
    // Decoded rows by row number (slot = row - 1); null where not decoded.
    std::vector<Row> m_RowBytesCache;
    std::shared_ptr<NCTable> m_Table;
};

// Fixed sizes of the file layout.
namespace NCTFormat {
inline constexpr int32_t kHeaderLengthSize = 4;  // the int32 before the header block
inline constexpr int32_t kLeadBytes = 7;
inline constexpr int32_t kRowsPerPage = 16;
inline constexpr int32_t kPagesPerExtent = 64;
inline constexpr int32_t kRowsPerExtent = kRowsPerPage * kPagesPerExtent;
inline constexpr int32_t kExtentHeadSize = 12;
inline constexpr int32_t kPageHeadSize = 16;
inline constexpr int32_t kExtentRecordSize = kExtentHeadSize + kPagesPerExtent * kPageHeadSize;
inline constexpr int32_t kRowOffsetTableSize = 2 * kRowsPerPage;  // uint16 per slot
inline constexpr int32_t kMinPageDataSize = kRowOffsetTableSize;
inline constexpr int32_t kBucketSlotSize = 6;  // int32 index, uint16 length
// Row numbers in key blocks and array counts are int16, read as signed.
inline constexpr int32_t kMaxKeyedRow = 32767;
inline constexpr int32_t kMaxArrayCount = 32767;
}  // namespace NCTFormat

}  // namespace Framework
