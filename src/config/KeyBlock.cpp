/*
 * Locates bucket slots and key blocks in a table's file image and compares stored text keys.
 * Window does the bounds checking for the other reads, leaving the reader cleared when it refuses
 * a range before asking the asset.
 */
#include "config/KeyBlock.h"

#include <cstring>
#include <limits>

#include "config/NCTable.h"
#include "config/NativeConfigProfiler.h"

namespace Framework {

bool KeyBlock::Window(const NCTable& table, int32_t base, int64_t offset, int32_t count,
                      NCTBinaryReader& out) {
    out.Clear();
    const NativeAsset* asset = table.NativeAsset();
    // The sum is 64-bit so that a large base plus offset cannot wrap to a plausible start; it is
    // narrowed only after the range check.
    const int64_t start = int64_t{base} + offset;
    if (asset == nullptr || start < 0 || start > std::numeric_limits<int32_t>::max()) return false;
    return asset->WindowAt(static_cast<int32_t>(start), count, out);
}

bool KeyBlock::ReadBucketSlot(const NCTable& table, int32_t bucketOffsetAddr, int32_t bucketLength,
                              int32_t bucket, int32_t& index, uint16_t& bytesLength) {
    if (bucket < 0 || bucket >= bucketLength) return false;
    NativeConfigProfiler::SampleDiskIO(table.ProfilerRecord(), NCTFormat::kBucketSlotSize);
    NCTBinaryReader slot;
    if (!Window(table, bucketOffsetAddr, int64_t{bucket} * NCTFormat::kBucketSlotSize,
                NCTFormat::kBucketSlotSize, slot)) {
        return false;
    }
    slot.ReadInt(index);
    slot.ReadUShort(bytesLength);
    return true;
}

bool KeyBlock::MatchTextKey(NCTBinaryReader& reader, const std::string& key, bool& equal) {
    equal = false;
    int32_t length = 0;
    if (!reader.ReadInt(length)) return false;
    const int32_t start = reader.Position();
    // Skipping first proves the key's bytes are present before memcmp touches them, and leaves the
    // reader behind the key whether or not it matches.
    if (!reader.SkipBytes(length)) return false;
    equal = static_cast<size_t>(length) == key.size() &&
            std::memcmp(reader.Buffer().data() + start, key.data(), key.size()) == 0;
    return true;
}

}  // namespace Framework
