/*
 * Runs requires through a launched game and checks what the script loader makes of module names,
 * files and buffers. Scripts and file rows are set up first, then Launch starts the game and its
 * script environment, and the checks go through Lua errors and results or through direct calls on
 * the flow object. Three outcomes are told apart: a module that loads, a file that cannot be read,
 * which fails the require itself, and a module the loader declines, which the later searchers then
 * report.
 */
#include "game/LuaLoader.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/OrvelUtils.h"
#include "files/dev/RemoteDebugUtils.h"
#include "game/GameFlowFixture.h"

namespace {

using LuaLoaderTest = GameFlowTest;

// Where a module was loaded from, as its chunk sees itself.
constexpr const char* kWhereAmI = "return debug.getinfo(1, 'S').source";

TEST_F(LuaLoaderTest, DottedModuleNamesMapToFoldersAndChunkNames) {
    Script("main", "");
    Script("a/b", kWhereAmI);
    Script("ui/panel/button", kWhereAmI);
    // The error sits on the second line of the chunk on purpose, so the message checked below
    // proves both the chunk name and the line count. Lua drops the leading @ of a chunk name when
    // it builds such a message.
    Script("broken/part", "local x = 1\nerror('boom')");
    Launch();

    EXPECT_EQ(Eval<std::string>("return require 'a.b'"), "@Lua/a/b.lua");
    EXPECT_EQ(Eval<std::string>("return require 'ui.panel.button'"), "@Lua/ui/panel/button.lua");
    EXPECT_EQ(LuaTest::ErrorOf(Env(), "require 'broken.part'"), "Lua/broken/part.lua:2: boom");
}

TEST_F(LuaLoaderTest, MissingModuleFailsTheRequireWithTheFileName) {
    Script("main", "");
    Launch();
    const std::string error = LuaTest::ErrorOf(Env(), "require 'no.such'");
    // The require stops with the loader's own read error here. A module the loader declines gives
    // the "no field host.loaders" text of a later searcher instead.
    EXPECT_NE(error.find("failed to read file LuaScripts/Lua/no/such.lua.bytes"), std::string::npos)
        << error;
}

TEST_F(LuaLoaderTest, AFileWithoutALengthIsLoggedAndLeftToTheOtherSearchers) {
    Script("main", "");
    // Listed and present, but a link out of the package: the reader gives no length.
    const std::string outside =
        FileSystemFixture::Write(files_->data(), "outside.lua.bytes", "return 1");
    std::filesystem::create_directories(files_->package() + "/LuaScripts/Lua");
    std::filesystem::create_symlink(outside,
                                    files_->package() + "/LuaScripts/Lua/escape.lua.bytes");
    // The row makes the file a listed one, so the load gets as far as asking for its length and
    // does not stop at an unknown name.
    rows_.push_back({.name = "LuaScripts/Lua/escape.lua.bytes"});
    gameFlowObject* flow = Launch();

    const std::string error = LuaTest::ErrorOf(Env(), "require 'escape'");
    // This text comes from a searcher behind the loader, so it proves that require went on after
    // the loader gave nothing.
    EXPECT_NE(error.find("no field host.loaders['escape']"), std::string::npos) << error;
    EXPECT_TRUE(log.HasError("failed to get lua file length. LuaScripts/Lua/escape.lua.bytes"));

    std::string name = "escape";
    // Starts at -1 so that the 0 checked below must have been written by the call.
    int32_t length = -1;
    EXPECT_FALSE(flow->CustomLoader(name, length));
    EXPECT_EQ(length, 0);
    // The name is an in-out argument: it is rewritten to the chunk name even though the load
    // fails.
    EXPECT_EQ(name, "Lua/escape.lua");
    EXPECT_EQ(flow->m_LuaLoader->RentedCount(), 0u);
}

// One combination of the mode switch and the presence of an override file, with the string that
// the required module must return.
struct OverrideCase {
    bool overrideOn;
    bool overrideFilePresent;
    const char* expected;
};

class LuaLoaderOverrideTest : public LuaLoaderTest,
                              public ::testing::WithParamInterface<OverrideCase> {};

TEST_P(LuaLoaderOverrideTest, PlainOverrideCopyOnlyWhileTheModeIsOn) {
    const OverrideCase c = GetParam();
    // Allowed in all three cases, so the outcome depends only on the enabled switch and on the
    // file.
    RemoteDebugUtils::SetOverrideAllowed(true);
    RemoteDebugUtils::SetRemoteDebugEnabled(c.overrideOn);
    Script("main", "");
    Script("a/b", "return 'packaged'");
    if (c.overrideFilePresent) {
        // The override copy is a plain .lua file with its own catalogue, while the packaged one
        // carries the .lua.bytes suffix.
        FileSystemFixture::Write(files_->overrides(), "LuaScripts/Lua/a/b.lua",
                                 "return 'override'");
        FileSystemFixture::WriteCatalogue(files_->overrides(),
                                          {{.name = "LuaScripts/Lua/a/b.lua",
                                            .pathType = FileDatabase::PathType::RemoteDebug,
                                            .change = FileDatabase::FileModifyType::Add}},
                                          true);
    }
    Launch();
    EXPECT_EQ(Eval<std::string>("return require 'a.b'"), c.expected);
}

// With the mode on and no override file, the load falls back to the packaged module; with the mode
// off, an override that is present is ignored.
INSTANTIATE_TEST_SUITE_P(Modes, LuaLoaderOverrideTest,
                         ::testing::Values(OverrideCase{true, true, "override"},
                                           OverrideCase{true, false, "packaged"},
                                           OverrideCase{false, true, "packaged"}));

TEST_F(LuaLoaderTest, UncompressedReadingTakesThePlainFile) {
    Script("main", "");
    Add("LuaScripts/Lua/a/b.lua", "plain text");
    Launch();

    // A loader of the test's own, since the flow object's requires read the .lua.bytes files.
    // Passing false picks the path without that suffix.
    LuaLoader loader;
    std::string name = "a.b";
    int32_t length = -1;
    const auto bytes = loader.Load(false, name, length);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(name, "Lua/a/b.lua");
    ASSERT_EQ(length, 10);
    // The buffer may be larger than the file, so callers must take length, here 10 for "plain
    // text", as the end of the data and not size().
    EXPECT_GE(bytes->size(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data()), 10), "plain text");
}

struct DebuggerCase {
    bool debuggerOn;
    const char* errorPart;  // how the require of the debugger's module fails
};

class LuaLoaderDebuggerTest : public LuaLoaderTest,
                              public ::testing::WithParamInterface<DebuggerCase> {};

TEST_P(LuaLoaderDebuggerTest, DebuggerModuleIsLeftToTheOtherSearchersWhileOn) {
    OrvelUtils::EnableScriptDebugger = GetParam().debuggerOn;
    Script("main", "");
    Launch();
    const std::string error =
        LuaTest::ErrorOf(Env(), std::string("require '") + LuaLoader::kScriptDebuggerModule + "'");
    EXPECT_NE(error.find(GetParam().errorPart), std::string::npos) << error;

    std::string name = LuaLoader::kScriptDebuggerModule;
    int32_t length = -1;
    // Direct calls are made only with the debugger on; when it is off the module takes the normal
    // file route, which ends in the read error checked above.
    if (GetParam().debuggerOn) {
        EXPECT_FALSE(gameFlowObject::Instance->CustomLoader(name, length));
        EXPECT_EQ(length, 0);
        // Declining leaves the name as it was, unlike the failed length lookup, which had already
        // turned "escape" into "Lua/escape.lua".
        EXPECT_EQ(name, LuaLoader::kScriptDebuggerModule);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switch, LuaLoaderDebuggerTest,
    ::testing::Values(DebuggerCase{true, "no field host.loaders['emmy_core']"},
                      DebuggerCase{false,
                                   "failed to read file LuaScripts/Lua/emmy_core.lua.bytes"}));

TEST_F(LuaLoaderTest, BuffersGoBackAtTheNextLoadAndTheNextFrame) {
    Script("main", "");
    // Requiring b from inside a gives two loads within one DoString, with no frame between them to
    // return the first buffer.
    Script("a", "require 'b'");
    Script("b", "");
    gameFlowObject* flow = Launch();
    // Launching loads main, and its buffer is already back by now, so the counts below belong to a
    // and b alone.
    EXPECT_EQ(flow->m_LuaLoader->RentedCount(), 0u);
    Env().DoString("require 'a'");
    // Each load returned the buffers before it: only the last one is out.
    EXPECT_EQ(flow->m_LuaLoader->RentedCount(), 1u);
    Frames(1);
    EXPECT_EQ(flow->m_LuaLoader->RentedCount(), 0u);
}

TEST_F(LuaLoaderTest, ScriptsCallTheLoaderThemselves) {
    Script("main", "");
    Script("a/b", "return 42");
    Launch();
    // The two reference arguments of the C++ call come back to Lua as extra results after the
    // text: "return 42" has 9 characters, and 'a.b' becomes the chunk name.
    EXPECT_EQ(Eval<std::string>(R"(
        local text, chunk, length = Host.gameFlowObject.Instance:CustomLoader('a.b')
        return text .. '|' .. chunk .. '|' .. length)"),
              "return 42|Lua/a/b.lua|9");
}

}  // namespace
