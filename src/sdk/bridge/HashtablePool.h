#pragma once
// Envelope tables of the callback-key transport, recycled so a request makes
// no new table once the pool holds one (a recycled table keeps its capacity).
// The stack is unbounded; every push and pop holds its lock.
#include <mutex>
#include <vector>

#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK::Core {

class HashtablePool {
public:
    // Made on first read, without a lock: first read it on the main thread.
    static HashtablePool& Instance();

    // A table from the stack, or a new one when the stack is empty.
    ParamTable Get();
    // Empties the table and pushes it.
    void Release(ParamTable table);

    std::size_t Count() const;

private:
    HashtablePool() = default;

    static inline HashtablePool* _mInstance = nullptr;
    mutable std::mutex _lock;
    std::vector<ParamTable> _pool;
};

}  // namespace Zendri::SDK::Core
