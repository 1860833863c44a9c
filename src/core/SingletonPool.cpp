#include "core/SingletonPool.h"

#include <algorithm>

void SingletonPool::AddInstance(std::shared_ptr<ISingleton> instance) {
    _instancePools.push_back(std::move(instance));
}

void SingletonPool::RemoveInstance(const ISingleton* instance) {
    const auto it = std::find_if(_instancePools.begin(), _instancePools.end(),
                                 [instance](const auto& entry) { return entry.get() == instance; });
    if (it != _instancePools.end()) _instancePools.erase(it);
}

void SingletonPool::PurgeAllInstances() {
    while (!_instancePools.empty()) {
        // Our own share keeps the instance alive while its Purge removes it
        // from the list.
        const std::shared_ptr<ISingleton> newest = _instancePools.back();
        newest->Purge();
        // A stale instance (one no longer current for its type, or registered
        // twice) cannot unregister itself through Purge; without this the loop
        // would never end.
        std::erase(_instancePools, newest);
    }
}
