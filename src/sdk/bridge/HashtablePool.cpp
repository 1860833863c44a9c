/*
 * Keeps returned parameter tables on a locked stack, newest handed out first, and stores them
 * already emptied so Get can pass one on as it is.
 */
#include "sdk/bridge/HashtablePool.h"

namespace Zendri::SDK::Core {

HashtablePool& HashtablePool::Instance() {
    if (!_mInstance) _mInstance = new HashtablePool();
    return *_mInstance;
}

ParamTable HashtablePool::Get() {
    std::lock_guard lock(_lock);
    if (_pool.empty()) return ParamTable();
    ParamTable table = std::move(_pool.back());
    _pool.pop_back();
    return table;
}

void HashtablePool::Release(ParamTable table) {
    // Cleared before the lock is taken, so dropping old values holds up no other thread.
    table.Clear();
    std::lock_guard lock(_lock);
    _pool.push_back(std::move(table));
}

std::size_t HashtablePool::Count() const {
    std::lock_guard lock(_lock);
    return _pool.size();
}

}  // namespace Zendri::SDK::Core
