#pragma once
// A scoped buffer from the shared byte pool for one temporary read: rented at
// construction (at least the size asked), given back at Dispose or when it
// goes out of scope.
#include <cstddef>
#include <utility>

#include "core/SharedBytePool.h"

namespace Framework {

struct AutoByteArray {
    SharedBytePool::Buffer buf;

    explicit AutoByteArray(std::size_t size) : buf(SharedBytePool::Shared().Rent(size)) {}
    ~AutoByteArray() { Dispose(); }
    AutoByteArray(const AutoByteArray&) = delete;
    AutoByteArray& operator=(const AutoByteArray&) = delete;

    void Dispose() {
        if (buf.empty()) return;
        SharedBytePool::Shared().Return(std::move(buf));
        buf = {};
    }
};

}  // namespace Framework
