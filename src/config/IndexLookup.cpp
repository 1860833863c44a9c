/*
 * Answers an index query by hashing the key values to a bucket, reading that bucket's slot and
 * scanning the key block it points to. The hash only selects the block; the stored keys decide the
 * match, so different keys that share a bucket are told apart. Finding no entry is a success that
 * adds no rows, while false means the data could not be read and has been logged. The script
 * overload runs the same path over one static vector, so its result is overwritten by the next
 * such call.
 */
#include "config/IndexLookup.h"

#include <stdexcept>
#include <string>

#include "config/HashCodeUtil.h"
#include "config/KeyBlock.h"
#include "config/NCTable.h"
#include "config/NativeConfigProfiler.h"
#include "core/Log.h"

namespace Framework {

namespace {

using FieldType = NativeConfigTable::FieldType;
using Field = NativeConfigTable::Field;

bool Fail(const std::string& message) {
    Common::Log::Error(message);
    return false;
}

int32_t HashOf(const IndexKeyValue& key) {
    if (key.fieldType == FieldType::INT) return HashCodeUtil::GetHashCode(key.keyInt);
    if (!key.keyString) throw std::invalid_argument("index key text is null");
    return HashCodeUtil::GetHashCode(std::string_view(*key.keyString));
}

// A key value no row can hold: an integer wider than its field.
bool AnyKeyOutOfField(std::span<const Field> fields, std::span<const IndexKeyValue> keys) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (keys[i].fieldType == FieldType::INT &&
            !KeyBlock::FitsWidth(keys[i].keyInt, fields[i].Size))
            return true;
    }
    return false;
}

enum class Match { Yes, No, Malformed };

// Reads the keys of one entry, every key field in key order.
Match MatchEntryKeys(NCTBinaryReader& block, std::span<const Field> fields,
                     std::span<const IndexKeyValue> keys) {
    // A mismatch does not end the loop: the remaining keys must still be read so that the reader
    // stops exactly at the entry's row count.
    bool match = true;
    for (size_t i = 0; i < fields.size(); ++i) {
        const IndexKeyValue& key = keys[i];
        bool equal = false;
        if (key.fieldType == FieldType::INT) {
            bool badSize = false;
            const std::optional<int64_t> stored =
                KeyBlock::ReadIntKey(block, fields[i].Size, badSize);
            if (!stored) return Match::Malformed;
            equal = *stored == key.keyInt;
        } else if (key.fieldType == FieldType::STRING) {
            if (!KeyBlock::MatchTextKey(block, *key.keyString, equal)) return Match::Malformed;
        } else {
            // HashOf treats a type other than INT as text, so an UNKNOWN key that carries a string
            // gets this far and is refused here.
            return Match::Malformed;
        }
        match = match && equal;
    }
    return match ? Match::Yes : Match::No;
}

// A block is an int16 entry count, then for each entry its keys, an int16 row count and that many
// int16 row numbers.
bool ScanBlock(NCTBinaryReader& block, std::span<const Field> fields,
               std::span<const IndexKeyValue> keys, std::vector<int16_t>& rowNums) {
    int16_t entryCount = 0;
    if (!block.ReadShort(entryCount)) return Fail("invalid file format");
    for (int32_t e = 0; e < entryCount; ++e) {
        const Match match = MatchEntryKeys(block, fields, keys);
        int16_t rowCount = 0;
        if (match == Match::Malformed || !block.ReadShort(rowCount)) {
            return Fail("invalid file format");
        }
        if (match == Match::No) {
            // Row numbers take 2 bytes each, so an unwanted entry with 3 rows is passed by
            // skipping 6 bytes, which leaves the reader at the next entry's first key.
            if (!block.SkipBytes(2 * int32_t{rowCount})) return Fail("invalid file format");
            continue;
        }
        for (int32_t r = 0; r < rowCount; ++r) {
            int16_t row = 0;
            // Rows appended before a failed read stay in rowNums, so the list means nothing after
            // false.
            if (!block.ReadShort(row)) return Fail("invalid file format");
            rowNums.push_back(row);
        }
        return true;
    }
    return true;
}

}  // namespace

bool IndexLookup::ReadBuccketItem(const SegmentIndexes& segment, int32_t bucket,
                                  IndexesBucketItem& item) {
    item = {};
    return KeyBlock::ReadBucketSlot(*segment.m_Table, segment.m_BuccketOffsetAddr,
                                    segment.m_BuccketLength, bucket, item.index, item.bytesLength);
}

int32_t IndexLookup::CalcKeyHash(const SegmentIndexes& segment,
                                 std::span<const IndexKeyValue> keys) {
    const size_t n = segment.Fields().size();
    if (keys.size() < n) {
        throw std::invalid_argument("index " + segment.Name() + " needs " + std::to_string(n) +
                                    " keys");
    }
    int32_t hash = 0;
    for (size_t i = 0; i < n; ++i) {
        const int32_t keyHash = HashOf(keys[i]);
        // The first hash is taken as it is, so a one-field index uses the plain key hash. Order
        // matters: integer keys 5, 7 give (5 * 33) ^ 7 = 162, while 7, 5 give (7 * 33) ^ 5 = 226.
        hash = i == 0 ? keyHash : HashCodeUtil::CombineHashCodes(hash, keyHash);
    }
    return hash;
}

bool IndexLookup::GetRows(const SegmentIndexes& segment, std::span<const IndexKeyValue> keys,
                          std::vector<int16_t>& rowNums) {
    // This has to run first: it throws on too few keys or a missing text, and the steps below
    // index keys by field and dereference keyString without checking again.
    const int32_t hash = CalcKeyHash(segment, keys);
    const std::span<const Field> fields = segment.Fields();
    // A key its field cannot hold is in no row; truncating it could match
    // another key's rows.
    if (AnyKeyOutOfField(fields, keys)) return true;

    const std::optional<int32_t> bucket = KeyBlock::BucketOf(hash, segment.m_BuccketLength);
    if (!bucket)
        return Fail("invalid buccket index " + std::to_string(static_cast<uint32_t>(hash)));
    IndexesBucketItem item;
    if (!ReadBuccketItem(segment, *bucket, item)) return Fail("failed read buccket item");
    // A zero length marks a bucket without entries, so there is no block to read.
    if (item.bytesLength == 0) return true;

    NativeConfigProfiler::SampleDiskIO(segment.m_Table->ProfilerRecord(), item.bytesLength);
    NCTBinaryReader block;
    if (!KeyBlock::Window(*segment.m_Table, segment.m_KeysTableOffsetAddr, item.index,
                          item.bytesLength, block)) {
        return Fail("failed read buccket item data");
    }
    return ScanBlock(block, fields, keys, rowNums);
}

std::optional<std::span<const int16_t>> IndexLookup::GetRows(const SegmentIndexes& segment,
                                                             std::span<const IndexKeyValue> keys) {
    // The other overload appends, so rows of the previous lookup must go first; clear keeps the
    // capacity for reuse.
    s_rowNums.clear();
    if (!GetRows(segment, keys, s_rowNums)) return std::nullopt;
    return s_rowNums;
}

}  // namespace Framework
