#pragma once
// Which rows a secondary index lists for one combination of key values (one
// key per key field of the index, in key order). Problems are logged and the
// lookup fails; a text key without text raises.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "config/BuccketItem.h"
#include "config/KeyStruct.h"
#include "config/SegmentIndexes.h"

namespace Framework {

class IndexLookup {
public:
    IndexLookup() = delete;

    // False (item zeroed) for a bucket outside [0, bucket count) or a slot
    // outside the file.
    static bool ReadBuccketItem(const SegmentIndexes& segment, int32_t bucket,
                                IndexesBucketItem& item);
    // The composite hash of the first n keys, n the index's key field count
    // (keys must hold at least n).
    static int32_t CalcKeyHash(const SegmentIndexes& segment, std::span<const IndexKeyValue> keys);
    // Appends the rows of the first matching entry; true also when no entry
    // matches. An integer key that does not fit its field's width matches
    // nothing. False after logging a malformed bucket or key block.
    static bool GetRows(const SegmentIndexes& segment, std::span<const IndexKeyValue> keys,
                        std::vector<int16_t>& rowNums);
    // For the scripts: the same rows, held in s_rowNums until the next such
    // lookup; none after a logged failure.
    static std::optional<std::span<const int16_t>> GetRows(const SegmentIndexes& segment,
                                                           std::span<const IndexKeyValue> keys);

    // Reused by every script lookup, so a lookup allocates nothing lasting.
    static inline std::vector<int16_t> s_rowNums = [] {
        std::vector<int16_t> rows;
        rows.reserve(256);
        return rows;
    }();
};

}  // namespace Framework
