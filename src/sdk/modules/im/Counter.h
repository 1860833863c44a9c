#pragma once
// The chat module's per-call callback keys: 10001, 10002, ... for the life of
// the process. Main thread only.
#include <cstdint>

namespace Zendri::SDK::IM {

class Counter {
public:
    Counter() = delete;

    static int32_t GetNextValue() { return ++value_; }

    // Back to the first key, for tests that need a fresh process's keys.
    static void ResetForTests() { value_ = kStart; }

private:
    static constexpr int32_t kStart = 10000;
    static inline int32_t value_ = kStart;
};

}  // namespace Zendri::SDK::IM
