#pragma once
// Key hashes that place keys in buckets. The writer of a table and every
// lookup must agree on them bit for bit, so all arithmetic is 32-bit and wraps.
#include <cstdint>
#include <string_view>

namespace Framework {

class HashCodeUtil {
public:
    // Low 32 bits XOR high 32 bits: 5 -> 5, -1 -> 0, 2^32 -> 1.
    static int32_t GetHashCode(int64_t key) {
        const auto bits = static_cast<uint64_t>(key);
        return static_cast<int32_t>(static_cast<uint32_t>(bits) ^
                                    static_cast<uint32_t>(bits >> 32));
    }
    // Two-lane hash over the UTF-16 code units of the text (the key blocks
    // store UTF-8, the hash does not). Bytes that are not UTF-8 count as
    // U+FFFD each; a code unit 0 ends the hash.
    static int32_t GetHashCode(std::string_view utf8Key);
    // Composite key of an index: h1 * 33 XOR h2.
    static int32_t CombineHashCodes(int32_t h1, int32_t h2);
};

}  // namespace Framework
