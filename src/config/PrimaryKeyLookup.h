#pragma once
// Which row holds a primary key: hash the key, read its bucket slot and the
// bucket's key block from the file image, scan the block. Problems are
// logged and answer "no such row"; only a text key without text raises.
#include <cstdint>
#include <span>

#include "config/BuccketItem.h"
#include "config/KeyStruct.h"
#include "config/SegmentPrimaryKey.h"

namespace Framework {

class PrimaryKeyLookup {
public:
    PrimaryKeyLookup() = delete;

    // False (item zeroed) for a bucket outside [0, bucket count) or a slot
    // outside the file.
    static bool ReadBuccketItem(const SegmentPrimaryKey& segment, int32_t bucket,
                                BuccketItem& item);
    // True with the (1-based) row of keys[0]; false with rowNum -1 when there
    // is none. keyCount must be 1. An integer key that does not fit the key
    // field's width finds nothing.
    static bool GetPrimaryKeyRows(const SegmentPrimaryKey& segment, std::span<const KeyStruct> keys,
                                  int32_t keyCount, int16_t& rowNum);
};

}  // namespace Framework
