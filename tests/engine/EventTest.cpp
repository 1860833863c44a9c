/*
 * Exercises Event, a list of listeners that are called on Raise, by checking which of them ran and
 * how many are left. The cases cover persistent against run-time listeners, listeners bound to an
 * owner's life, changes made from inside a raise, removal by predicate, and what a copy shares
 * with its source.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/Event.h"

namespace {

using Orvel::Event;

class EventTest : public EngineTest {};

TEST_F(EventTest, RemoveAllListenersKeepsPersistentOnesClearDropsAll) {
    Event<int> event;
    std::vector<std::string> calls;
    event.AddPersistent([&](int v) { calls.push_back("stored " + std::to_string(v)); });
    event.Add([&](int v) { calls.push_back("run-time " + std::to_string(v)); });
    event.RemoveAllListeners();
    event.Raise(1);
    EXPECT_EQ(calls, std::vector<std::string>{"stored 1"});
    EXPECT_EQ(event.size(), 1u);
    event.Clear();
    event.Raise(2);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(event.size(), 0u);
}

TEST_F(EventTest, ListenerWhoseOwnerEndedIsDroppedUncalled) {
    Event<> event;
    bool ownerAlive = true;
    int calls = 0;
    // The second callable is the life check: once it answers false, the listener is gone for good,
    // even if the answer would later turn true again.
    event.Add([&] { ++calls; }, [&] { return ownerAlive; });
    event.Raise();
    ownerAlive = false;
    // Asked before the next Raise, so size() itself must leave the ended listener out.
    EXPECT_EQ(event.size(), 0u);
    event.Raise();
    EXPECT_EQ(calls, 1);
    ownerAlive = true;  // an ended owner does not come back
    event.Raise();
    EXPECT_EQ(calls, 1);
}

TEST_F(EventTest, ChangesDuringARaiseTakeEffectAsDocumented) {
    Event<> event;
    std::vector<std::string> calls;
    // Captured by reference, because the id exists only after the first listener has been added;
    // that listener reads it when the raise runs.
    int32_t second = 0;
    event.Add([&] {
        calls.push_back("first");
        event.Remove(second);
        event.Add([&] { calls.push_back("added"); });
    });
    second = event.Add([&] { calls.push_back("second"); });
    event.Raise();
    // A removal takes effect within the running raise, while a listener added during it does not
    // join that raise.
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    calls.clear();
    event.RemoveAllListeners();
    event.Add([&] {
        calls.push_back("clearing");
        event.RemoveAllListeners();
    });
    event.Add([&] { calls.push_back("after"); });
    event.Raise();
    EXPECT_EQ(calls, std::vector<std::string>{"clearing"});
}

TEST_F(EventTest, RemoveFirstListenerTakesOneOfTwoMatches) {
    Event<> event;
    int calls = 0;
    auto count = [&] { ++calls; };
    event.Add(count);
    event.Add(count);
    EXPECT_TRUE(event.RemoveFirstListener([](const std::function<void()>&) { return true; }));
    event.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(event.RemoveFirstListener([](const std::function<void()>&) { return false; }));
}

TEST_F(EventTest, CopyHasListenersOfItsOwn) {
    Event<> original;
    int calls = 0;
    const int32_t id = original.Add([&] { ++calls; });
    Event<> copy = original;
    // Removing from the source leaves the copy's listener in place, so the single call counted
    // below comes from copy.Raise().
    original.Remove(id);
    copy.Raise();
    original.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(copy.size(), 1u);
}

TEST_F(EventTest, LifeTokenExpiresWithTheEventNotWithACopy) {
    auto event = std::make_unique<Event<>>();
    const std::weak_ptr<const void> token = event->LifeToken();
    auto copy = std::make_unique<Event<>>(*event);
    EXPECT_FALSE(token.expired());
    EXPECT_NE(copy->LifeToken().lock(), token.lock());
    event.reset();
    EXPECT_TRUE(token.expired());
}

}  // namespace
