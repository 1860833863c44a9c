/*
 * Checks how the callback registry files records under integer keys and runs them when an answer
 * for a key arrives. The tests add records through the registry or its registration helpers,
 * deliver answers directly, then compare what ran with what is left under the key. Records made by
 * Noting share the fixture's list of names, which therefore shows both which records ran and in
 * what order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "native/LuaEnv.h"
#include "sdk/BridgeFixture.h"
#include "sdk/bridge/CallMethodInfo.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/ParamConvert.h"

using namespace Zendri::SDK;

namespace {

class CallbackRegistry : public BridgeTest {
protected:
    NativeAgentManager& Registry() { return NativeAgentManager::Instance(); }

    // A record that notes its name for every answer it gets.
    CallMethodInfoPtr Noting(const std::string& name, bool once) {
        // The callback holds the fixture by pointer and a copy of the name, so the name may be a
        // temporary but the record must not run after the fixture is gone.
        auto record = MakeCallMethodInfoA([this, name] { ran.push_back(name); });
        record->OnceCall = once;
        return record;
    }

    // The dispatch runs inside this call, so results can be checked right after it and an
    // exception from a record reaches the test.
    void Answer(int32_t key, const ParamTable* info = nullptr) {
        Registry().OnNativeCallback(key, info);
    }

    std::vector<std::string> ran;
};

TEST_F(CallbackRegistry, OnceOnlyRecordsRunOnceInRegistrationOrder) {
    Registry().AddNativeCallback(101, Noting("first", true));
    Registry().AddNativeCallback(101, Noting("second", true));
    Answer(101);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Registry().CallbackCount(101), 0u);
    Answer(101);
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(CallbackRegistry, ListenersRunForEveryAnswer) {
    Registry().AddNativeCallback(7, Noting("listener", false));
    Registry().AddNativeCallback(7, Noting("once", true));
    // The first answer runs both records and drops the once-only one; the next two find just the
    // listener, which gives 2 + 1 + 1 = 4 names.
    Answer(7);
    Answer(7);
    Answer(7);
    EXPECT_EQ(ran, (std::vector<std::string>{"listener", "once", "listener", "listener"}));
}

TEST_F(CallbackRegistry, TheSameRecordAddedTwiceRunsTwice) {
    const CallMethodInfoPtr record = Noting("twice", false);
    // Adding does not look for duplicates: the same pointer takes two places in the list.
    Registry().AddNativeCallback(5, record);
    Registry().AddNativeCallback(5, record);
    Answer(5);
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(CallbackRegistry, ReplaceLeavesOnlyTheNewRecord) {
    AddListenerCallback(1902, Noting("old listener", false));
    AddListenerCallback(1902, Noting("another", false));
    // Replacing removes both earlier records; the new one is a listener, so it stays for the
    // second answer.
    ReplaceCallback(1902, Noting("new", false));
    Answer(1902);
    Answer(1902);
    EXPECT_EQ(ran, (std::vector<std::string>{"new", "new"}));
}

TEST_F(CallbackRegistry, RegistrationPatternsSetTheOnceFlag) {
    // Each flag starts at the opposite of what its helper must set, so a helper that left it alone
    // would fail here.
    const CallMethodInfoPtr once = Noting("once", false);
    const CallMethodInfoPtr listener = Noting("listener", true);
    AddOnceCallback(3, once);
    AddListenerCallback(3, listener);
    EXPECT_TRUE(once->OnceCall);
    EXPECT_FALSE(listener->OnceCall);
}

TEST_F(CallbackRegistry, UnknownAndRemovedKeysRunNothing) {
    Registry().AddNativeCallback(205, Noting("removed", false));
    Registry().RemoveNativeCallback(205);
    Registry().RemoveNativeCallback(999);  // absent: nothing happens
    Answer(205);
    Answer(0);
    Answer(-1);
    EXPECT_TRUE(ran.empty());
    // An answer without a record is not an error and leaves no log entry.
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(CallbackRegistry, ARecordAddedDuringTheDispatchRunsInIt) {
    auto adder = MakeCallMethodInfoA([this] {
        ran.push_back("adder");
        // The list grows while it is being walked, so the dispatch must not depend on iterators or
        // a size taken before this call.
        Registry().AddNativeCallback(9, Noting("added", true));
    });
    adder->OnceCall = true;
    Registry().AddNativeCallback(9, adder);
    Answer(9);
    EXPECT_EQ(ran, (std::vector<std::string>{"adder", "added"}));
    EXPECT_EQ(Registry().CallbackCount(9), 0u);
}

TEST_F(CallbackRegistry, RemovingTheKeyDuringTheDispatchDetachesTheList) {
    auto remover = MakeCallMethodInfoA([this] {
        ran.push_back("remover");
        // Removal takes the list away from the key, but the running dispatch goes on with it. The
        // record added next goes into a new list and waits for the next answer.
        Registry().RemoveNativeCallback(4);
        Registry().AddNativeCallback(4, Noting("after removal", false));
    });
    Registry().AddNativeCallback(4, remover);
    Registry().AddNativeCallback(4, Noting("rest of the old list", false));
    Answer(4);
    EXPECT_EQ(ran, (std::vector<std::string>{"remover", "rest of the old list"}));
    EXPECT_EQ(Registry().CallbackCount(4), 1u);
    ran.clear();
    Answer(4);
    EXPECT_EQ(ran, (std::vector<std::string>{"after removal"}));
}

TEST_F(CallbackRegistry, AFailingOnceOnlyRecordStaysAndStopsTheDispatch) {
    // The parse throws on "yes" before the callback runs, so the once-only record is neither run
    // nor removed and the one behind it is not reached. Both stay for the next answer, which can
    // still complete them.
    auto strict = MakeCallMethodInfo<bool>(
        [](const ParamTable* info, bool& ok) { ok = ReadFlag(Field(info, "isSuccess")); },
        [this](bool ok) { ran.push_back(ok ? "ok" : "not ok"); });
    strict->OnceCall = true;
    Registry().AddNativeCallback(100, strict);
    Registry().AddNativeCallback(100, Noting("after", true));

    const ParamTable bad{{"isSuccess", "yes"}};
    EXPECT_THROW(Answer(100, &bad), std::invalid_argument);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(Registry().CallbackCount(100), 2u);

    const ParamTable good{{"isSuccess", "True"}};
    Answer(100, &good);
    EXPECT_EQ(ran, (std::vector<std::string>{"ok", "after"}));
    EXPECT_EQ(Registry().CallbackCount(100), 0u);
}

// The parse fills just the number and the wide value. The flag and the text must arrive as false
// and empty, not as the differing values Got starts with.
TEST_F(CallbackRegistry, ValuesStartAtTheirDefaultsAndArriveInOrder) {
    struct Got {
        bool flag = true;
        int32_t number = -1;
        std::string text = "unset";
        int64_t wide = -1;
    } got;
    auto record = MakeCallMethodInfo<bool, int32_t, std::string, int64_t>(
        [](const ParamTable* info, bool&, int32_t& number, std::string&, int64_t& wide) {
            number = ReadInt(Field(info, "n"));
            wide = ReadInt64(Field(info, "w"));
        },
        [&](bool flag, int32_t number, std::string text, int64_t wide) {
            got = {flag, number, std::move(text), wide};
        });
    Registry().AddNativeCallback(11, record);
    // 2^40 does not fit in 32 bits, so a narrowing on the way would show.
    const ParamTable info{{"n", 3}, {"w", int64_t{1} << 40}};
    Answer(11, &info);
    EXPECT_FALSE(got.flag);
    EXPECT_EQ(got.number, 3);
    EXPECT_EQ(got.text, "");
    EXPECT_EQ(got.wide, int64_t{1} << 40);
}

TEST_F(CallbackRegistry, RecordsOfADisposedScriptEnvironmentAreDroppedUnrun) {
    auto env = std::make_unique<Lua::Env>();
    const CallMethodInfoPtr scripted = Noting("scripted", false);
    // Ties the record to the environment; the host record has no such tie and must go on running
    // after disposal.
    scripted->Life = ScriptLife(*env);
    const CallMethodInfoPtr host = Noting("host", false);
    Registry().AddNativeCallback(101, scripted);
    Registry().AddNativeCallback(101, host);
    Answer(101);
    EXPECT_EQ(ran, (std::vector<std::string>{"scripted", "host"}));

    env->Dispose();
    ran.clear();
    Answer(101);
    EXPECT_EQ(ran, (std::vector<std::string>{"host"}));
    EXPECT_EQ(Registry().CallbackCount(101), 1u);

    // Also once the environment object itself is gone.
    auto second = std::make_unique<Lua::Env>();
    const CallMethodInfoPtr late = Noting("late", true);
    late->Life = ScriptLife(*second);
    Registry().AddNativeCallback(102, late);
    // The object itself is destroyed here, so the check of Life must work without touching the
    // environment. The name list still holds the one entry from before.
    second.reset();
    Answer(102);
    EXPECT_EQ(ran, (std::vector<std::string>{"host"}));
    EXPECT_EQ(Registry().CallbackCount(102), 0u);
}

TEST_F(CallbackRegistry, RecordsNeedBothTheirParseAndTheirCallback) {
    // A missing callback, parse or record is refused when it is made or added, not at the first
    // answer.
    EXPECT_THROW(MakeCallMethodInfoA(nullptr), std::invalid_argument);
    EXPECT_THROW((MakeCallMethodInfo<bool>(nullptr, [](bool) {})), std::invalid_argument);
    EXPECT_THROW(Registry().AddNativeCallback(1, nullptr), std::invalid_argument);
}

}  // namespace
