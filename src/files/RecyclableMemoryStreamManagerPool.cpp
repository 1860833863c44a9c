/*
 * Builds the shared manager once, on the first call.
 */
#include "files/RecyclableMemoryStreamManagerPool.h"

RecyclableMemoryStreamManager& RecyclableMemoryStreamManagerPool::Manager() {
    static RecyclableMemoryStreamManager manager(131072, 1048576, 134217728);
    return manager;
}
