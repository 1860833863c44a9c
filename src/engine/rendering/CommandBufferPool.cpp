/*
 * Lends out command buffers and takes them back for reuse. The pool owns each buffer throughout:
 * it sits in one list while free and in another while lent, and callers hold plain pointers. A
 * buffer is made only when the free list is empty, so the number made settles at the most that
 * were out at once.
 */
#include "engine/rendering/CommandBufferPool.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/Debug.h"

namespace Orvel {

namespace {

struct PoolState {
    std::vector<std::unique_ptr<CommandBuffer>> free;
    std::vector<std::unique_ptr<CommandBuffer>> out;
    int64_t gets = 0;
    int64_t releases = 0;
};

PoolState& State() {
    static PoolState state;
    return state;
}

}  // namespace

CommandBuffer* CommandBufferPool::Get(std::string_view name) {
    PoolState& s = State();
    std::unique_ptr<CommandBuffer> buffer;
    if (s.free.empty()) {
        buffer = std::make_unique<CommandBuffer>();
    } else {
        buffer = std::move(s.free.back());
        s.free.pop_back();
    }
    buffer->Clear();
    buffer->SetName(name);
    ++s.gets;
    s.out.push_back(std::move(buffer));
    // The pointer survives growth of the list, because the vector moves the owning unique_ptr and
    // not the buffer itself.
    return s.out.back().get();
}

void CommandBufferPool::Release(CommandBuffer* buffer) {
    if (!buffer) return;
    PoolState& s = State();
    // The search compares addresses only, so a pointer the pool does not have out, such as one
    // released twice, is reported without being dereferenced.
    auto it = std::find_if(s.out.begin(), s.out.end(),
                           [buffer](const auto& held) { return held.get() == buffer; });
    if (it == s.out.end()) {
        Debug::LogError("CommandBufferPool: released a buffer it did not hand out");
        return;
    }
    buffer->Clear();
    // The move leaves a null entry behind, which the erase on the next line must remove.
    s.free.push_back(std::move(*it));
    s.out.erase(it);
    ++s.releases;
}

int64_t CommandBufferPool::getCount() {
    return State().gets;
}
int64_t CommandBufferPool::releaseCount() {
    return State().releases;
}
int32_t CommandBufferPool::liveCount() {
    return static_cast<int32_t>(State().out.size());
}
int32_t CommandBufferPool::createdCount() {
    return static_cast<int32_t>(State().out.size() + State().free.size());
}

void CommandBufferPool::Reset() {
    State() = PoolState{};
}

}  // namespace Orvel
