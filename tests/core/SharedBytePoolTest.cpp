/*
 * Exercises a pool that lends byte buffers with Rent and takes them back with Return, where an
 * asked size is rounded up to a bucket and a returned buffer waits there for the next taker. The
 * tests look inside through KeptBytes, which counts the returned buffers and drops again when one
 * is rented. Sizes, reuse, the two bounds and refused buffers are checked on one thread, and the
 * last test shares one pool among eight.
 */
#include "core/SharedBytePool.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(SharedBytePoolTest, RentRoundsUpToAPowerOfTwo) {
    struct Case {
        std::size_t asked;
        std::size_t given;
    };
    const Case cases[] = {
        {0, 0},
        {1, 16},
        {16, 16},
        {17, 32},
        {1000, 1024},
        {1024, 1024},
        {SharedBytePool::kMaxBufferSize - 1, SharedBytePool::kMaxBufferSize},
        {SharedBytePool::kMaxBufferSize, SharedBytePool::kMaxBufferSize},
        // Past the largest size kept: made to measure.
        {SharedBytePool::kMaxBufferSize + 1, SharedBytePool::kMaxBufferSize + 1},
    };
    SharedBytePool pool;
    for (const Case& c : cases) {
        SharedBytePool::Buffer buffer = pool.Rent(c.asked);
        EXPECT_EQ(buffer.size(), c.given) << "asked for " << c.asked;
        pool.Return(std::move(buffer));
    }
}

TEST(SharedBytePoolTest, AReturnedBufferIsRentedAgainForAnySizeOfItsBucket) {
    SharedBytePool pool;
    SharedBytePool::Buffer first = pool.Rent(600);
    first[0] = 42;
    // 600, 1024 and 513 all land in the 1024 bucket, so the storage address, noted before the
    // move, tells whether a later rental got the same buffer.
    const uint8_t* storage = first.data();
    pool.Return(std::move(first));
    EXPECT_EQ(pool.KeptBytes(), 1024u);

    SharedBytePool::Buffer again = pool.Rent(1024);
    EXPECT_EQ(again.data(), storage);
    EXPECT_EQ(again[0], 42) << "a rented buffer holds what its last user left";
    EXPECT_EQ(pool.KeptBytes(), 0u);

    SharedBytePool::Buffer other = pool.Rent(513);
    EXPECT_NE(other.data(), storage) << "the one kept buffer is out";
}

TEST(SharedBytePoolTest, WhatItKeepsIsBounded) {
    SharedBytePool perSize(/*buffersPerSize=*/2, /*maxKeptBytes=*/1 << 20);
    for (int i = 0; i < 3; ++i) perSize.Return(SharedBytePool::Buffer(4096));
    EXPECT_EQ(perSize.KeptBytes(), 2u * 4096) << "two per size";

    SharedBytePool inAll(/*buffersPerSize=*/16, /*maxKeptBytes=*/10000);
    // Two buffers make 8192 bytes and a third would make 12288, past 10000; the 1024 one below
    // brings the total to 9216.
    for (int i = 0; i < 3; ++i) inAll.Return(SharedBytePool::Buffer(4096));
    EXPECT_EQ(inAll.KeptBytes(), 2u * 4096) << "a third would pass the byte bound";
    inAll.Return(SharedBytePool::Buffer(1024));
    EXPECT_EQ(inAll.KeptBytes(), 2u * 4096 + 1024) << "a smaller one still fits";
}

TEST(SharedBytePoolTest, ReturnRefusesBuffersNotShapedByThePool) {
    SharedBytePool pool;
    // 100 is no power of two, and 8 is one but lies under the smallest size of 16.
    EXPECT_THROW(pool.Return(SharedBytePool::Buffer(100)), std::invalid_argument);
    EXPECT_THROW(pool.Return(SharedBytePool::Buffer(8)), std::invalid_argument);
    EXPECT_NO_THROW(pool.Return(SharedBytePool::Buffer()));
    EXPECT_NO_THROW(pool.Return(SharedBytePool::Buffer(SharedBytePool::kMaxBufferSize + 1)));
    EXPECT_EQ(pool.KeptBytes(), 0u);
}

// Each thread fills its buffer with its own mark and checks it before giving
// it back: two holders of one buffer would overwrite each other's marks.
TEST(SharedBytePoolTest, NoBufferIsHeldTwiceAcrossThreads) {
    SharedBytePool pool(4);
    std::vector<std::thread> threads;
    // Each thread writes its own element only, and the elements are read after the joins, so the
    // counters need no lock.
    std::vector<int> clashes(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&pool, &clashes, t] {
            const auto mark = static_cast<uint8_t>(t + 1);
            for (int round = 0; round < 2000; ++round) {
                // Sizes of 64, 128 and 192 rotate, the last served from the 256 bucket, so eight
                // threads compete over three buckets that keep at most four buffers each.
                SharedBytePool::Buffer buffer = pool.Rent(64 + (round % 3) * 64);
                std::fill(buffer.begin(), buffer.end(), mark);
                std::this_thread::yield();
                if (std::any_of(buffer.begin(), buffer.end(),
                                [mark](uint8_t b) { return b != mark; }))
                    ++clashes[t];
                pool.Return(std::move(buffer));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(clashes[t], 0) << "thread " << t;
}

}  // namespace
