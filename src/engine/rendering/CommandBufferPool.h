#pragma once

#include <cstdint>
#include <string_view>

#include "engine/render/CommandBuffer.h"

namespace Orvel {

// The pipeline's command buffers: Get hands out an empty buffer under a
// name, Release takes it back for the next Get. Main thread only.
class CommandBufferPool {
public:
    CommandBufferPool() = delete;

    static CommandBuffer* Get(std::string_view name);
    // Null, and a buffer the pool does not have out, are ignored.
    static void Release(CommandBuffer* buffer);

    static int64_t getCount();
    static int64_t releaseCount();
    // Buffers handed out and not yet given back.
    static int32_t liveCount();
    // Buffers made so far (out and waiting in the pool).
    static int32_t createdCount();
    // Forgets every buffer and count (buffers still out stay valid until then).
    static void Reset();
};

}  // namespace Orvel
