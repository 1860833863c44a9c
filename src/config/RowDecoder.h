#pragma once
// Decodes one row into a script table of field values, for the scripts'
// GetRow: field k (from 1) at integer key k.
#include <cstdint>
#include <memory>

#include <lua.hpp>

#include "config/LRUCache.h"
#include "config/SegmentData.h"

namespace Framework {

class RowDecoder {
public:
    RowDecoder() = delete;

    // Script arguments: 1 the table handle (resolved by the caller), 2 the
    // script's cache table, 3 the row number. Pushes the row table, also
    // stored as cache[row], and answers 1. Raises the script errors
    // "failed to get row N" and the field messages ("[k] field NAME read int
    // error", ...); a malformed extent, page or page data raises
    // InvalidNativeConfigFormat.
    static int GetRow(lua_State* L, SegmentData& segment, const std::shared_ptr<LRUCache>& cache);
};

}  // namespace Framework
