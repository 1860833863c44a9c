/*
 * Checks that equal texts share one cached string object, even when their hashes collide, and that
 * clearing the cache only drops its own references. Identity is tested by comparing addresses,
 * with the earlier pointer still held so that its address cannot be reused. The manager test
 * covers the same behaviour through the singleton's life, from first use through a purge to a new
 * instance.
 */
#include "files/DynamicStringCachingManager.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/SingletonPool.h"

namespace {

using Framework::DynamicStringCaching;
using Framework::DynamicStringCachingManager;

TEST(DynamicStringCachingTest, EqualContentsBuiltSeparatelyGiveTheVeryText) {
    DynamicStringCaching caching(4);
    std::string builder = "aa/bundle_";
    builder += "01.bundle";
    const auto first = caching.GetOrNew(builder);

    builder.clear();
    for (const char* part : {"aa/", "bundle_", "01", ".bundle"}) builder += part;
    const auto second = caching.GetOrNew(builder);

    EXPECT_EQ(*first, "aa/bundle_01.bundle");
    EXPECT_EQ(first.get(), second.get());
}

// "Aa" and "BB" hash alike for any seed (31 * 'A' + 'a' == 31 * 'B' + 'B'),
// and so does every string made of those pairs.
TEST(DynamicStringCachingTest, ContentsOfOneHashChainThroughTheConflictList) {
    const std::vector<std::string> colliding{"AaAa", "BBBB", "AaBB", "BBAa"};
    for (const auto& text : colliding)
        ASSERT_EQ(DynamicStringCaching::HashOf(text), DynamicStringCaching::HashOf("AaAa"));

    DynamicStringCaching caching(1);  // the conflict list grows as it fills
    std::vector<std::shared_ptr<const std::string>> made;
    for (const auto& text : colliding) made.push_back(caching.GetOrNew(text));
    for (size_t i = 0; i < colliding.size(); ++i) {
        EXPECT_EQ(*made[i], colliding[i]);
        // The lookup runs after all four texts are in, so it also covers entries added before
        // later collisions. The argument is a fresh copy, which means a match can only come from
        // its content.
        EXPECT_EQ(caching.GetOrNew(std::string(colliding[i])).get(), made[i].get()) << colliding[i];
    }
}

TEST(DynamicStringCachingTest, ClearForgetsTheTextsButTheirHoldersKeepThem) {
    DynamicStringCaching caching(4);
    const auto before = caching.GetOrNew("path");
    const auto empty = caching.GetOrNew("");
    EXPECT_EQ(caching.GetOrNew("").get(), empty.get()) << "the empty content is cached too";
    EXPECT_EQ(DynamicStringCaching::HashOf(""), 5381);

    caching.Clear();
    const auto after = caching.GetOrNew("path");
    // The old text is still held by before, so a new object cannot land on its address and make
    // this check meaningless.
    EXPECT_NE(after.get(), before.get());
    EXPECT_EQ(*before, "path");
}

TEST(DynamicStringCachingManagerTest, TheCachesLiveFromInitToUnInit) {
    auto manager = DynamicStringCachingManager::Instance();
    DynamicStringCaching& paths = manager->ResourceLocationPathCaching();
    const auto first = paths.GetOrNew("aa/x.bundle");
    EXPECT_EQ(paths.GetOrNew("aa/x.bundle").get(), first.get());
    EXPECT_NE(&manager->AnimationPropNameCaching(), &paths);
    EXPECT_NE(&manager->TransformRelativePathCaching(), &paths);

    // The purge takes the manager out of the pool, yet paths is used again below, so the manager
    // object has to outlive this call.
    SingletonPool::PurgeAllInstances();
    EXPECT_FALSE(DynamicStringCachingManager::HasInstance());
    EXPECT_NE(paths.GetOrNew("aa/x.bundle").get(), first.get())
        << "UnInit cleared the caches of the purged manager";

    auto next = DynamicStringCachingManager::Instance();
    EXPECT_NE(next->ResourceLocationPathCaching().GetOrNew("aa/x.bundle").get(), first.get());
    // The new instance is destroyed so that a later test does not start with its cached texts.
    DynamicStringCachingManager::DestroyInstance();
}

}  // namespace
