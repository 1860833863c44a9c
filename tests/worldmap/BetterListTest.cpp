/*
 * Checks a growable list whose arrays come from, and go back to, a pool of spare arrays kept per
 * element type. Growth first looks for a spare, copies the items over and hands the old array to
 * the pool; trimming to the exact size hands it over too. Many tests therefore compare data
 * pointers to see which array a list holds, and count spares to see where the old one went. Pool
 * contents persist between lists, so the order of steps within a test matters.
 */
#include "worldmap/BetterList.h"

#include <array>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The pool is shared by every list of one element type for the whole
// process, so each test uses an element type of its own and starts from an
// empty pool.
template <int Tag>
struct Item {
    // Slots never written, and slots reset by a removal, read as this 0, while the helpers number
    // from 1 by default; a 0 in a result thus marks an empty slot.
    int32_t value = 0;
    friend bool operator==(Item, Item) = default;
};

template <class T>
std::vector<T> Items(int32_t count, int32_t first = 1) {
    std::vector<T> items(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) items[static_cast<std::size_t>(i)].value = first + i;
    return items;
}

// Goes by the list's size, not by the length of its buffer, so stale slots past the end are left
// out.
template <class T>
std::vector<int32_t> Values(const BetterList<T>& list) {
    std::vector<int32_t> values;
    for (int32_t i = 0; i < list.size; ++i) values.push_back(list[i].value);
    return values;
}

// Values follow the current size: an empty list gets 1, 2, 3 and a list of 32 goes on with 33.
template <class T>
void AddN(BetterList<T>& list, int32_t count) {
    for (int32_t i = 0; i < count; ++i) list.Add(T{list.size + 1});
}

TEST(BetterListTest, FirstAddMakesA32SlotBufferOrTakesTheFirstLongEnoughSpare) {
    using T = Item<1>;
    BetterList<T> fresh;
    fresh.Add(T{7});
    EXPECT_EQ(fresh.buffer.size(), 32u);
    EXPECT_EQ(fresh.size, 1);
    EXPECT_EQ(BetterList<T>::PoolBytes(), 0u);

    // That Add made an empty pool node of 32, which a later 48-slot spare
    // does not precede; in a pool of its own the 48 is the first node of 32
    // slots or more.
    using U = Item<14>;
    // Moving a vector hands over its storage without copying, so the data pointer taken beforehand
    // still identifies the array once a list holds it.
    std::vector<U> spare(48, U{99});
    const U* spareData = spare.data();
    BetterList<U>::RecycleBuffer(std::move(spare));
    BetterList<U> taker;
    taker.Add(U{1});
    EXPECT_EQ(taker.buffer.data(), spareData);
    EXPECT_EQ(taker.buffer.size(), 48u);
    EXPECT_EQ(taker[1].value, 99) << "a spare keeps its old contents";
    EXPECT_EQ(BetterList<U>::SpareCount(48), 0u);
}

TEST(BetterListTest, The33rdAddMovesToAtLeast64SlotsAndPoolsThe32SlotArray) {
    using T = Item<2>;
    for (const bool spareWaiting : {false, true}) {
        SCOPED_TRACE(spareWaiting ? "64-slot spare in the pool" : "empty pool");
        const T* spareData = nullptr;
        if (spareWaiting) {
            std::vector<T> spare(64);
            spareData = spare.data();
            BetterList<T>::RecycleBuffer(std::move(spare));
        }
        // The second pass runs on the pool the first one left, so the count is compared with this
        // starting value and not with 0.
        const std::size_t sparesOf32 = BetterList<T>::SpareCount(32);
        BetterList<T> list;
        AddN(list, 32);
        const T* first = list.buffer.data();
        EXPECT_EQ(list.buffer.size(), 32u);
        list.Add(T{33});
        EXPECT_GE(list.buffer.size(), 64u);
        std::vector<int32_t> expected(33);
        std::iota(expected.begin(), expected.end(), 1);
        EXPECT_EQ(Values(list), expected);
        if (spareWaiting) {
            EXPECT_EQ(list.buffer.data(), spareData);
        }
        EXPECT_EQ(BetterList<T>::SpareCount(32), sparesOf32 + 1);
        // The pooled array is the one the list left.
        BetterList<T> next;
        next.Add(T{0});
        EXPECT_EQ(next.buffer.data(), first);
    }
}

// Traced through the cases: 100 items exceed the minimum of 32, so 2 x 100 = 200 is rounded down
// to 192, and 33 gives 66, then 64. From 40 slots, 41 items fit in the doubled 80, which is kept
// as it is without rounding.
TEST(BetterListTest, GrowthSizesFromTheRequiredLength) {
    using T = Item<3>;
    struct Case {
        int32_t initialCapacity;
        int32_t added;
        std::size_t capacity;
    };
    // Growth at least doubles, 32 at the least; a bigger need takes twice
    // that need rounded down to a multiple of 32.
    const Case cases[] = {
        {0, 100, 192},  {0, 33, 64},  {0, 32, 32},  {0, 1, 32},
        {32, 100, 192}, {40, 41, 80}, {0, 64, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.initialCapacity << " + " << c.added);
        BetterList<T> list = c.initialCapacity ? BetterList<T>(c.initialCapacity) : BetterList<T>();
        const std::vector<T> items = Items<T>(c.added);
        list.AddRange(std::span<const T>(items), c.added);
        EXPECT_EQ(list.buffer.size(), c.capacity);
        EXPECT_EQ(list.size, c.added);
        // Each case starts from an empty pool.
        for (const int32_t length : {32, 40, 64, 80, 128, 192})
            BetterList<T>::GetCachedBufferPoolNode(length, true)->bufferPool.clear();
        // Guards the list of lengths above: a new case whose arrays have another length must add
        // it there, or its spares would carry over into the next case.
        ASSERT_EQ(BetterList<T>::PoolBytes(), 0u);
    }
}

TEST(BetterListTest, ANonStrictLookupStopsAtTheFirstLongEnoughLengthEvenWhenEmpty) {
    using T = Item<4>;
    // Asking for 64 in an empty pool makes a node of that length with no spares in it. It must
    // exist before the growth below, as it is what hides the 128-slot spare.
    ASSERT_NE(BetterList<T>::GetCachedBufferPoolNode(64, false), nullptr);
    std::vector<T> big(128);
    BetterList<T>::RecycleBuffer(std::move(big));
    BetterList<T> list(32);
    AddN(list, 33);
    EXPECT_EQ(list.buffer.size(), 64u) << "made anew, the 128-slot spare is not looked at";
    EXPECT_EQ(BetterList<T>::SpareCount(128), 1u);
    EXPECT_EQ(BetterList<T>::SpareCount(32), 1u);
}

TEST(BetterListTest, ToArrayTrimsToSizeOrToNoneAndPoolsTheOldBuffer) {
    using T = Item<5>;
    BetterList<T> list;
    AddN(list, 5);
    const T* old = list.buffer.data();
    const std::vector<T>* array = list.ToArray();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->size(), 5u);
    // The result is the list's own buffer and not a copy, so it changes with the list.
    EXPECT_EQ(array, &list.buffer);
    EXPECT_NE(array->data(), old);
    EXPECT_EQ(BetterList<T>::SpareCount(32), 1u);
    EXPECT_EQ(list.ToArray(), array) << "an exact buffer stays";

    // The spare count goes from 1 to 2 once this list is trimmed, so its constructor made an array
    // of its own and did not take the waiting spare.
    BetterList<T> empty(32);
    EXPECT_EQ(empty.ToArray(), nullptr);
    EXPECT_TRUE(empty.buffer.empty());
    EXPECT_EQ(BetterList<T>::SpareCount(32), 2u);
    // A list that never had a buffer has nothing to give back, and the count stays at 2.
    BetterList<T> none;
    EXPECT_EQ(none.ToArray(), nullptr);
    EXPECT_EQ(BetterList<T>::SpareCount(32), 2u);
}

TEST(BetterListTest, ClearKeepsTheBufferAndTheIndexerReadsStaleSlotsInsideIt) {
    using T = Item<6>;
    BetterList<T> list;
    AddN(list, 3);
    const T* data = list.buffer.data();
    list.Clear();
    EXPECT_EQ(list.size, 0);
    // Only slot 0 is overwritten. Slot 2 still holds the 3 from before the Clear, and slot 31 was
    // never written.
    list.Add(T{50});
    EXPECT_EQ(list.buffer.data(), data);
    EXPECT_EQ(list[0].value, 50);
    EXPECT_EQ(list[2].value, 3);
    EXPECT_EQ(list[31].value, 0);
    // The indexer's limit is the buffer's 32 slots, not the size of 1; a list without a buffer
    // therefore has no valid index, not even 0.
    EXPECT_THROW(list[32], std::out_of_range);
    EXPECT_THROW(list[-1], std::out_of_range);
    EXPECT_THROW(BetterList<T>()[0], std::out_of_range);
}

TEST(BetterListTest, RemoveAtShiftsDownAndResetsTheFreedSlotAndIgnoresOutOfRange) {
    using T = Item<7>;
    BetterList<T> list;
    AddN(list, 4);
    // Index 4 equals the size, so it is ignored even though the buffer has a slot there.
    for (const int32_t index : {4, -1, 100}) {
        list.RemoveAt(index);
        EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 2, 3, 4})) << index;
    }
    // 3 and 4 move down one place, and slot 3, which would otherwise keep a second 4, is reset to
    // 0.
    list.RemoveAt(1);
    EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(list[3].value, 0);
    BetterList<T> none;
    none.RemoveAt(0);
    EXPECT_TRUE(none.buffer.empty());
}

TEST(BetterListTest, TwoListsOfOneTypeShareThePool) {
    using T = Item<8>;
    BetterList<T> a;
    AddN(a, 32);
    // The 33rd item makes the first list leave this array, and the second list's first Add picks
    // it up from the pool.
    const T* old = a.buffer.data();
    a.Add(T{33});
    EXPECT_EQ(a.buffer.size(), 64u);
    BetterList<T> b;
    b.Add(T{1});
    EXPECT_EQ(b.buffer.data(), old);
    // Another element type has a pool of its own.
    EXPECT_EQ(BetterList<Item<9>>::PoolBytes(), 0u);
}

// An index equal to the size appends. A count of 99 is cut to the 3 items there are, a start of 1
// skips the 10, and a count of zero or less inserts nothing.
TEST(BetterListTest, InsertRangeInsertsBeforeTheIndex) {
    using T = Item<10>;
    const std::vector<T> source = Items<T>(3, 10);  // 10 11 12
    struct Case {
        int32_t index;
        int32_t start;
        int32_t rangeCount;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {0, 0, 3, {10, 11, 12, 1, 2, 3}},
        {3, 0, 3, {1, 2, 3, 10, 11, 12}},
        {1, 0, 2, {1, 10, 11, 2, 3}},
        {2, 0, 99, {1, 2, 10, 11, 12, 3}},
        {1, 1, 2, {1, 11, 12, 2, 3}},
        {1, 0, 0, {1, 2, 3}},
        {1, 0, -5, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "/" << c.start << "/" << c.rangeCount);
        BetterList<T> list;
        AddN(list, 3);
        list.InsertRange(c.index, c.start, std::span<const T>(source), c.rangeCount);
        EXPECT_EQ(Values(list), c.expected);
    }
    BetterList<T> list;
    AddN(list, 2);
    // A null collection counts as nothing to add, whatever the count says.
    list.AddRange(static_cast<const std::vector<T>*>(nullptr), 5);
    list.InsertRange(0, 0, static_cast<const std::vector<T>*>(nullptr), 5);
    EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 2}));
    list.AddRange(&source, 2);
    EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 2, 10, 11}));
}

// An index equal to the size is allowed, so 3 is the first bad one for a list of 2. A count is not
// shortened to fit a later start: start 1 with count 3 would need 4 source items and fails.
TEST(BetterListTest, InsertRangeOutOfRangeFailsAndChangesNothing) {
    using T = Item<11>;
    const std::vector<T> source = Items<T>(3, 10);
    struct Case {
        int32_t index;
        int32_t start;
        int32_t rangeCount;
    };
    // index or start beyond size (negative ones compare as huge), or a
    // start that would copy past the collection's end.
    const Case cases[] = {{3, 0, 1}, {-1, 0, 1}, {0, 3, 1}, {0, -1, 1}, {0, 2, 3}, {0, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "/" << c.start << "/" << c.rangeCount);
        BetterList<T> list;
        AddN(list, 2);
        // The same pointer after the throw shows that the arguments are checked before the list
        // moves to another buffer.
        const T* data = list.buffer.data();
        EXPECT_THROW(list.InsertRange(c.index, c.start, std::span<const T>(source), c.rangeCount),
                     std::out_of_range);
        EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(list.buffer.data(), data);
    }
    EXPECT_THROW(BetterList<T>(-1), std::invalid_argument);
}

TEST(BetterListTest, ThePoolKeepsAFewSparesPerLength) {
    using T = Item<12>;
    // Ten arrays are offered and those over the limit are freed, so the byte total is exactly the
    // limit times one array's size.
    for (int i = 0; i < 10; ++i) BetterList<T>::RecycleBuffer(std::vector<T>(32));
    EXPECT_EQ(BetterList<T>::SpareCount(32), BetterList<T>::kMaxSparesPerLength);
    EXPECT_EQ(BetterList<T>::PoolBytes(), BetterList<T>::kMaxSparesPerLength * 32 * sizeof(T));
    // An empty array is dropped without making a node for length 0, which leaves 32 as the one
    // length known.
    BetterList<T>::RecycleBuffer({});
    EXPECT_EQ(BetterList<T>::PoolLengthCount(), 1u);
}

TEST(BetterListTest, ThePoolFreesArraysBeyondItsByteCap) {
    using T = std::array<float, 16>;  // one matrix
    constexpr std::size_t kCap = BetterList<T>::kMaxPoolBytes;
    // A third of the cap, rounded down, lets two such arrays fit but not three. With room for 100
    // elements the length is 33: 33 + 34 fit, while 33 + 34 + 35 = 102 do not. The lengths differ
    // so that the limit per length plays no part.
    const auto length = static_cast<int32_t>(kCap / sizeof(T) / 3);
    for (int32_t i = 0; i < 8; ++i)
        BetterList<T>::RecycleBuffer(std::vector<T>(static_cast<std::size_t>(length + i)));
    EXPECT_LE(BetterList<T>::PoolBytes(), kCap);
    EXPECT_GE(BetterList<T>::PoolBytes(), 2 * static_cast<std::size_t>(length) * sizeof(T));
    // A growing list still takes what the pool holds.
    BetterList<T> list;
    list.AllocateMore(length);
    EXPECT_LT(BetterList<T>::PoolBytes(), 2 * static_cast<std::size_t>(length + 1) * sizeof(T));
}

TEST(BetterListTest, ThePoolKeepsABoundedNumberOfLengths) {
    using T = Item<13>;
    constexpr auto kMax = static_cast<int32_t>(BetterList<T>::kMaxPoolLengths);
    // Fills every length slot with a spare, leaving the last ten lengths without room. The steps
    // below need 32 to be among the lengths kept, so the limit must not fall under 32.
    for (int32_t i = 1; i <= kMax + 10; ++i)
        BetterList<T>::RecycleBuffer(std::vector<T>(static_cast<std::size_t>(i)));
    EXPECT_EQ(BetterList<T>::PoolLengthCount(), BetterList<T>::kMaxPoolLengths);
    EXPECT_EQ(BetterList<T>::SpareCount(kMax + 1), 0u) << "freed: no room for its length";
    // A lookup that made empty nodes: they give way to lengths with spares.
    BetterList<T> list;
    AddN(list, 1);  // takes the 32-slot spare, its node stays empty
    // The pool is full again by count, but the node for 32 holds no spare, so it can be given up
    // for the new length.
    BetterList<T>::RecycleBuffer(std::vector<T>(1000));
    EXPECT_EQ(BetterList<T>::SpareCount(1000), 1u);
    EXPECT_EQ(BetterList<T>::SpareCount(32), 0u);
    EXPECT_LE(BetterList<T>::PoolLengthCount(), BetterList<T>::kMaxPoolLengths);
}

TEST(BetterListTest, RepeatedToArrayRebuildsKeepThePoolUnderItsBound) {
    // Each rebuild trims to a new exact-length array and pools the old one,
    // which without a bound grows the pool for ever.
    using T = std::array<float, 16>;
    BetterList<T> list;
    const std::vector<T> source(5000);
    for (int32_t cycle = 0; cycle < 600; ++cycle) {
        list.Clear();
        // 7919 shares no factor with 5000, so the 600 counts are all different: 0, 2919, 838, 3757
        // and so on. Exact lengths therefore never repeat, which is the hardest case for a pool
        // sorted by length.
        const int32_t count = (cycle * 7919) % 5000;
        list.AddRange(std::span<const T>(source), count);
        const std::vector<T>* array = list.ToArray();
        // Cycle 0 has a count of 0, for which the result is null and not an empty array.
        ASSERT_EQ(array == nullptr ? 0 : static_cast<int32_t>(array->size()), count);
    }
    // Just upper bounds are checked, so spares already pooled for this element type do not disturb
    // the result.
    EXPECT_LE(BetterList<T>::PoolBytes(), BetterList<T>::kMaxPoolBytes);
    EXPECT_LE(BetterList<T>::PoolLengthCount(), BetterList<T>::kMaxPoolLengths);
}

}  // namespace
