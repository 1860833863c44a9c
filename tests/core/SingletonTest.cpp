/*
 * Checks the life of lazily made singletons: first use creates one, calls Init and registers it in
 * SingletonPool, and DestroyInstance or a purge calls UnInit and forgets it. Small manager classes
 * write these calls to a shared journal, so a test can compare the exact order of events, while
 * others throw or ask for themselves during teardown. Journal, pool and flags outlive a single
 * test, so the fixture resets them before and after each one. The remaining tests cover disposing
 * twice and the warning logged for creation after quit.
 */
#include "core/Singleton.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Disposable.h"
#include "core/LogCapture.h"
#include "core/SingletonPool.h"
#include "game/gameFlowObject.h"

namespace {

// The static local is built on first use and shared by the classes below; returning a reference
// lets them append and the tests clear it.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

template <int N>
class Manager : public Singleton<Manager<N>> {
public:
    void Init() override { Journal().push_back("Init" + std::to_string(N)); }
    void UnInit() override { Journal().push_back("UnInit" + std::to_string(N)); }
    int Work() const { return N * 10; }
};

// Uses a manager in its teardown, as managers that flush through another do.
class Dependent : public Singleton<Dependent> {
public:
    void UnInit() override {
        Journal().push_back("UnInitDependent");
        // If the purge has already removed Manager<1>, this call makes and registers a new one in
        // the middle of the purge.
        Manager<1>::Instance();
    }
};

class Failing : public Singleton<Failing> {
public:
    static inline bool fail = true;
    void UnInit() override {
        Journal().push_back("UnInitFailing");
        if (fail) throw std::runtime_error("teardown failed");
    }
};

class SelfUser : public Singleton<SelfUser> {
public:
    static inline bool sawItself = false;
    static inline std::size_t poolSizeSeen = 0;
    void UnInit() override {
        sawItself = Instance().get() == this;
        poolSizeSeen = SingletonPool::Count();
    }
};

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    static void Clean() {
        // A Failing left registered would throw from the purge and leave older instances behind,
        // so its failure is switched off first. The journal is cleared last because the purge
        // itself writes to it.
        Failing::fail = false;
        SingletonPool::PurgeAllInstances();
        Failing::fail = true;
        gameFlowObject::AppIsQuit = false;
        Journal().clear();
    }
};

using Strings = std::vector<std::string>;

TEST_F(SingletonTest, PurgeDestroysNewestFirstAndNextUseMakesAFreshOne) {
    const auto first = Manager<1>::Instance();
    Manager<2>::GetInstance();
    Manager<3>::CreateInstance();
    EXPECT_EQ(Journal(), (Strings{"Init1", "Init2", "Init3"}));
    EXPECT_EQ(SingletonPool::Count(), 3u);

    Journal().clear();
    SingletonPool::PurgeAllInstances();
    EXPECT_EQ(Journal(), (Strings{"UnInit3", "UnInit2", "UnInit1"}));
    EXPECT_EQ(SingletonPool::Count(), 0u);
    EXPECT_FALSE(Manager<1>::HasInstance());
    EXPECT_FALSE(Manager<3>::HasInstance());

    Journal().clear();
    // The share in first keeps the old object alive, so the new one cannot reuse its address and
    // the comparison means something.
    EXPECT_NE(Manager<1>::Instance(), first) << "the caller's old share is not revived";
    EXPECT_EQ(Journal(), (Strings{"Init1"}));
    EXPECT_EQ(first->Work(), 10) << "a share held across the purge stays usable";
}

TEST_F(SingletonTest, ManagerRecreatedDuringPurgeIsPurgedNext) {
    Dependent::Instance();
    Manager<1>::Instance();
    Journal().clear();

    SingletonPool::PurgeAllInstances();
    // Manager<1> is newer and goes before Dependent, whose UnInit then makes it again; the
    // newcomer is now the newest and goes next.
    EXPECT_EQ(Journal(), (Strings{"UnInit1", "UnInitDependent", "Init1", "UnInit1"}));
    EXPECT_EQ(SingletonPool::Count(), 0u);
    EXPECT_FALSE(Manager<1>::HasInstance());
    EXPECT_FALSE(Dependent::HasInstance());
}

TEST_F(SingletonTest, InstanceDuringItsOwnUnInitIsStillTheCurrentOne) {
    SelfUser::Instance();
    SelfUser::DestroyInstance();
    EXPECT_TRUE(SelfUser::sawItself);
    EXPECT_EQ(SelfUser::poolSizeSeen, 1u) << "no second instance was registered";
    EXPECT_FALSE(SelfUser::HasInstance());
    EXPECT_EQ(SingletonPool::Count(), 0u);
}

TEST_F(SingletonTest, UnInitErrorEndsPurgeAndLeavesTheRestRegistered) {
    Manager<1>::Instance();
    Failing::Instance();
    Manager<3>::Instance();
    Journal().clear();

    EXPECT_THROW(SingletonPool::PurgeAllInstances(), std::runtime_error);
    // Failing stays registered because its UnInit did not finish, and the older Manager<1> was not
    // reached, so two remain.
    EXPECT_EQ(Journal(), (Strings{"UnInit3", "UnInitFailing"}));
    EXPECT_EQ(SingletonPool::Count(), 2u);
    EXPECT_TRUE(Failing::HasInstance());
    EXPECT_TRUE(Manager<1>::HasInstance());
    EXPECT_FALSE(Manager<3>::HasInstance());
}

TEST_F(SingletonTest, DestroyInstanceWithoutInstanceDoesNothing) {
    Manager<2>::DestroyInstance();
    EXPECT_TRUE(Journal().empty());
    EXPECT_FALSE(Manager<2>::HasInstance());
}

// Scripts can reach OnConstruct, so an instance may be registered twice, or
// after it stopped being current. The purge must still end.
TEST_F(SingletonTest, PurgeEndsWithStaleOrDoubleRegistrations) {
    const auto stale = Manager<1>::Instance();
    Manager<1>::DestroyInstance();
    // Here the pool gets an instance that is no longer current, and below the live one a second
    // time. The stale one had its UnInit above, so the purge adds just one line, for Manager<2>.
    stale->OnConstruct();
    const auto live = Manager<2>::Instance();
    live->OnConstruct();
    Journal().clear();

    SingletonPool::PurgeAllInstances();
    EXPECT_EQ(SingletonPool::Count(), 0u);
    EXPECT_EQ(Journal(), (Strings{"UnInit2"}));
}

class CountingDisposable : public Disposable {
public:
    int disposals = 0;

protected:
    void OnDispose() override { ++disposals; }
};

TEST(Disposable, DisposeTwiceRunsOnDisposeOnce) {
    CountingDisposable object;
    EXPECT_FALSE(object.IsDisposed());
    object.Dispose();
    object.Dispose();
    EXPECT_TRUE(object.IsDisposed());
    EXPECT_EQ(object.disposals, 1);
}

}  // namespace

namespace Game {
// The class sits in a named namespace so that the warning has a qualified name to show,
// Game::AudioManager.
class AudioManager : public Singleton<AudioManager> {
public:
    int inits = 0;
    void Init() override { ++inits; }
};
}  // namespace Game

namespace {

TEST_F(SingletonTest, CreationAfterQuitWarnsOncePerCreationAndStillWorks) {
    const std::string warning =
        "App已经退出，仍在创建单例:Game::AudioManager,"
        "在OnDestroy访问单列时请加上if(!gameFlowObject.AppIsQuit)判断";
    LogCapture log;
    gameFlowObject::AppIsQuit = true;

    const auto manager = Game::AudioManager::Instance();
    Game::AudioManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->inits, 1);
    EXPECT_EQ(SingletonPool::Count(), 1u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].message, warning);
    EXPECT_EQ(log.Lines()[0].type, Orvel::LogType::Warning);

    Game::AudioManager::DestroyInstance();
    Game::AudioManager::Instance();
    EXPECT_EQ(log.Count(Orvel::LogType::Warning), 2u);
}

TEST_F(SingletonTest, NoWarningBeforeQuit) {
    LogCapture log;
    Manager<3>::Instance();
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
