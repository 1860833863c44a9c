#include "config/KeyBlock.h"

#include <cstring>
#include <limits>

#include "config/NCTable.h"
#include "config/NativeConfigProfiler.h"

namespace Framework {

namespace {

template <class T>
bool InRange(int64_t value) {
    return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
}

template <class T>
std::optional<int64_t> ReadAs(NCTBinaryReader& reader, bool (NCTBinaryReader::*read)(T&)) {
    T value{};
    if (!(reader.*read)(value)) return std::nullopt;
    return int64_t{value};
}

}  // namespace

bool KeyBlock::FitsWidth(int64_t value, int32_t size) {
    switch (size) {
        case 1:
            return InRange<int8_t>(value);
        case 2:
            return InRange<int16_t>(value);
        case 4:
            return InRange<int32_t>(value);
        default:
            return true;
    }
}

std::optional<int32_t> KeyBlock::BucketOf(int32_t hash, int32_t bucketCount) {
    if (bucketCount <= 0) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(hash) % static_cast<uint32_t>(bucketCount));
}

bool KeyBlock::Window(const NCTable& table, int32_t base, int64_t offset, int32_t count,
                      NCTBinaryReader& out) {
    out.Clear();
    const NativeAsset* asset = table.NativeAsset();
    const int64_t start = int64_t{base} + offset;
    if (asset == nullptr || start < 0 || start > std::numeric_limits<int32_t>::max()) return false;
    return asset->WindowAt(static_cast<int32_t>(start), count, out);
}

bool KeyBlock::ReadBucketSlot(const NCTable& table, int32_t bucketOffsetAddr, int32_t bucketLength,
                              int32_t bucket, int32_t& index, uint16_t& bytesLength) {
    if (bucket < 0 || bucket >= bucketLength) return false;
    NativeConfigProfiler::SampleDiskIO(table.Name(), NCTFormat::kBucketSlotSize);
    NCTBinaryReader slot;
    if (!Window(table, bucketOffsetAddr, int64_t{bucket} * NCTFormat::kBucketSlotSize,
                NCTFormat::kBucketSlotSize, slot)) {
        return false;
    }
    slot.ReadInt(index);
    slot.ReadUShort(bytesLength);
    return true;
}

std::optional<int64_t> KeyBlock::ReadIntKey(NCTBinaryReader& reader, int32_t size, bool& badSize) {
    badSize = false;
    switch (size) {
        case 1:
            return ReadAs<int8_t>(reader, &NCTBinaryReader::ReadByte);
        case 2:
            return ReadAs<int16_t>(reader, &NCTBinaryReader::ReadShort);
        case 4:
            return ReadAs<int32_t>(reader, &NCTBinaryReader::ReadInt);
        case 8:
            return ReadAs<int64_t>(reader, &NCTBinaryReader::ReadInt64);
        default:
            badSize = true;
            return std::nullopt;
    }
}

bool KeyBlock::MatchTextKey(NCTBinaryReader& reader, const std::string& key, bool& equal) {
    equal = false;
    int32_t length = 0;
    if (!reader.ReadInt(length)) return false;
    const int32_t start = reader.Position();
    if (!reader.SkipBytes(length)) return false;
    equal = static_cast<size_t>(length) == key.size() &&
            std::memcmp(reader.Buffer().data() + start, key.data(), key.size()) == 0;
    return true;
}

}  // namespace Framework
