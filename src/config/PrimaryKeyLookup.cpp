/*
 * Finds the row number of a primary key through a hash table kept in the table's file.
 * GetPrimaryKeyRows hashes the key to a bucket, checks its type and width against the segment's
 * key field, reads the bucket's slot for the place and length of its key block, and has the block
 * scanned entry by entry. The hash only narrows the search, so FindInBlock compares the keys
 * themselves. Nothing found is kept between calls.
 */
#include "config/PrimaryKeyLookup.h"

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

bool Fail(const std::string& message) {
    Common::Log::Error(message);
    return false;
}

// The key's hash; none for a key that is neither an integer nor a text.
std::optional<int32_t> HashOf(const KeyStruct& key) {
    if (key.fieldType == FieldType::INT) return HashCodeUtil::GetHashCode(key.keyInt);
    if (key.fieldType != FieldType::STRING) return std::nullopt;
    // Checked here because FindInBlock later dereferences the text without a test of its own.
    if (!key.keyString) throw std::invalid_argument("primary key text is null");
    return HashCodeUtil::GetHashCode(std::string_view(*key.keyString));
}

// Scans the entries of one key block for the key; logs and answers false on
// a malformed block.
bool FindInBlock(NCTBinaryReader& block, const KeyStruct& key,
                 const NativeConfigTable::Field& field, int16_t& rowNum) {
    int16_t entryCount = 0;
    if (!block.ReadShort(entryCount)) return Fail("invalid file format");
    const bool isInt = key.fieldType == FieldType::INT;
    // A zero or negative count skips the loop, and the key counts as not found.
    for (int32_t e = 0; e < entryCount; ++e) {
        bool equal = false;
        if (isInt) {
            bool badSize = false;
            const std::optional<int64_t> stored = KeyBlock::ReadIntKey(block, field.Size, badSize);
            if (badSize) return Fail("unknown file size");
            if (!stored) return Fail("invalid file format");
            equal = *stored == key.keyInt;
        } else if (!KeyBlock::MatchTextKey(block, *key.keyString, equal)) {
            return Fail("invalid file format");
        }
        // Read for every entry passed, matching or not, since it also moves the reader on to the
        // next key.
        int16_t row = 0;
        if (!block.ReadShort(row)) return Fail("invalid file format");
        // The first match ends the scan, so of duplicate keys in a block the earliest entry wins.
        if (equal) {
            rowNum = row;
            return true;
        }
    }
    return false;
}

}  // namespace

bool PrimaryKeyLookup::ReadBuccketItem(const SegmentPrimaryKey& segment, int32_t bucket,
                                       BuccketItem& item) {
    item = {};
    return KeyBlock::ReadBucketSlot(*segment.m_Table, segment.m_BuccketOffsetAddr,
                                    segment.m_BuccketLength, bucket, item.index, item.bytesLength);
}

bool PrimaryKeyLookup::GetPrimaryKeyRows(const SegmentPrimaryKey& segment,
                                         std::span<const KeyStruct> keys, int32_t keyCount,
                                         int16_t& rowNum) {
    // Set before the first check, so that each failure below leaves it at -1.
    rowNum = -1;
    if (keyCount != 1 || keys.empty()) return Fail("keyCount must be 1");
    const KeyStruct& key = keys[0];

    const std::optional<int32_t> hash = HashOf(key);
    if (!hash) return Fail("Key Field Type must be int or string");
    const std::optional<int32_t> bucket = KeyBlock::BucketOf(*hash, segment.m_BuccketLength);
    // The hash is logged as unsigned: -1 appears as 4294967295.
    if (!bucket)
        return Fail("invalid bucket index " + std::to_string(static_cast<uint32_t>(*hash)));

    if (!segment.m_PrimaryKeyField) return Fail("m_PrimaryKeyField is null");
    const NativeConfigTable::Field& field = *segment.m_PrimaryKeyField;
    // FindInBlock picks the decoding by the key's type but takes the width from the field, so the
    // two types must agree before the scan.
    if (key.fieldType != field.Type) {
        return Fail("Key field type is " + NativeConfigTable::FieldTypeName(key.fieldType) +
                    " except " + NativeConfigTable::FieldTypeName(field.Type));
    }
    // A key the field cannot hold is in no row; truncating it could match
    // another key's row.
    if (key.fieldType == FieldType::INT && !KeyBlock::FitsWidth(key.keyInt, field.Size)) {
        return false;
    }

    BuccketItem item;
    if (!ReadBuccketItem(segment, *bucket, item)) {
        return Fail("invalid bucket index " + std::to_string(*bucket));
    }
    // An empty bucket is an ordinary miss: no log entry and no disk sample.
    if (item.bytesLength == 0) return false;

    NativeConfigProfiler::SampleDiskIO(segment.m_Table->ProfilerRecord(), item.bytesLength);
    NCTBinaryReader block;
    if (!KeyBlock::Window(*segment.m_Table, segment.m_KeysTableOffsetAddr, item.index,
                          item.bytesLength, block)) {
        return Fail("failed read buccket item data");
    }
    return FindInBlock(block, key, field, rowNum);
}

}  // namespace Framework
