#pragma once
// What the primary-key and index lookups share: the fit of an integer key in
// its field, the bucket of a hash, windows on the file image, and reading
// and comparing one stored key of a key block.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "config/KeyStruct.h"
#include "config/NCTBinaryReader.h"
#include "config/NativeConfigTable.h"

namespace Framework {

class NCTable;

class KeyBlock {
public:
    KeyBlock() = delete;

    // Whether the value is representable in an INT field of that byte width;
    // a width the format does not know is left to the reader to refuse.
    static bool FitsWidth(int64_t value, int32_t size) {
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
    // hash (as unsigned) mod bucketCount; none when bucketCount is not above 0.
    static std::optional<int32_t> BucketOf(int32_t hash, int32_t bucketCount) {
        if (bucketCount <= 0) return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(hash) %
                                    static_cast<uint32_t>(bucketCount));
    }
    // A window on [base + offset, base + offset + count) of the table's file
    // image; false when it is not all inside the image.
    static bool Window(const NCTable& table, int32_t base, int64_t offset, int32_t count,
                       NCTBinaryReader& out);
    // Reads bucket slot `bucket` (int32 key-block index, uint16 key-block
    // length) of a bucket table at `bucketOffsetAddr` holding `bucketLength`
    // slots; false when the bucket is out of range or the slot is not all
    // inside the file image.
    static bool ReadBucketSlot(const NCTable& table, int32_t bucketOffsetAddr, int32_t bucketLength,
                               int32_t bucket, int32_t& index, uint16_t& bytesLength);
    // Reads a stored integer key of `size` bytes, sign-extended. None when
    // the read fails; `badSize` is set for a width other than 1, 2, 4, 8.
    static std::optional<int64_t> ReadIntKey(NCTBinaryReader& reader, int32_t size, bool& badSize) {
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
    // Steps over one stored text key (int32 length, bytes); `equal` tells
    // whether it is exactly `key`'s bytes. False when the key is cut short.
    static bool MatchTextKey(NCTBinaryReader& reader, const std::string& key, bool& equal);

private:
    template <class T>
    static bool InRange(int64_t value) {
        return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
    }
    template <class T>
    static std::optional<int64_t> ReadAs(NCTBinaryReader& reader,
                                         bool (NCTBinaryReader::*read)(T&)) {
        T value{};
        if (!(reader.*read)(value)) return std::nullopt;
        return int64_t{value};
    }
};

}  // namespace Framework
