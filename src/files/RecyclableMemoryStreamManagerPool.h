#pragma once
#include <memory>

#include "files/RecyclableMemoryStreamManager.h"

// The one stream manager the file code shares (blocks of 131072 bytes, large
// buffers in multiples of 1048576, pooled up to 134217728 bytes). It lives for
// the process: no stream may outlive it in a static of its own.
class RecyclableMemoryStreamManagerPool {
public:
    RecyclableMemoryStreamManagerPool() = delete;

    static RecyclableMemoryStreamManager& Manager();
    static std::unique_ptr<RecyclableMemoryStream> GetStream() { return Manager().GetStream(); }
};
