// What the scripts see of the step record, the versions and the catalog.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "files/ScriptBindings.h"
#include "files/UpdateFixture.h"
#include "native/LuaEnv.h"
#include "native/LuaError.h"

// Runs Lua snippets in an environment of its own for each test and checks, from C++, the values
// they return, the files they write and the lines they log. The fixture's SetUp comes first, so
// the package already says 1.2.3 when the bindings are registered and the global "dir" is set to
// the persistent-data folder. Scripts build their paths from "dir", and the C++ side finds the
// same files through record(). TearDown disposes of the environment before the base class destroys
// the manager that scripts reach through Host.GameUpdateMgr.Instance.
class UpdateBindingsTest : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        env.Register(RegisterUpdateBindings);
        env.SetGlobal("dir", files.data());
    }
    void TearDown() override {
        env.Dispose();
        UpdateFixture::TearDown();
    }
    template <class T>
    T Eval(const std::string& code) {
        // Takes just the first value the chunk returns, so the code passed in must end in a
        // return.
        return env.DoString(code).at(0).As<T>();
    }

    Lua::Env env;
};

TEST_F(UpdateBindingsTest, AScriptRecordsItsStep) {
    // The script never sets baseAppVersion; the 1.2.3 read back below is the package's own
    // version, filled in on the native side.
    env.DoString(R"(
        local r = Host.UpdateStepRocord(Host.GameUpdateSteps.GenerateFilesToMerge)
        r.size = 42
        r.updatingVersion = "1.2.4"
        r:WriteToFile(dir .. "/gameUpdateStepLog.json")
    )");
    EXPECT_EQ(Eval<std::string>("local r = Host.UpdateStepRocord.CreateFromFile(dir .. "
                                "'/gameUpdateStepLog.json') return r.nextStepDesc .. ' ' .. "
                                "r.baseAppVersion .. ' ' .. r.size"),
              "GenerateFilesToMerge 1.2.3 42");
    EXPECT_EQ(Eval<std::string>("return Host.GameUpdateMgr.Instance.StepRecoderLogFile"), record());
    EXPECT_EQ(Eval<std::string>("return Host.GameUpdateMgr.Instance:BackupFile(dir .. "
                                "'/gameUpdateStepLog.json')"),
              record() + ".backup");
    EXPECT_TRUE(std::filesystem::exists(record() + ".backup"));
}

TEST_F(UpdateBindingsTest, VersionsCatalogsAndErrors) {
    EXPECT_TRUE(Eval<bool>("return Host.UpdateVersion.IsVersionStringValid('1.2.3')"));
    EXPECT_FALSE(Eval<bool>("return Host.UpdateVersion.IsVersionStringValid(nil)"));
    // Parts compare as numbers: 10 is more than 9 in the middle, so the result is 1, where a text
    // comparison would put "1.10.0" first.
    EXPECT_EQ(
        Eval<int32_t>("return Host.UpdateVersion('1.10.0'):Compare(Host.UpdateVersion('1.9.9'))"),
        1);
    // The same entry object is listed twice and must come back as two names, so neither the
    // binding nor the file drops duplicates.
    EXPECT_EQ(Eval<int32_t>(R"(
        local c = Host.HotfixCatalog()
        local e = Host.HotfixFileDesc()
        e.file = "a.txt"
        e.op = "M"
        c.files = { e, e }
        c:WriteToFile(dir .. "/hotfix_catalog.json")
        return #Host.HotfixCatalog.ReadFormFile(dir .. "/hotfix_catalog.json"):GetFileListWithOp("M")
    )"),
              2);
    EXPECT_EQ(
        Eval<int32_t>("return Host.UpdateException(Host.UpdateExceptionCode.Fatal, 'x').errorCode"),
        11);
    try {
        // A native exception has to cross the script as a Lua error and still name the path that
        // failed.
        env.DoString("Host.HotfixCatalog.ReadFormFile(dir .. '/missing.json')");
        FAIL() << "no error";
    } catch (const Lua::Error& e) {
        EXPECT_NE(e.message().find("missing.json"), std::string::npos) << e.message();
    }
}

TEST_F(UpdateBindingsTest, ScriptsLogAnyValueInItsTextForm) {
    env.DoString(R"(
        local m = Host.GameUpdateMgr.Instance
        m:Log("step 3") m:Log(42) m:Log(true) m:Log(nil)
    )");
    // True and nil arrive in the spelling "True" and "null", not in Lua's own "true" and "nil".
    for (const char* line : {"step 3", "42", "True", "null"}) EXPECT_TRUE(Logged(line)) << line;
}
