#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "engine/render/CommandBuffer.h"

// Arrays of one instanced draw's worth of values, recycled through a queue
// shared by every user with the same Tag. Main thread only.
template <class T, class Tag>
class InstanceBatchPool {
public:
    static constexpr int32_t kBatchSize = Orvel::CommandBuffer::kMaxInstances;
    using Array = std::array<T, kBatchSize>;

    InstanceBatchPool() = delete;

    // The first spare array (old contents kept), or a new, zeroed one.
    static std::unique_ptr<Array> Take() {
        auto& spare = Queue();
        if (spare.empty()) return std::make_unique<Array>();
        std::unique_ptr<Array> array = std::move(spare.front());
        spare.pop_front();
        return array;
    }
    static void Give(std::unique_ptr<Array> array) {
        if (array) Queue().push_back(std::move(array));
    }
    static void GiveAll(std::vector<std::unique_ptr<Array>>& arrays) {
        for (auto& array : arrays) Give(std::move(array));
        arrays.clear();
    }
    static size_t spareCount() { return Queue().size(); }

    // Cuts values into arrays of at most kBatchSize, taken from the pool:
    // appends one array per batch; the last one may be partly filled.
    static void Cut(std::span<const T> values, std::vector<std::unique_ptr<Array>>& batches) {
        for (size_t offset = 0; offset < values.size(); offset += kBatchSize) {
            const size_t n = std::min<size_t>(kBatchSize, values.size() - offset);
            std::unique_ptr<Array> array = Take();
            std::copy_n(values.data() + offset, n, array->data());
            batches.push_back(std::move(array));
        }
    }

private:
    static std::deque<std::unique_ptr<Array>>& Queue() {
        static std::deque<std::unique_ptr<Array>> queue;
        return queue;
    }
};
