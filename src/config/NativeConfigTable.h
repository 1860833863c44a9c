#pragma once
// The vocabulary of the configuration-table file: field types, the field
// record and the fixed sizes of the layout. Shared by the reader, the row
// access, the key lookups and the table writer, so the layout is told once.
#include <cstdint>
#include <string>

namespace Framework {

class NativeConfigTable {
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
