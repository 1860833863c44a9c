#pragma once
#include <memory>
#include <vector>

#include "core/ISingleton.h"

// Every live singleton in the order it was made, so a restart can tear them
// down newest first. Main thread only.
class SingletonPool {
public:
    SingletonPool() = delete;

    static void AddInstance(std::shared_ptr<ISingleton> instance);
    // Removes the first entry that is this instance.
    static void RemoveInstance(const ISingleton* instance);
    // Purges the newest entry until none is left. A singleton made by another's
    // teardown is appended and therefore purged next. An error from a teardown
    // ends the purge; that singleton and the older ones stay registered.
    static void PurgeAllInstances();

    static std::size_t Count() { return _instancePools.size(); }

private:
    static inline std::vector<std::shared_ptr<ISingleton>> _instancePools;
};
