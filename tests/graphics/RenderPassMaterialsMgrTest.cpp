// The pass materials cache: one load per address, failures kept, teardown.
#include "graphics/passes/RenderPassMaterialsMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SingletonPool.h"
#include "engine/EngineFixture.h"
#include "engine/rendering/ShaderCatalog.h"
#include "graphics/passes/RefreshInterval.h"

namespace {

using Orvel::ShaderCatalog;
using State = RenderPassMaterialsMgr::CacheState;

// Three outcomes of a load: Blur has a shader, Empty is registered without one, and Missing is not
// registered at all.
constexpr const char* kBlur = "Assets/Shaders/Blur.shader";
constexpr const char* kEmpty = "Assets/Shaders/Empty.shader";
constexpr const char* kMissing = "Assets/Shaders/Missing.shader";

class RenderPassMaterialsMgrTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The manager goes before the catalogue is reset, so it gives up its handles while the
        // catalogue still knows them. TearDown keeps the same order.
        SingletonPool::PurgeAllInstances();
        ShaderCatalog::Reset();
        ShaderCatalog::RegisterAddress(kBlur, "Hidden/Blur");
        ShaderCatalog::RegisterEmptyAddress(kEmpty);
    }
    void TearDown() override {
        SingletonPool::PurgeAllInstances();
        ShaderCatalog::Reset();
        EngineTest::TearDown();
    }
    static int FailureLogs(const EngineLogCapture& log, const std::string& address) {
        int count = 0;
        // Counts exact matches of the whole message, so other errors in the log do not matter.
        for (const auto& e : log.errors()) count += e == "failed to create material " + address;
        return count;
    }
};

// A request returns null while the load is pending, and later requests join it instead of starting
// their own. Loads finish only in CompletePending, so the test decides when the state moves from
// Loading to Cached.
TEST_F(RenderPassMaterialsMgrTest, TwoPassesAskingWhileItLoadsStartOneLoadAndGetOneMaterial) {
    auto mgr = RenderPassMaterialsMgr::Instance();
    EXPECT_EQ(mgr->StateOf(kBlur), State::NotRequested);
    EXPECT_EQ(mgr->GetOrCreateMaterial(kBlur), nullptr);
    EXPECT_EQ(mgr->GetOrCreateMaterial(kBlur), nullptr) << "the second pass, same frame";
    Orvel::Material* waited = nullptr;
    int calls = 0;
    mgr->CreateMaterialAsync(kBlur, [&](Orvel::Material* m) {
        waited = m;
        ++calls;
    });
    EXPECT_EQ(mgr->StateOf(kBlur), State::Loading);
    // Three requests so far, two direct and one with a callback, but a single load.
    EXPECT_EQ(ShaderCatalog::startedCount(), 1);
    ShaderCatalog::CompletePending();
    Orvel::Material* first = mgr->GetOrCreateMaterial(kBlur);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mgr->GetOrCreateMaterial(kBlur), first);
    EXPECT_EQ(waited, first) << "the waiting request got the same material";
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(first->shaderName(), "Hidden/Blur");
    EXPECT_TRUE(Orvel::IsEngineMaterial(first));
    EXPECT_EQ(mgr->StateOf(kBlur), State::Cached);
    EXPECT_EQ(mgr->asyncHandleCount(), 1u);
    EXPECT_EQ(ShaderCatalog::startedCount(), 1);
}

// A failed load is cached as an empty entry. Four requests for each address therefore give null
// each time, but only one load and one log line.
TEST_F(RenderPassMaterialsMgrTest, AnAddressThatLoadsNoShaderLogsOnceAndStaysEmpty) {
    for (const char* address : {kEmpty, kMissing}) {
        auto mgr = RenderPassMaterialsMgr::Instance();
        // Both addresses go through the same catalogue counter, so the second round compares with
        // its own starting value.
        const int started = ShaderCatalog::startedCount();
        EXPECT_EQ(mgr->GetOrCreateMaterial(address), nullptr);
        ShaderCatalog::CompletePending();
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(mgr->GetOrCreateMaterial(address), nullptr) << address;
            // Would finish a load wrongly started by the request above, so that a second failure
            // could be logged and counted.
            ShaderCatalog::CompletePending();
        }
        EXPECT_EQ(mgr->StateOf(address), State::Cached) << address;
        EXPECT_EQ(ShaderCatalog::startedCount(), started + 1) << "never loaded again";
        EXPECT_EQ(FailureLogs(log, address), 1) << address;
    }
}

TEST_F(RenderPassMaterialsMgrTest, UnInitEmptiesTheCacheAndTheNextRequestLoadsAgain) {
    auto mgr = RenderPassMaterialsMgr::Instance();
    mgr->GetOrCreateMaterial(kBlur);
    mgr->GetOrCreateMaterial(kEmpty);
    ShaderCatalog::CompletePending();
    // The Ref turns null once the material is destroyed, so it can be tested after the teardown.
    Orvel::Ref<Orvel::Material> old = mgr->GetOrCreateMaterial(kBlur);
    ASSERT_TRUE(old);
    // The handle of the failed load is kept as well, which makes two.
    EXPECT_EQ(ShaderCatalog::liveCount(), 2);
    RenderPassMaterialsMgr::DestroyInstance();
    EXPECT_EQ(ShaderCatalog::liveCount(), 0) << "every handle released";
    // Handles are released at once, but the material's destruction is checked only after a frame
    // has passed.
    Frames(1);
    EXPECT_FALSE(old) << "the material was destroyed";
    auto fresh = RenderPassMaterialsMgr::Instance();
    EXPECT_EQ(fresh->cachedCount(), 0u);
    EXPECT_EQ(fresh->GetOrCreateMaterial(kBlur), nullptr);
    // Two loads before the teardown and one after it.
    EXPECT_EQ(ShaderCatalog::startedCount(), 3) << "loaded again";
    ShaderCatalog::CompletePending();
    EXPECT_NE(fresh->GetOrCreateMaterial(kBlur), nullptr);
}

TEST_F(RenderPassMaterialsMgrTest, ALoadPendingAcrossUnInitIsReleasedAndKeepsNothing) {
    auto mgr = RenderPassMaterialsMgr::Instance();
    // A marker that is not null and never dereferenced. When answer becomes null, the callback
    // must have run.
    Orvel::Material* answer = reinterpret_cast<Orvel::Material*>(1);
    mgr->CreateMaterialAsync(kBlur, [&](Orvel::Material* m) { answer = m; });
    EXPECT_EQ(ShaderCatalog::liveCount(), 1);
    // The same manager torn down in place (a restart), then a new one.
    mgr->UnInit();
    EXPECT_EQ(mgr->StateOf(kBlur), State::NotRequested);
    // The load ends after UnInit. It has to answer the waiting callback and release its handle
    // without filling the emptied cache.
    ShaderCatalog::CompletePending();
    EXPECT_EQ(answer, nullptr) << "the waiting request ends with nothing";
    EXPECT_EQ(mgr->cachedCount(), 0u) << "nothing cached by the late load";
    EXPECT_EQ(mgr->asyncHandleCount(), 0u);
    EXPECT_EQ(ShaderCatalog::liveCount(), 0) << "its handle released";
    // Purged while loading: the manager is gone, the load still lets go.
    mgr.reset();
    // The pointer is a temporary, so the test keeps no manager alive and the purge can destroy it
    // while the load is still pending.
    RenderPassMaterialsMgr::Instance()->GetOrCreateMaterial(kBlur);
    SingletonPool::PurgeAllInstances();
    ShaderCatalog::CompletePending();
    EXPECT_EQ(ShaderCatalog::liveCount(), 0);
}

// A positive interval refreshes on its multiples: 4 is one for 2, and 5 is not. Zero must not be
// used as a divisor, and a negative interval needs the same special case: 3 divides evenly by -3,
// yet frame 3 must not refresh.
TEST(RefreshIntervalTest, DividesTheFrameCountAndZeroRefreshesOnlyFrameZero) {
    struct Case {
        int32_t frame, interval;
        bool refresh;
    };
    const Case cases[] = {{0, 1, true},  {7, 1, true},  {4, 2, true},  {5, 2, false}, {0, 0, true},
                          {1, 0, false}, {6, 0, false}, {0, -3, true}, {3, -3, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsRefreshFrame(c.frame, c.interval), c.refresh)
            << c.frame << " every " << c.interval;
}

}  // namespace
