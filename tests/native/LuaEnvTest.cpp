// The environment: chunks, globals, loaders, preload openers, the report of
// referenced functions, the housekeeping tick and disposal.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"

namespace {

using LuaTest::ErrorOf;
using LuaTest::Eval;

// Only a view: nothing is copied, so the text must outlive every use of the span. The loaders
// below return spans into a map or a static string for this reason.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A trailing nil still counts as a result, so four values come back, not three. A chunk that
// returns nothing gives an empty list.
TEST(LuaEnvTest, DoStringAnswersTheChunkResults) {
    Lua::Env env;
    auto results = env.DoString("return 1, 'two', {3}, nil");
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].As<int32_t>(), 1);
    EXPECT_EQ(results[1].As<std::string>(), "two");
    EXPECT_EQ(results[2].As<Lua::Table>().RawGet<int32_t>(1), 3);
    EXPECT_TRUE(results[3].IsNil());
    EXPECT_TRUE(env.DoString("x = 1").empty());
}

TEST(LuaEnvTest, ScriptErrorCarriesMessageAndTraceback) {
    Lua::Env env;
    try {
        // The error is raised on the first of the three lines, hence the :1: in the message. A
        // chunk name without a leading @ is shown by Lua as [string "main"] instead of as a file
        // name.
        env.DoString(
            "local function inner() error('boom') end\nlocal function outer() inner() end\nouter()",
            "main");
        FAIL() << "no error";
    } catch (const Lua::Error& e) {
        EXPECT_EQ(e.message(), "[string \"main\"]:1: boom");
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means that the text begins with this heading.
        EXPECT_EQ(e.traceback().rfind("stack traceback:", 0), 0u) << e.traceback();
        EXPECT_NE(e.traceback().find("'inner'"), std::string::npos) << e.traceback();
        EXPECT_NE(e.traceback().find("in local 'outer'"), std::string::npos) << e.traceback();
        EXPECT_NE(std::string(e.what()).find(e.traceback()), std::string::npos);
    }
}

// A script may raise any value, and each must still give a readable message: __tostring is used
// when there is one, a number becomes its text, and a bare table is described by its type.
TEST(LuaEnvTest, ErrorObjectsOtherThanTextsStillMakeAMessage) {
    Lua::Env env;
    EXPECT_EQ(ErrorOf(env, "error({})"), "(error object is a table value)");
    EXPECT_EQ(
        ErrorOf(env, "error(setmetatable({}, {__tostring = function() return 'custom' end}))"),
        "custom");
    EXPECT_EQ(ErrorOf(env, "error(42, 0)"), "42");
}

TEST(LuaEnvTest, SyntaxErrorAndBytecodeAreRefused) {
    Lua::Env env;
    EXPECT_EQ(ErrorOf(env, "x = = 1"), "[string \"chunk\"]:1: unexpected symbol near '='");
    // string.dump gives a precompiled function as a binary string. The host accepts only source
    // text, so the chunk is refused before any of it runs.
    const std::string bytecode =
        env.DoString("return string.dump(function() return 1 end)")[0].As<std::string>();
    EXPECT_NE(ErrorOf(env, bytecode).find("attempt to load a binary chunk (mode is 't')"),
              std::string::npos);
    // load() from scripts is not the host's gate; the host's own entries are.
    EXPECT_TRUE(env.IsDisposed() == false);
}

// The vector arrives as a Lua sequence of length 3, so n + #list is 5 + 3 = 8. A missing global
// reads as an empty optional, while a global of the wrong type throws an error that names it.
TEST(LuaEnvTest, GlobalsConvertBothWays) {
    Lua::Env env;
    env.SetGlobal("n", 5);
    env.SetGlobal("s", std::string("text"));
    env.SetGlobal("list", std::vector<int32_t>{1, 2, 3});
    env.SetGlobal("nothing", Lua::Nil{});
    EXPECT_EQ(Eval<int32_t>(env, "return n + #list"), 8);
    EXPECT_EQ(env.GetGlobal<std::string>("s"), "text");
    EXPECT_EQ(env.GetGlobal<std::vector<int32_t>>("list"), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(env.GetGlobal<std::optional<Lua::Function>>("missing").has_value());
    try {
        env.GetGlobal<int32_t>("s");
        FAIL() << "no error";
    } catch (const Lua::TypeError& e) {
        EXPECT_STREQ(e.what(), "global 's': integer expected, got string");
    }
    EXPECT_EQ(env.Globals().Get<int32_t>("n"), 5);
}

// Reading a global honours the metatable of _G, so it can run script code that fails. That failure
// has to reach C++ as an exception and leave the state usable.
TEST(LuaEnvTest, GlobalAccessThroughAFailingMetatableIsAnError) {
    Lua::Env env;
    env.DoString(
        "setmetatable(_G, {__index = function(_, k) error('undefined global ' .. k) end})");
    EXPECT_THROW(env.GetGlobal<int32_t>("nope"), Lua::Error);
    EXPECT_EQ(env.DoString("return 1").size(), 1u);  // the state goes on
}

// The table is local to its chunk, so it is already garbage when before is measured. Since the
// collector is stopped, memory can fall below half only through the work the ticks do.
TEST(LuaEnvTest, TickCollectsGarbageStepByStep) {
    Lua::Env env;
    // The collector left to itself would not run: only the ticks collect.
    env.DoString("collectgarbage('stop') local t = {} for i = 1, 20000 do t[i] = {i} end");
    const double before = Eval<double>(env, "return collectgarbage('count')");
    EXPECT_GT(before, 500.0);  // KiB
    for (int i = 0; i < 100; ++i) env.Tick();
    EXPECT_LT(Eval<double>(env, "return collectgarbage('count')"), before / 2);
}

class LuaLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name is both input and output: it arrives as the requested module and leaves as the
        // chunk name, so a.b becomes Lua/a/b.lua. It is recorded before the rewrite. No value
        // means the module is not here, and the content "throw" stands for a file that cannot be
        // read.
        env.AddLoader([this](std::string& name) -> Lua::LoaderResult {
            asked.push_back(name);
            std::string file = name;
            for (char& c : file)
                if (c == '.') c = '/';
            name = "Lua/" + file + ".lua";
            auto found = files.find(name);
            if (found == files.end()) return std::nullopt;
            if (found->second == "throw") throw std::runtime_error("failed to read file " + name);
            return Bytes(found->second);
        });
    }

    Lua::Env env;
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;
};

// The module receives two arguments, the requested name and the chunk name set by the loader. In
// the debug source the chunk name carries a leading @, which marks it as a file name for Lua's
// messages.
TEST_F(LuaLoaderTest, ModuleLoadsUnderItsChunkName) {
    files["Lua/a/b.lua"] =
        "local name, chunk = ... return {source = debug.getinfo(1, 'S').source, name = name, chunk "
        "= chunk}";
    env.DoString("m = require('a.b')");
    EXPECT_EQ(Eval<std::string>(env, "return m.source"), "@Lua/a/b.lua");
    EXPECT_EQ(Eval<std::string>(env, "return m.name"), "a.b");
    EXPECT_EQ(Eval<std::string>(env, "return m.chunk"), "Lua/a/b.lua");
    EXPECT_NE(ErrorOf(env, "require('a.broken')").find("module 'a.broken' not found:"),
              std::string::npos);
}

// A syntax error is wrapped in a text naming the module and its chunk. An error raised while the
// module runs passes through unwrapped, with only its own position in front.
TEST_F(LuaLoaderTest, ErrorsOfTheModuleNameTheChunk) {
    files["Lua/bad.lua"] = "local x = = 1";
    files["Lua/fails.lua"] = "error('at load')";
    EXPECT_EQ(ErrorOf(env, "require('bad')"),
              "error loading module 'bad' from 'Lua/bad.lua':\n\tLua/bad.lua:1: unexpected symbol "
              "near '='");
    EXPECT_EQ(ErrorOf(env, "require('fails')"), "Lua/fails.lua:1: at load");
}

TEST_F(LuaLoaderTest, BytecodeIsRefused) {
    files["Lua/compiled.lua"] =
        env.DoString("return string.dump(function() return 1 end)")[0].As<std::string>();
    EXPECT_NE(
        ErrorOf(env, "require('compiled')").find("attempt to load a binary chunk (mode is 't')"),
        std::string::npos);
}

TEST_F(LuaLoaderTest, LoaderExceptionFailsTheRequireCatchably) {
    files["Lua/gone.lua"] = "throw";
    env.DoString("ok, err = pcall(require, 'gone')");
    EXPECT_FALSE(env.GetGlobal<bool>("ok"));
    EXPECT_EQ(env.GetGlobal<std::string>("err"),
              "error loading module 'gone':\n\tfailed to read file Lua/gone.lua");
}

// Lua's file searchers report each path they tried as "no file", so the absence of that text shows
// that they were not asked.
TEST_F(LuaLoaderTest, NothingFoundLetsTheOtherSearchersSpeak) {
    const std::string message = ErrorOf(env, "require('missing')");
    EXPECT_NE(message.find("no field package.preload['missing']"), std::string::npos) << message;
    EXPECT_NE(message.find("no field host.loaders['missing']"), std::string::npos) << message;
    EXPECT_EQ(message.find("no file"), std::string::npos) << message;
}

TEST_F(LuaLoaderTest, NoModuleComesFromOutsideTheHostLoaders) {
    // Even a script that points package.path at a folder holding the module
    // finds nothing there: the file searchers are gone.
    const std::string dir = ::testing::TempDir();
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the script asks for it.
    std::ofstream(dir + "/outside_module.lua") << "return 'loaded from disk'";
    env.DoString("package.path = '" + dir + "/?.lua'; package.cpath = '" + dir + "/?.so'");
    const std::string message = ErrorOf(env, "require('outside_module')");
    EXPECT_NE(message.find("module 'outside_module' not found"), std::string::npos) << message;
    EXPECT_EQ(Eval<std::string>(env, "return package.loaded.outside_module == nil and 'absent' or 'x'"),
              "absent");
    std::remove((dir + "/outside_module.lua").c_str());
}

// The first loader rewrites the name even when it finds nothing, so each loader must be given the
// requested name afresh; otherwise the second would see Lua/x/y.lua.
TEST_F(LuaLoaderTest, LoadersAreAskedInOrderWithTheRequestedName) {
    std::vector<std::string> second;
    env.AddLoader([&second](std::string& name) -> Lua::LoaderResult {
        second.push_back(name);
        // Static because the returned span only points at the text, which must still exist after
        // the loader has returned.
        static const std::string code = "return 'second'";
        return Bytes(code);
    });
    EXPECT_EQ(Eval<std::string>(env, "return require('x.y')"), "second");
    EXPECT_EQ(asked, std::vector<std::string>{"x.y"});
    EXPECT_EQ(second, std::vector<std::string>{"x.y"});  // not the first loader's rewrite
}

TEST(LuaPreloadTest, OpenersRunOnFirstRequireOnly) {
    // A static local can be used by a lambda without captures, which keeps the opener convertible
    // to a plain C function. It is set to zero again below so that a repeated run starts afresh.
    static int opened = 0;
    opened = 0;
    Lua::Env env;
    env.AddPreload("counted", [](lua_State* L) {
        ++opened;
        lua_pushinteger(L, opened);
        return 1;
    });
    EXPECT_EQ(opened, 0);
    // The first require opens the module and gets 1, and the second gets the same stored 1, so the
    // sum is 2. Opening it twice would give 1 + 2 = 3.
    EXPECT_EQ(Eval<int32_t>(env, "return require('counted') + require('counted')"), 2);
    EXPECT_EQ(opened, 1);
}

TEST(LuaReferencedFunctionsTest, ReportsWhatTheHostStillHolds) {
    Lua::Env env;
    env.DoString("function first() end\n\nfunction second() end", "@Lua/refs.lua");
    auto a = env.GetGlobal<Lua::Function>("first");
    auto b = env.GetGlobal<Lua::Value>("second");  // a function held as a plain value counts too
    auto c = env.GetGlobal<Lua::Function>("print");
    EXPECT_EQ(env.ReferencedFunctions(),
              (std::vector<std::string>{"Lua/refs.lua:1", "Lua/refs.lua:3", "[C]"}));
    {
        // A copy is a reference of its own, so the report grows to four entries until this scope
        // ends.
        auto copy = a;
        EXPECT_EQ(env.ReferencedFunctions().size(), 4u);
    }
    b = Lua::Value();
    c = Lua::Function();
    EXPECT_EQ(env.ReferencedFunctions(), std::vector<std::string>{"Lua/refs.lua:1"});

    std::vector<std::string> lines;
    env.SetReportSink([&lines](const std::string& line) { lines.push_back(line); });
    env.DoString("require('host.util').print_func_ref_by_host()");
    EXPECT_EQ(lines, std::vector<std::string>{"Lua/refs.lua:1"});

    // The sink runs inside a script call, so its exception must turn into a script error and not
    // pass through Lua's frames.
    env.SetReportSink([](const std::string&) { throw std::runtime_error("sink failed"); });
    EXPECT_EQ(ErrorOf(env, "require('host.util').print_func_ref_by_host()"),
              "host.util.print_func_ref_by_host: sink failed");
}

// Tables, functions and values may outlive the state they refer to. After Dispose each use of them
// must throw instead of reaching a closed state, and a second Dispose does nothing.
TEST(LuaDisposeTest, ReferencesFailClearlyAfterDispose) {
    auto env = std::make_unique<Lua::Env>();
    env->DoString("t = {1} function f() return 1 end");
    auto table = env->GetGlobal<Lua::Table>("t");
    auto function = env->GetGlobal<Lua::Function>("f");
    auto value = env->GetGlobal<Lua::Value>("t");
    env->Dispose();
    env->Dispose();
    EXPECT_TRUE(env->IsDisposed());
    EXPECT_EQ(env->L(), nullptr);
    EXPECT_THROW(function.Call<int32_t>(), Lua::DisposedError);
    EXPECT_THROW(table.Get<int32_t>(1), Lua::DisposedError);
    EXPECT_THROW(table.Length(), Lua::DisposedError);
    EXPECT_THROW(value.As<Lua::Table>(), Lua::DisposedError);
    EXPECT_THROW(env->DoString("return 1"), Lua::DisposedError);
    try {
        function.Call();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "lua environment disposed");
    }
    auto copy = table;  // copies and destructors of dead references are harmless
    // Now the Env object itself is gone too, yet the copy still reports disposal, so a reference
    // must not depend on the Env to find out.
    env.reset();
    EXPECT_THROW(copy.Get<int32_t>(1), Lua::DisposedError);
}

// Closing the state here would free the stack that the running call still has to return to. The
// refusal reaches the script as an ordinary error and the environment stays usable.
TEST(LuaDisposeTest, DisposingFromInsideAScriptCallIsRefused) {
    Lua::Env env;
    env.Bind("Host.DisposeNow", [&env] { env.Dispose(); });
    EXPECT_EQ(ErrorOf(env, "Host.DisposeNow()"),
              "Host.DisposeNow: lua environment disposed while a script call is running");
    EXPECT_FALSE(env.IsDisposed());
}

// A reference has meaning only in the state that made it; in another state it could denote a
// different value or none.
TEST(LuaEnvTest, ValuesOfAnotherEnvironmentAreRefused) {
    Lua::Env one, two;
    auto table = one.NewTable();
    EXPECT_THROW(two.SetGlobal("t", table), std::logic_error);
}

}  // namespace
