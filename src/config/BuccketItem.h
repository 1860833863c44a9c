#pragma once
// One 6-byte bucket slot of a key's bucket table: where the bucket's key block
// starts (from the keys table) and how long it is; a length of 0 is an empty
// bucket.
#include <cstdint>

namespace Framework {

struct BuccketItem {
    int32_t index = 0;
    uint16_t bytesLength = 0;
};

// The same slot of a secondary index.
struct IndexesBucketItem {
    int32_t index = 0;
    uint16_t bytesLength = 0;
};

}  // namespace Framework
