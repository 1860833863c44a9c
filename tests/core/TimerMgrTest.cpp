/*
 * Tests the timer managers, which keep frame timers, fired at every tick of a later frame, apart
 * from interval timers, fired once the manager's clock reaches their due time. A tick reads the
 * engine's frame time and count, walks the frame timers, puts the interval timers in due order,
 * walks those, then sweeps removed records. The engine frame therefore has to run before Update,
 * which the fixture's Tick takes care of. The scenario tests compare logged names and arguments
 * with traced values; the later ones run the manager against slow, literal models of its re-sort
 * and its whole tick on random input.
 */
#include "core/tasks/TimerMgr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/SingletonPool.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Time.h"

namespace {

using Strings = std::vector<std::string>;

// Frame times and intervals are powers of two so the clocks add up exactly.
class TimerMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Debug::SetOutputEnabled(false);
        // The engine goes first because Init takes over the current frame count, which should be
        // that of a fresh engine.
        Orvel::Engine::Reset();
        ResetManagers();
    }
    void TearDown() override {
        ResetManagers();
        Orvel::Engine::Reset();
    }

    // Purging a per-frame manager empties all three; ids restart as in a fresh
    // process.
    static void ResetManagers() {
        // Makes sure a per-frame manager exists, since it is its purge that empties the late and
        // fixed managers as well. With none alive, their timers would leak into the next test.
        Timers();
        SingletonPool::PurgeAllInstances();
        // The purge empties these two but leaves their clocks and frame counts as they were, so
        // Init has to restart them.
        TimerMgr::LateInstance()->Init(false);
        TimerMgr::FixedInstance()->Init(true);
        TimerMgr::UniqueID = 0;
    }

    static std::shared_ptr<TimerMgr> Timers() { return Singleton<TimerMgr>::Instance(); }

    // One engine frame, then the per-frame manager's tick, as the frame driver
    // does it.
    static void Tick(float dt = 0.25f) {
        Orvel::Engine::RunFrame(dt);
        Timers()->Update();
    }

    // Returns a callback that appends to both lists, so fired[i] and arguments[i] describe the
    // same call. It captures the fixture, which is why TearDown has to purge the managers before
    // the fixture goes away.
    TimerMgr::Callback Log(std::string name) {
        return [this, name](float argument) {
            fired.push_back(name);
            arguments.push_back(argument);
        };
    }

    Strings fired;
    std::vector<float> arguments;
};

struct NewTimer {
    std::string name;
    float interval;
};

struct OrderCase {
    std::string what;
    std::vector<NewTimer> timers;  // created in this order before the first tick
    float dt;
    int ticks;
    Strings expected;
};

class TimerOrderTest : public TimerMgrTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(TimerOrderTest, FiresInTheOrderOfTheLists) {
    const OrderCase& c = GetParam();
    SCOPED_TRACE(c.what);
    for (const NewTimer& t : c.timers) Timers()->CreateTimer(Log(t.name), t.interval);
    for (int i = 0; i < c.ticks; ++i) Tick(c.dt);
    EXPECT_EQ(fired, c.expected);
}

// In the second case the clock reads 0.25 at the first tick: B fires, is next due at 0.5 and lands
// before A, so the second tick gives B, A. In the third the first sort turns A, B, C into C, B, A;
// after they fire at 0.5 the re-sort turns that into A, B, C for the firing at 1.0, and back again
// for 1.5.
INSTANTIATE_TEST_SUITE_P(
    TimerMgr, TimerOrderTest,
    ::testing::Values(
        OrderCase{"frame timers in creation order, then interval timers in due order",
                  {{"I3", 0.75f}, {"F1", 0}, {"I1", 0.25f}, {"F2", 0}, {"I2", 0.5f}},
                  1.0f,
                  1,
                  {"F1", "F2", "I1", "I2", "I3"}},
        OrderCase{"a re-placed record goes before a record in place with the same due time",
                  {{"A", 0.5f}, {"B", 0.25f}},
                  0.25f,
                  2,
                  {"B", "B", "A"}},
        // Records re-placed in one re-sort are placed in list order, each
        // before everything already placed with its due time, so timers always
        // due together swap places at every firing.
        OrderCase{"of records re-placed together with the same due time the later one goes first",
                  {{"A", 0.5f}, {"B", 0.5f}, {"C", 0.5f}},
                  0.25f,
                  6,
                  {"C", "B", "A", "A", "B", "C", "C", "B", "A"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// New timers are appended behind P, and P, due at 1.0, would stop the walk at clock 0.75. So this
// passes only if the tick re-sorts before it walks the interval timers.
TEST_F(TimerMgrTest, IntervalTimersCreatedBeforeTheTickInAFrameFireInDueOrderAtThatTick) {
    Timers()->CreateTimer(Log("P"), 1.0f);
    Tick(0.25f);  // P is in place, due at 1.0
    Orvel::Engine::RunFrame(0.5f);
    // Started from the scripts' update: this frame's tick has not run yet.
    ASSERT_LT(Timers()->CurFrame, Orvel::Time::frameCount());
    Timers()->CreateTimer(Log("A"), 0.5f);   // due at 0.75
    Timers()->CreateTimer(Log("B"), 0.25f);  // due at 0.5
    Timers()->Update();                      // clock 0.75
    ASSERT_EQ(fired, (Strings{"B", "A"})) << "P, not yet due, sits ahead of them";
    // B was created at clock 0.25 and fires at 0.75, so it is told 0.5 although its interval is
    // 0.25.
    EXPECT_FLOAT_EQ(arguments[0], 0.5f);
}

TEST_F(TimerMgrTest, IntervalTimerFiresWhenDueWithTheTimeSinceCreationAndCountsOnFromTheDueTime) {
    Tick(0.25f);
    Timers()->CreateTimer(Log("T"), 0.5f);  // clock 0.25: due at 0.75
    Tick(0.375f);                           // 0.625
    EXPECT_TRUE(fired.empty());
    Tick(0.375f);  // 1.0
    ASSERT_EQ(fired, Strings{"T"});
    EXPECT_FLOAT_EQ(arguments[0], 0.75f);
    // The next due time is the old due time plus the interval, 0.75 + 0.5, so a late tick does not
    // shift the rhythm. PreTime takes the actual clock instead, as the next argument is measured
    // from there.
    EXPECT_FLOAT_EQ(Timers()->invertalTimeList[0].NextTime, 1.25f) << "not 1.0 + 0.5";
    EXPECT_FLOAT_EQ(Timers()->invertalTimeList[0].PreTime, 1.0f);
}

TEST_F(TimerMgrTest, TimerBehindByIntervalsCatchesUpOnceAPerTick) {
    Timers()->CreateTimer(Log("T"), 0.25f);
    Tick(1.0f);  // a long frame: four intervals have passed
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_FLOAT_EQ(arguments[0], 1.0f);
    // One firing moves the due time by one interval, from 0.25 to 0.5, however far the clock is
    // ahead; the rest of the backlog waits for later ticks.
    EXPECT_FLOAT_EQ(Timers()->invertalTimeList[0].NextTime, 0.5f);

    std::vector<std::size_t> perTick;
    for (int i = 0; i < 5; ++i) {
        const std::size_t before = fired.size();
        Tick(0.0625f);
        perTick.push_back(fired.size() - before);
    }
    // Due at 0.5, 0.75, 1.0 and 1.25; the clock reads 1.0625 ... 1.3125.
    EXPECT_EQ(perTick, (std::vector<std::size_t>{1, 1, 1, 1, 0}));
    // The first firing set PreTime to 1.0, so each catch-up call reports just the 0.0625 since the
    // previous tick, not a whole interval.
    for (std::size_t i = 1; i < arguments.size(); ++i) EXPECT_FLOAT_EQ(arguments[i], 0.0625f);
    EXPECT_FLOAT_EQ(Timers()->invertalTimeList[0].NextTime, 1.5f);
}

TEST_F(TimerMgrTest, IntervalNotAboveZeroMakesAFrameTimer) {
    // NaN belongs here because it compares false with everything: a test for above zero sends it
    // to the frame timers, while one for at or below zero would let it through as an interval.
    for (float interval : {0.0f, -0.0f, -1.0f, -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(interval);
        ResetManagers();
        fired.clear();
        arguments.clear();
        Timers()->CreateTimer(Log("F"), interval);
        EXPECT_EQ(Timers()->timerList.size(), 1u);
        EXPECT_TRUE(Timers()->invertalTimeList.empty());
        Tick(0.125f);
        Tick(0.25f);
        EXPECT_EQ(fired.size(), 2u);
        EXPECT_EQ(arguments, (std::vector<float>{0.125f, 0.25f})) << "each tick's time step";
    }
}

TEST_F(TimerMgrTest, FirstTickFiresTheFrameTimersOfAFreshManager) {
    Orvel::Engine::RunFrame(0.25f);
    Orvel::Engine::RunFrame(0.25f);
    Timers()->CreateTimer(Log("F"), 0);
    // A new record is stamped with the manager's own frame count, still 0 before its first tick,
    // and not with the engine's 2. A timer fires when its stamp is below the frame being ticked.
    EXPECT_EQ(Timers()->timerList[0].FrameCount, 0);
    Tick();
    EXPECT_EQ(fired, Strings{"F"});
}

TEST_F(TimerMgrTest, FrameTimerFiresFromTheNextTickOfALaterFrame) {
    Tick();
    Timers()->CreateTimer(Log("between ticks"), 0);
    Orvel::Engine::RunFrame(0.25f);
    // The engine is at frame 2 here but the manager last ticked in frame 1, so both timers carry
    // the stamp 1 and fire at the tick of frame 2.
    Timers()->CreateTimer(Log("before this frame's tick"), 0);
    Timers()->Update();
    EXPECT_EQ(fired, (Strings{"between ticks", "before this frame's tick"}));

    fired.clear();
    Timers()->CreateTimer(Log("after this frame's tick"), 0);
    // The third timer is stamped 2, and the frame is still 2, so it is held back while the two
    // older ones fire again.
    Timers()->Update();  // a second tick in the same frame
    EXPECT_EQ(fired, (Strings{"between ticks", "before this frame's tick"}));
    fired.clear();
    Tick();
    EXPECT_EQ(fired,
              (Strings{"between ticks", "before this frame's tick", "after this frame's tick"}));
}

TEST_F(TimerMgrTest, FrameTimerCreatedDuringATickFiresFromTheNextTick) {
    bool created = false;
    Timers()->CreateTimer(
        [&](float) {
            // The manager takes over the new frame count before it walks, so the child gets the
            // current frame as its stamp and is skipped when the walk reaches it.
            if (!created) Timers()->CreateTimer(Log("child"), 0);
            created = true;
        },
        0);
    Tick();
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(Timers()->timerList.size(), 2u) << "visited by the walk but not fired";
    Tick();
    EXPECT_EQ(fired, Strings{"child"});
}

TEST_F(TimerMgrTest, CallbackThatGrowsTheListsKeepsRunningAndKeepsItsCallback) {
    // Captures that do not fit in the function object itself, so a record
    // moved by the growing list would take the running callback's state along.
    auto owner = std::make_shared<std::string>("still here");
    std::string seen;
    int calls = 0;
    Timers()->CreateTimer(
        [&, owner, text = std::string(64, 'x')](float) {
            ++calls;
            for (int i = 0; i < 100; ++i) {
                Timers()->CreateTimer([text](float) {}, 0);
                Timers()->CreateTimer([text](float) {}, 1.0f);
            }
            // Reads both captures after 200 records were added. If the manager ran the callback in
            // place, the growing vector could have moved it away and these reads would touch freed
            // memory.
            seen = *owner + text.substr(0, 1);
        },
        0);
    Tick();
    Tick();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, "still herex");
}

TEST_F(TimerMgrTest, IdsCountAcrossTheThreeManagersAndGoOnAfterAPurge) {
    const auto noop = [](float) {};
    // Braces evaluate their elements from left to right, so the ids come out as 1 to 4 in the
    // order written.
    const std::vector<uint32_t> ids{
        Timers()->CreateTimer(noop, 0), TimerMgr::LateInstance()->CreateTimer(noop, 0.5f),
        TimerMgr::FixedInstance()->CreateTimer(noop, 0), Timers()->CreateTimer(noop, 1.0f)};
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4}));

    Tick();
    TimerMgr::LateInstance()->Update();
    const float lateClock = TimerMgr::LateInstance()->CurTime;
    const int32_t lateFrame = TimerMgr::LateInstance()->CurFrame;
    SingletonPool::PurgeAllInstances();

    for (const auto& manager : {TimerMgr::LateInstance(), TimerMgr::FixedInstance()}) {
        EXPECT_TRUE(manager->timerList.empty());
        EXPECT_TRUE(manager->invertalTimeList.empty());
    }
    EXPECT_FLOAT_EQ(TimerMgr::LateInstance()->CurTime, lateClock);
    EXPECT_EQ(TimerMgr::LateInstance()->CurFrame, lateFrame);
    EXPECT_FALSE(Singleton<TimerMgr>::HasInstance());

    const uint32_t fresh = Timers()->CreateTimer(Log("new"), 0);
    EXPECT_EQ(fresh, 5u);
    EXPECT_EQ(Timers()->CurTime, 0.0f);
    EXPECT_EQ(Timers()->CurFrame, 0);
    // A task that outlived the restart ends and removes the id it was given.
    Timers()->RemoveTimer(1);
    Tick();
    EXPECT_EQ(fired, Strings{"new"});
}

TEST_F(TimerMgrTest, PurgeDuringATickEndsTheWalksSafely) {
    Timers()->CreateTimer([](float) { SingletonPool::PurgeAllInstances(); }, 0);
    Timers()->CreateTimer(Log("after"), 0);
    Timers()->CreateTimer(Log("interval"), 0.25f);
    // This share keeps the purged manager reachable, so its lists can be looked at after the tick;
    // Timers() would make a new one.
    const auto manager = Timers();
    Tick();
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(manager->timerList.empty());
    EXPECT_TRUE(manager->invertalTimeList.empty());
}

struct RemovalCase {
    std::string what;
    float interval;
};

class TimerRemovalTest : public TimerMgrTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(TimerRemovalTest, TimerRemovedInItsOwnCallbackFiresOnceAndIsGoneAfterTheTick) {
    // The callback captures id by reference because CreateTimer hands out the number only after
    // the callback has been built. It is set by the time a tick calls it.
    uint32_t id = 0;
    int calls = 0;
    id = Timers()->CreateTimer(
        [&](float) {
            ++calls;
            Timers()->RemoveTimer(id);
            Timers()->RemoveTimer(id);
        },
        GetParam().interval);
    Timers()->CreateTimer(Log("other"), GetParam().interval);
    // Tick's default step of 0.25 equals the interval of the second case, so the other timer is
    // due at each of the four ticks in both cases.
    for (int i = 0; i < 4; ++i) Tick();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fired.size(), 4u) << "the other timer is untouched";
    EXPECT_EQ(Timers()->timerList.size() + Timers()->invertalTimeList.size(), 1u);
}

TEST_P(TimerRemovalTest, RemovingTwiceOrAnUnknownIdChangesNothingElse) {
    const uint32_t gone = Timers()->CreateTimer(Log("gone"), GetParam().interval);
    Timers()->CreateTimer(Log("kept"), GetParam().interval);
    Timers()->RemoveTimer(gone);
    Timers()->RemoveTimer(gone);
    Tick();
    Timers()->RemoveTimer(gone);  // already swept
    // Ids start at 1 after the reset, so 0 belongs to no timer, and 12345 is far past those handed
    // out.
    Timers()->RemoveTimer(0);
    Timers()->RemoveTimer(12345);
    Tick();
    EXPECT_EQ(fired, (Strings{"kept", "kept"}));
}

TEST_P(TimerRemovalTest, TimerRemovedByAnEarlierCallbackOfTheSameTickDoesNotFire) {
    uint32_t later = 0;
    Timers()->CreateTimer([&](float) { Timers()->RemoveTimer(later); }, GetParam().interval);
    // Due after the first one, so it comes later in the same walk.
    later = Timers()->CreateTimer(Log("later"), 2 * GetParam().interval);
    // In the interval case the two are due at 0.25 and 0.5, so a step of 0.5 makes both due in one
    // walk, the remover first. In the frame case both intervals are 0 and creation order decides.
    Tick(0.5f);
    Tick(0.5f);
    EXPECT_TRUE(fired.empty());
}

// The case text serves as the test name here, and GoogleTest allows no spaces in one, so these
// texts are single words.
INSTANTIATE_TEST_SUITE_P(TimerMgr, TimerRemovalTest,
                         ::testing::Values(RemovalCase{"FrameTimer", 0},
                                           RemovalCase{"IntervalTimer", 0.25f}),
                         [](const auto& info) { return info.param.what; });

struct AheadCase {
    std::string what;
    bool ahead;   // a timer due later than the clock, queued before the tick
    bool killed;  // ... and removed before the tick
    bool behindFires;
};

class IntervalWalkTest : public TimerMgrTest, public ::testing::WithParamInterface<AheadCase> {};

// Timers created during the walk come after every queued timer; one of them
// can be due at once when its interval is lost in the clock's rounding (at
// 2^24 s a float clock moves in steps of 2 s).
TEST_P(IntervalWalkTest, RecordAheadOfADueOneStopsTheWalkOnlyWhenLivingAndNotDue) {
    const AheadCase& c = GetParam();
    Tick(16777216.0f);
    if (c.ahead) {
        const uint32_t ahead = Timers()->CreateTimer(Log("ahead"), 8.0f);
        if (c.killed) Timers()->RemoveTimer(ahead);
    }
    Timers()->CreateTimer(
        [this](float) {
            // The guard lets the spawner create just one timer. It has to run before the push
            // below, which makes fired non-empty.
            if (fired.empty()) Timers()->CreateTimer(Log("behind"), 0.5f);
            fired.push_back("spawner");
        },
        2.0f);
    // The clock goes to 2^24 + 2, where the spawner is due. Adding 0.5 rounds back to the same
    // number, so the timer it creates is due at once, at the end of the list. A living record due
    // at 2^24 + 8 in between ends the walk; a removed one is stepped over.
    Tick(2.0f);
    ASSERT_EQ(Timers()->CurTime + 0.5f, Timers()->CurTime) << "the interval is lost in rounding";
    EXPECT_EQ(fired, c.behindFires ? (Strings{"spawner", "behind"}) : Strings{"spawner"});
}

INSTANTIATE_TEST_SUITE_P(TimerMgr, IntervalWalkTest,
                         ::testing::Values(AheadCase{"Killed", true, true, true},
                                           AheadCase{"NothingAhead", false, false, true},
                                           AheadCase{"LivingNotDue", true, false, false}),
                         [](const auto& info) { return info.param.what; });

TEST_F(TimerMgrTest, FixedManagerTimersNeverFire) {
    TimerMgr::FixedInstance()->CreateTimer(Log("fixed frame"), 0);
    TimerMgr::FixedInstance()->CreateTimer(Log("fixed interval"), 0.25f);
    for (int i = 0; i < 5; ++i) {
        // The loop ticks the per-frame and the late manager and does not call Update on the fixed
        // one, whose clock therefore stays at 0.
        Tick();
        TimerMgr::LateInstance()->Update();
    }
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(TimerMgr::FixedInstance()->CurTime, 0.0f);
}

TEST_F(TimerMgrTest, ClocksFollowScaledFrameTimeOrFixedSteps) {
    Orvel::Time::SetTimeScale(2.0f);
    Orvel::Time::SetFixedDeltaTime(0.125f);
    Orvel::Engine::RunFrame(0.25f);
    // Init takes the frame count of 1 but starts the clock at 0, so the first frame's time is not
    // counted.
    TimerMgr::LateInstance()->Init(false);  // made after the first frame
    EXPECT_EQ(TimerMgr::LateInstance()->CurFrame, 1);
    for (int i = 0; i < 2; ++i) {
        Orvel::Engine::RunFrame(0.25f);
        Timers()->Update();
        TimerMgr::LateInstance()->Update();
        TimerMgr::FixedInstance()->Update();
    }
    for (const auto& manager : {Timers(), TimerMgr::LateInstance()}) {
        // Two ticks of 0.25 at scale 2 make 1.0. The fixed manager adds 0.125 per Update instead
        // and counts its own updates, giving 0.25 and 2 although the engine is at frame 3.
        EXPECT_FLOAT_EQ(manager->CurTime, 1.0f);
        EXPECT_EQ(manager->CurFrame, 3);
    }
    EXPECT_FLOAT_EQ(TimerMgr::FixedInstance()->CurTime, 0.25f);
    EXPECT_EQ(TimerMgr::FixedInstance()->CurFrame, 2);
}

TEST_F(TimerMgrTest, CallbackExceptionEndsTheTickAndTheNextTickGoesOn) {
    int throwsLeft = 1;
    Timers()->CreateTimer(Log("frame before"), 0);
    Timers()->CreateTimer(
        [&](float) {
            if (throwsLeft-- > 0) throw std::runtime_error("callback failed");
        },
        0);
    Timers()->CreateTimer(Log("frame after"), 0);
    const uint32_t removed = Timers()->CreateTimer(Log("removed"), 0);
    Timers()->CreateTimer(Log("interval"), 0.25f);
    // The removal only marks the record; it stays in the list until a tick gets as far as its
    // sweep.
    Timers()->RemoveTimer(removed);

    EXPECT_THROW(Tick(), std::runtime_error);
    EXPECT_EQ(fired, Strings{"frame before"});
    EXPECT_EQ(Timers()->timerList.size(), 4u) << "the cleanup waits for the next tick";

    fired.clear();
    Tick();
    ASSERT_EQ(fired, (Strings{"frame before", "frame after", "interval"}));
    // The first tick ended before the interval walk, yet its 0.25 was already on the clock, so the
    // first firing comes at 0.5.
    EXPECT_FLOAT_EQ(arguments.back(), 0.5f) << "the interval timer's time since creation";
    EXPECT_EQ(Timers()->timerList.size(), 3u);
}

TEST_F(TimerMgrTest, IntervalTimerThatThrewIsStillRePlacedBeforeTheNextWalk) {
    Timers()->CreateTimer([](float) { throw std::runtime_error("callback failed"); }, 0.25f);
    Timers()->CreateTimer(Log("other"), 0.375f);
    EXPECT_THROW(Tick(0.25f), std::runtime_error);  // the thrower is now due at 0.5
    // The due time moves on before the callback is called, so a throw cannot leave the timer due
    // at the old time. It does skip the re-sort at the end of the tick, leaving 0.5 ahead of 0.375
    // in the list.
    EXPECT_FLOAT_EQ(Timers()->invertalTimeList[0].NextTime, 0.5f);
    Tick(0.125f);  // 0.375
    EXPECT_EQ(fired, Strings{"other"}) << "the advanced record does not hold the walk back";
}

TEST_F(TimerMgrTest, CreateWithoutCallbackIsRefusedWithoutTakingAnId) {
    EXPECT_THROW(Timers()->CreateTimer(nullptr, 0), std::invalid_argument);
    EXPECT_THROW(Timers()->CreateTimer(TimerMgr::Callback{}, 1.0f), std::invalid_argument);
    EXPECT_TRUE(Timers()->timerList.empty());
    EXPECT_TRUE(Timers()->invertalTimeList.empty());
    EXPECT_EQ(Timers()->CreateTimer([](float) {}, 0), 1u);
}

// The re-sort written out step by step: each changed record in turn is taken
// out, then put back before the first unchanged record due at or after it.
struct Slot {
    uint32_t id;
    float next;
    bool changed;
};

std::vector<uint32_t> ResortStepByStep(std::vector<Slot> list) {
    std::size_t i = 0;
    while (i < list.size()) {
        if (!list[i].changed) {
            ++i;
            continue;
        }
        Slot taken = list[i];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        // Changed records are passed over because their own place is not settled yet; with no
        // match the record goes to the end. For example, with 1 changed and due at 3, then 2 due
        // at 2 and 3 due at 3, record 1 lands before 3 and the order becomes 2, 1, 3.
        const auto place = std::find_if(list.begin(), list.end(), [&](const Slot& s) {
            return !s.changed && s.next >= taken.next;
        });
        const auto at = static_cast<std::size_t>(place - list.begin());
        // From here on the record counts as in place, so a later one with the same due time goes
        // in front of it.
        taken.changed = false;
        list.insert(place, taken);
        if (at < i) ++i;  // moved ahead: the next unexamined record shifted back by one
    }
    std::vector<uint32_t> ids;
    for (const Slot& s : list) ids.push_back(s.id);
    return ids;
}

// Unchanged records are in due order, as every tick leaves them; changed ones
// sit anywhere with any due time. Few distinct times, so ties are common.
std::vector<Slot> RandomList(std::mt19937& random) {
    // Times start at 1 because an interval of 0 would make a frame timer, and end at 5 because the
    // test's last tick brings the clock there.
    std::uniform_int_distribution<int> length(0, 24), time(1, 5), coin(0, 2);
    const int n = length(random);
    std::vector<float> keptTimes;
    std::vector<bool> changed;
    for (int i = 0; i < n; ++i) {
        changed.push_back(coin(random) == 0);
        if (!changed.back()) keptTimes.push_back(static_cast<float>(time(random)));
    }
    // The unchanged times are drawn first, sorted, and dealt out in list order below, which keeps
    // those records in due order with changed ones in between.
    std::sort(keptTimes.begin(), keptTimes.end());
    std::vector<Slot> list;
    std::size_t kept = 0;
    for (int i = 0; i < n; ++i) {
        const float next = changed[i] ? static_cast<float>(time(random)) : keptTimes[kept++];
        list.push_back({static_cast<uint32_t>(i + 1), next, changed[i]});
    }
    return list;
}

// The unchanged records are timers queued at an earlier tick; the changed
// ones are timers whose due times were set since (here: created), in list
// order. One tick at which all are due fires them in the queue's order.
TEST_F(TimerMgrTest, ResortPlacesRecordsAsTakingThemOutOneByOneWould) {
    // The fixed seed repeats the same lists on each run, so a failing round can be run again.
    std::mt19937 random(20240611);
    for (int round = 0; round < 2000; ++round) {
        const std::vector<Slot> list = RandomList(random);
        ResetManagers();
        const auto manager = Timers();
        std::vector<uint32_t> ids, killed;
        const auto create = [&](const Slot& s) {
            const uint32_t id =
                manager->CreateTimer([&ids, s](float) { ids.push_back(s.id); }, s.next);
            // Every fourth slot is removed later. Slot ids run from 1 to the list's size, so this
            // is size / 4 timers, rounded down, which the last check relies on.
            if (s.id % 4 == 0) killed.push_back(id);
        };
        // Of timers queued together and due together the last one queued
        // fires first: created backwards, they keep the list's order.
        for (auto s = list.rbegin(); s != list.rend(); ++s)
            if (!s->changed) create(*s);
        Tick(0);  // clock 0: nothing is due, only the queueing runs
        for (const Slot& s : list)
            if (s.changed) create(s);
        // Killed records take part like any other: queued ones and new ones.
        for (const uint32_t id : killed) manager->RemoveTimer(id);
        // All due times are at most 5, so each living timer is due, and fires once because a tick
        // fires a timer no more than once.
        Tick(5.0f);

        std::vector<uint32_t> expected = ResortStepByStep(list);
        std::erase_if(expected, [](uint32_t id) { return id % 4 == 0; });
        ASSERT_EQ(ids, expected) << "round " << round;
        EXPECT_EQ(manager->invertalTimeList.size(), list.size() - (list.size() / 4))
            << "removed records are gone after the tick";
    }
}

// The timer lists written out as specified: records in creation order, walks
// by index, removal by mark and sweep, and the re-sort record by record (run
// before the interval walk too, as the manager does).
class ListTimers {
public:
    void Create(uint32_t id, TimerMgr::Callback callback, float interval) {
        if (interval > 0) {
            // The record is appended out of order with its changed mark set, and isChange_ tells
            // the next Resort that there is work. An interval of NaN fails the test above and
            // becomes a frame timer.
            intervals_.push_back({id, std::move(callback), interval, clock_, clock_ + interval});
            isChange_ = true;
            return;
        }
        frames_.push_back({id, std::move(callback), frame_});
    }
    void Remove(uint32_t id) {
        // Ids are unique, so the search ends at the first match; the chained assignment marks the
        // record and its list together. An id found in neither list changes nothing.
        for (Frame& f : frames_)
            if (f.id == id) return void(f.killed = framesDirty_ = true);
        for (Interval& t : intervals_)
            if (t.id == id) return void(t.killed = intervalsDirty_ = true);
    }
    // May be called from a callback in the middle of a walk, which then ends because the size is
    // read again at each step. Clock, frame count and flags stay as they are.
    void Clear() {
        frames_.clear();
        intervals_.clear();
    }
    void Update() {
        const float step = Orvel::Time::deltaTime();
        // Set before the walk, so a timer created by a callback is stamped with this frame and
        // does not fire until a later one.
        frame_ = Orvel::Time::frameCount();
        clock_ += step;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            if (frames_[i].killed || frames_[i].frame >= frame_) continue;
            // The copy keeps the callback alive while it runs, since it may create timers that
            // move the vector's records, or clear the list.
            const TimerMgr::Callback callback = frames_[i].callback;
            callback(step);
        }
        Resort();
        for (std::size_t i = 0; i < intervals_.size(); ++i) {
            // The reference holds only until the callback is called, as that may grow or empty the
            // list. So the record is brought up to date first and the callback is copied out.
            Interval& t = intervals_[i];
            if (t.killed) continue;
            // The list is in due order up to the timers added during this walk, so nothing queued
            // behind this record can be due.
            if (t.next > clock_) break;
            const float since = clock_ - t.previous;
            t.previous = clock_;
            t.next += t.interval;
            // Marked before the call, so that a throwing callback still leaves the record for the
            // Resort of the next tick.
            t.changed = isChange_ = true;
            const TimerMgr::Callback callback = t.callback;
            callback(since);
        }
        const auto killed = [](const auto& timer) { return timer.killed; };
        // Sweeping waits until both walks are over, because erasing earlier would shift the
        // records under their indexes. After a throw the flags stay set and the next complete tick
        // sweeps.
        if (std::exchange(framesDirty_, false)) std::erase_if(frames_, killed);
        if (std::exchange(intervalsDirty_, false)) std::erase_if(intervals_, killed);
        // Places the records that fired or were created in this tick. Without it they would still
        // be marked when timers created before the next tick join them, and ties could come out in
        // another order.
        Resort();
    }

private:
    struct Frame {
        uint32_t id;
        TimerMgr::Callback callback;
        // The frame of the tick before creation, or of the running one; the timer fires in frames
        // above it.
        int32_t frame;
        bool killed = false;
    };
    struct Interval {
        uint32_t id;
        TimerMgr::Callback callback;
        // The clock at the last firing, or at creation, and the clock value at which the timer is
        // due next.
        float interval, previous, next;
        bool killed = false, changed = true;
    };
    void Resort() {
        if (!std::exchange(isChange_, false)) return;
        std::size_t i = 0;
        while (i < intervals_.size()) {
            if (!intervals_[i].changed) {
                ++i;
                continue;
            }
            Interval taken = std::move(intervals_[i]);
            // The emptied record has to leave the list before the search, or its moved-from state
            // would take part in it.
            intervals_.erase(intervals_.begin() + static_cast<std::ptrdiff_t>(i));
            const auto place = std::find_if(intervals_.begin(), intervals_.end(),
                                            [&](const Interval& t) {
                                                return !t.changed && t.next >= taken.next;
                                            });
            const auto at = static_cast<std::size_t>(place - intervals_.begin());
            taken.changed = false;
            intervals_.insert(place, std::move(taken));
            // With a record put back before i, the next unexamined one sits at i + 1; otherwise it
            // is already at i, or the record just placed is there and is skipped as unchanged.
            if (at < i) ++i;
        }
    }
    std::vector<Frame> frames_;
    std::vector<Interval> intervals_;
    float clock_ = 0;
    int32_t frame_ = 0;
    bool framesDirty_ = false, intervalsDirty_ = false, isChange_ = false;
};

// One side of the comparison: the manager, or the lists above. Each timer's
// callback logs its call and then, decided by (id, call number) alone, may
// create or remove timers, empty the manager, or throw.
class Side {
public:
    // Holding a manager makes this side drive it; a default Side has a null pointer and uses
    // lists_ instead.
    explicit Side(std::shared_ptr<TimerMgr> manager) : manager_(std::move(manager)) {}
    Side() = default;

    uint32_t Create(float interval) {
        // The callback has to know its id before CreateTimer returns it, so the side counts along
        // and expects the manager to hand out the same number. It also captures this, so a Side
        // must stay where it is while its timers can fire.
        TimerMgr::Callback callback = [this, id = nextId_ + 1](float argument) {
            Called(id, argument);
        };
        ++nextId_;
        if (!manager_) {
            lists_.Create(nextId_, std::move(callback), interval);
            return nextId_;
        }
        return manager_->CreateTimer(std::move(callback), interval);
    }
    void Remove(uint32_t id) { manager_ ? manager_->RemoveTimer(id) : lists_.Remove(id); }
    void Update() {
        try {
            manager_ ? manager_->Update() : lists_.Update();
        } catch (const std::runtime_error&) {
            // The throw goes into the log as well, so both sides have to fail at the same point of
            // the same tick.
            log.push_back("threw");
        }
    }

    Strings log;

private:
    static float Interval(uint32_t pick) {
        return std::array{0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 1.0f}[pick % 6];
    }
    void Called(uint32_t id, float argument) {
        // The count starts at 0 and belongs to this side, so both sides see the same numbers as
        // long as they fire the same timers equally often.
        const int call = calls_[id]++;
        log.push_back(std::to_string(id) + ":" + std::to_string(argument));
        // Unsigned multiplication wraps around, which is well defined, so equal inputs give both
        // sides the same roll.
        const uint32_t roll = (id * 2654435761u) ^ (static_cast<uint32_t>(call) * 40503u);
        // Seven of the 23 remainders act and the other sixteen leave it at the logged call, so
        // timers mostly just fire.
        switch (roll % 23) {
            case 0:
            case 1: log.push_back("made " + std::to_string(Create(Interval(roll >> 8)))); break;
            case 2:
            // The range runs from 0 to nextId_ + 1, so it takes in ids that are gone, 0, and the
            // next id not yet handed out.
            case 3: Remove((roll >> 8) % (nextId_ + 2)); break;
            case 4: Remove(id); break;
            case 5: throw std::runtime_error("callback failed");
            case 6:
                // The second condition makes emptying rare, about one call in 161. UnInit is
                // called directly, so the singleton is not replaced and manager_ stays the one
                // under test.
                if (roll % 7 == 0) manager_ ? manager_->UnInit() : lists_.Clear();
                break;
        }
    }

    std::shared_ptr<TimerMgr> manager_;
    ListTimers lists_;
    uint32_t nextId_ = 0;
    std::unordered_map<uint32_t, int> calls_;
};

TEST_F(TimerMgrTest, FiresAsTheSpecifiedListsOnRandomRuns) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> op(0, 9), pick(0, 1 << 20);
    for (int run = 0; run < 300; ++run) {
        // Restarts the id counter at 0, where both new sides start counting, and drops callbacks
        // that still point to the previous run's Side, which is gone by now.
        ResetManagers();
        Side manager(Timers()), lists;
        for (int step = 0; step < 80; ++step) {
            // Of ten values three create, two remove and five tick; 9 ticks without a new engine
            // frame.
            const int o = op(random);
            const auto p = static_cast<uint32_t>(pick(random));
            if (o < 3) {
                const float interval = std::array{0.0f, 0.125f, 0.25f, 0.5f, 0.75f}[p % 5];
                EXPECT_EQ(manager.Create(interval), lists.Create(interval));
            } else if (o < 5) {
                // Reaches two past the newest id, so unknown ids are tried too. The id is worked
                // out once, before either side changes anything.
                const uint32_t id = p % (TimerMgr::UniqueID + 3);
                manager.Remove(id);
                lists.Remove(id);
            } else {
                // Now and then a second tick in the same frame.
                if (o != 9) Orvel::Engine::RunFrame(std::array{0.0f, 0.125f, 0.25f, 1.0f}[p % 4]);
                manager.Update();
                lists.Update();
            }
        }
        // The logs hold calls with their arguments, timers made and throws, in order, so any
        // difference in order, timing or count shows. The assertion stops at the first run that
        // differs.
        ASSERT_EQ(manager.log, lists.log) << "run " << run;
    }
}

}  // namespace
