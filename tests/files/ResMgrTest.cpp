/*
 * Drives ResMgr the way Lua scripts do, through tasks, and the way host code does, through typed
 * loads. A script call makes a task, Start begins it, and frames are pumped until its callbacks
 * appear in the Lua list `calls`; a successful result is then read back from `handles`. Tests
 * release what they were handed and compare the number of live operations and tracked tasks with
 * zero, so a leaked reference shows up in the test that caused it. Tear-down repeats the task
 * check for each ResMgrTest case.
 */
#include "files/assets/ResMgr.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/EngineObjectBinding.h"
#include "core/ScriptBindings.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "core/tasks/ScriptBindings.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Transform.h"
#include "engine/addressables/Addressables.h"
#include "files/AssetPackageFixture.h"
#include "files/FileSystemFixture.h"
#include "files/ScriptBindings.h"
#include "files/assets/AddressableMgr.h"
#include "native/LuaEnv.h"

namespace {

namespace Catalog = Orvel::AddressableAssets;
using Catalog::Addressables;
using Catalog::AsyncOperationStatus;
using Calls = std::vector<std::string>;
using PathType = FileDatabase::PathType;

// ------------------------------------------------------- ConvertAddress

TEST(ResMgrConvertAddressTest, TexturePathsBecomeAtlasSprites) {
    struct Case {
        const char* address;
        const char* converted;
    };
    // The UI rule splits the path at both '/' and '.', drops the last element and takes the two
    // before it as atlas and sprite: ".../Textures/a.b.png" ends in a, b, png and so gives
    // a.spriteatlas[b]. The InnerCity rule differs: the atlas is fixed, the folders below
    // buildings are dropped and only the last extension is cut, so lvl2/big.house.png gives
    // [big.house] and a name without an extension stays whole.
    const Case cases[] = {
        {"Assets/Arts/UI/Textures/Common/btn_ok.png",
         "Assets/Arts/UI/SpriteAtlas/Common.spriteatlas[btn_ok]"},
        {"Assets/Arts/UI/Textures/Deep/Folder/icon.jpg",
         "Assets/Arts/UI/SpriteAtlas/Folder.spriteatlas[icon]"},
        // Only separators count: no extension takes the last two elements.
        {"Assets/Arts/UI/Textures/Common/btn_ok",
         "Assets/Arts/UI/SpriteAtlas/Textures.spriteatlas[Common]"},
        {"Assets/Arts/UI/Textures/a.b.png", "Assets/Arts/UI/SpriteAtlas/a.spriteatlas[b]"},
        {"Prefix/Assets/Arts/UI/Textures/Common/x.png",
         "Assets/Arts/UI/SpriteAtlas/Common.spriteatlas[x]"},
        {"Assets/Arts/Maps/InnerCity/Textures/buildings/house.png",
         "Assets/Arts/Maps/InnerCity/PackSeparately/SpriteAtlas/mod_build.spriteatlas[house]"},
        {"Assets/Arts/Maps/InnerCity/Textures/buildings/lvl2/big.house.png",
         "Assets/Arts/Maps/InnerCity/PackSeparately/SpriteAtlas/mod_build.spriteatlas[big.house]"},
        {"Assets/Arts/Maps/InnerCity/Textures/buildings/noext",
         "Assets/Arts/Maps/InnerCity/PackSeparately/SpriteAtlas/mod_build.spriteatlas[noext]"},
        // Both rules match: the UI rule is asked first.
        {"Assets/Arts/UI/Textures/Assets/Arts/Maps/InnerCity/Textures/buildings/h.png",
         "Assets/Arts/UI/SpriteAtlas/buildings.spriteatlas[h]"},
        // Converted addresses and everything else pass unchanged.
        {"Assets/Arts/UI/SpriteAtlas/Common.spriteatlas[btn_ok]",
         "Assets/Arts/UI/SpriteAtlas/Common.spriteatlas[btn_ok]"},
        {"Assets/Arts/Maps/InnerCity/PackSeparately/SpriteAtlas/mod_build.spriteatlas[house]",
         "Assets/Arts/Maps/InnerCity/PackSeparately/SpriteAtlas/mod_build.spriteatlas[house]"},
        {"Assets/Arts/UI/textures/Common/btn_ok.png", "Assets/Arts/UI/textures/Common/btn_ok.png"},
        {"Assets/Prefabs/Hero.prefab", "Assets/Prefabs/Hero.prefab"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResMgr::ConvertAddress(c.address), c.converted) << c.address;
}

// -------------------------------------------------------- tasks from scripts

// The scripts' task class records every callback as "<callback> <task
// name>" and keeps each task's result in `handles`.
constexpr const char* kScripts = R"(
calls = {}
handles = {}
TaskClass = {}
TaskClass.__index = TaskClass
function TaskClass:onCSReturn(result)
    calls[#calls + 1] = "return " .. self.name
    handles[self.name] = result
end
function TaskClass:onCSStop() calls[#calls + 1] = "stop " .. self.name end
function TaskClass:onCSNotify(value) end
function TaskClass:printCSTabError(text) calls[#calls + 1] = "error " .. self.name .. " " .. text end
Res = Host.ResMgr.Instance
Release = Host.Orvel.AddressableAssets.Addressables.Release
Succeeded = Host.Orvel.AddressableAssets.AsyncOperationStatus.Succeeded
function Start(tab, name)
    tab:_OnLuaStart(setmetatable({ name = name }, TaskClass))
    return tab
end
)";

// Holds one Lua environment on top of the catalog fixture. Tests reach the manager from the script
// through the global `Res` and from the host through Res(), and both name the same object until a
// test destroys the singleton.
class ResMgrTest : public AssetCatalogTest {
protected:
    // The order matters: kScripts looks up Host.ResMgr.Instance, Release and Succeeded while it
    // runs, so every binding has to be registered before DoString.
    void SetUp() override {
        AssetCatalogTest::SetUp();
        env_.Register(RegisterCoreBindings);
        env_.Register(RegisterTaskBindings);
        env_.Register(RegisterAssetsBindings);
        env_.DoString(kScripts);
    }
    // A task still counted here was neither finished nor cancelled by its test. The environment is
    // disposed before the base fixture, so that Lua lets go of its handles and engine objects
    // while the catalog is still set up.
    void TearDown() override {
        EXPECT_EQ(Res().CountOfCSTabAsync, 0);
        env_.Dispose();
        AssetCatalogTest::TearDown();
    }

    // Looks the singleton up on every call. After DestroyInstance it therefore answers with a new
    // manager, while the script's `Res` stays the one fetched in SetUp.
    static ResMgr& Res() { return *Singleton<ResMgr>::Instance(); }
    void Run(const std::string& code) { env_.DoString(code); }
    template <class T>
    T Eval(const std::string& code) {
        return LuaTest::Eval<T>(env_, code);
    }
    // Empties the list after reading it, so the next expectation sees only later callbacks. The
    // task class looks up the global `calls` each time it records, so replacing the table is
    // enough.
    Calls TakeCalls() {
        Calls calls = env_.GetGlobal<Calls>("calls");
        Run("calls = {}");
        return calls;
    }
    // Frames until the scripts were called back `count` times.
    Calls Settle(size_t count = 1) {
        // The limit of 40 frames turns a callback that never comes into a failed comparison
        // instead of a hang. No frame runs when enough calls are already recorded, and further
        // calls made in the last frame are returned too.
        for (int i = 0; i < 40 && env_.GetGlobal<Calls>("calls").size() < count; ++i) Frames(1);
        return TakeCalls();
    }
    // An entry the script never stored comes back as a default handle, which is not valid. The
    // copy returned does not count as a reference: TwoTasksForOneAddressHoldTwoReferences holds
    // one and still sees a count of 2.
    ResMgr::Handle<> HandleOf(const std::string& task) {
        const auto shared =
            env_.GetGlobal<Lua::Table>("handles").Get<std::optional<ResMgr::SharedHandle>>(task);
        return shared ? **shared : ResMgr::Handle<>();
    }

    Lua::Env env_;
};

TEST_F(ResMgrTest, SingleAssetLoadsHandTheirHandleToTheScript) {
    struct Case {
        const char* call;
        bool loads;
    };
    // The failing rows cover three causes: an address the catalog does not know, an asset of
    // another type than the call asks for (a text as a sprite, a sprite as a scene object), and a
    // known atlas that has no sprite of that name.
    const Case cases[] = {
        {"Res:LoadAssetAsync('Assets/Text/hello.txt')", true},
        {"Res:LoadSpriteAssetAsync('Assets/Arts/UI/Textures/Common/btn_ok.png')", true},
        {"Res:LoadSpriteAssetAsync('Assets/Arts/Maps/InnerCity/Textures/buildings/x/house.png')",
         true},
        {"Res:LoadSceneObjectAssetAsync('Assets/Prefabs/Hero.prefab')", true},
        {"Res:LoadAssetAsync('Assets/Arts/UI/Textures/Common/btn_no.png')", true},
        {"Res:LoadAssetAsync('Assets/Missing.txt')", false},
        {"Res:LoadSpriteAssetAsync('Assets/Text/hello.txt')", false},
        {"Res:LoadSceneObjectAssetAsync('Assets/Arts/UI/Textures/Common/btn_ok.png')", false},
        {"Res:LoadSpriteAssetAsync('Assets/Arts/UI/Textures/Common/missing.png')", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Run(std::string("Start(") + c.call + ", 'a')");
        // The task is counted as soon as it starts, before any frame has run, and is no longer
        // counted once its callback has been seen.
        EXPECT_EQ(Res().CountOfCSTabAsync, 1);
        EXPECT_EQ(Settle(), Calls{c.loads ? "return a" : "stop a"});
        EXPECT_EQ(Res().CountOfCSTabAsync, 0);
        // A failed load ends in onCSStop, which brings no result, so there is no handle to look at
        // or release.
        if (!c.loads) continue;
        EXPECT_TRUE(Eval<bool>("return handles.a.Status == Succeeded and handles.a.IsDone"));
        EXPECT_TRUE(Eval<bool>("return handles.a.Result ~= nil"));
        // Clearing the entry keeps the next case from reading this handle by mistake, and the
        // count of zero means each case starts with nothing loaded.
        Run("Release(handles.a) handles.a = nil");
        EXPECT_EQ(Addressables::LiveOperationCount(), 0);
    }
}

// Both tasks end up with equal handles onto one shared operation whose count is 2. The first
// release takes it to 1 and the asset stays readable through b; the second ends the operation,
// which also makes the host's copy invalid.
TEST_F(ResMgrTest, TwoTasksForOneAddressHoldTwoReferences) {
    Run("Start(Res:LoadSpriteAssetAsync('Assets/Arts/UI/Textures/Common/btn_ok.png'), 'a')");
    Run("Start(Res:LoadSpriteAssetAsync('Assets/Arts/UI/Textures/Common/btn_ok.png'), 'b')");
    EXPECT_EQ(Res().CountOfCSTabAsync, 2);
    EXPECT_EQ(Settle(2), (Calls{"return a", "return b"}));
    const auto a = HandleOf("a");
    EXPECT_EQ(a, HandleOf("b"));
    EXPECT_EQ(a.ReferenceCount(), 2);
    Run("Release(handles.a)");
    EXPECT_EQ(a.ReferenceCount(), 1);
    EXPECT_TRUE(Eval<bool>("return handles.b.Result ~= nil"));
    Run("Release(handles.b) handles = {}");
    EXPECT_FALSE(a.IsValid());
}

// Each kind of task is cancelled in the same chunk that starts it, so its operation is already
// under way but no frame has passed. Whatever that operation produces later must be given back
// without the script hearing of it.
TEST_F(ResMgrTest, ACancelledTaskReleasesWhatItStarted) {
    const char* starts[] = {
        "Res:LoadAssetAsync('Assets/Text/hello.txt')",
        "Res:LoadSceneObjectAssetAsync('Assets/Prefabs/Hero.prefab')",
        "Res:InstantiateAsync('Assets/Prefabs/Hero.prefab', nil)",
        "Res:LoadSceneAsync('Assets/Scenes/Battle.orvel')",
        "Res:TabLoadCommonAsset({'common'})",
    };
    for (const char* start : starts) {
        SCOPED_TRACE(start);
        // _OnLuaStop silences the task: neither onCSReturn nor onCSStop is recorded afterwards.
        // This differs from tab:stop(), which reports "stop a".
        Run(std::string("tab = Start(") + start + ", 'a') tab:_OnLuaStop()");
        EXPECT_EQ(Res().CountOfCSTabAsync, 1) << "the body waits for its operation";
        Frames(20);
        EXPECT_EQ(TakeCalls(), Calls{});
        EXPECT_EQ(Res().CountOfCSTabAsync, 0);
        EXPECT_EQ(Addressables::LiveOperationCount(), 0);
        // Hero is the root of the prefab and Ground an object of the Battle scene, so finding
        // either would mean that a cancelled instantiation or scene load had left its objects
        // behind.
        EXPECT_EQ(Orvel::GameObject::Find("Hero"), nullptr);
        EXPECT_EQ(Orvel::GameObject::Find("Ground"), nullptr);
    }
}

TEST_F(ResMgrTest, ATaskStoppedWhileLoadingEndsWithoutOutputAndReleases) {
    Run("tab = Start(Res:LoadAssetAsync('Assets/Text/hello.txt'), 'a') tab:stop()");
    // The stop is reported inside the call itself, before any frame. The frames that follow let
    // the load end, and it must add no second callback.
    EXPECT_EQ(TakeCalls(), Calls{"stop a"});
    Frames(10);
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_EQ(Addressables::LiveOperationCount(), 0);
}

TEST_F(ResMgrTest, InstantiationGoesUnderTheParentAndIsReleasedWithItsHandle) {
    Orvel::GameObject* parent = Orvel::GameObject::Create("Parent");
    // The task is made by the host and handed to the script as a global, which shows that a task
    // made in C++ starts and reports like one made from Lua.
    env_.SetGlobal("tab",
                   Res().InstantiateAsync("Assets/Prefabs/Hero.prefab", parent->transform()));
    // The second call leaves out the parent argument altogether, and its instance is expected at
    // the root of the scene.
    Run("Start(tab, 'p') Start(Res:InstantiateAsync('Assets/Prefabs/Hero.prefab'), 'r')");
    EXPECT_EQ(Settle(2), (Calls{"return p", "return r"}));
    auto* under = HandleOf("p").Convert<Orvel::GameObject>().Result();
    auto* root = HandleOf("r").Convert<Orvel::GameObject>().Result();
    ASSERT_TRUE(under && root);
    EXPECT_EQ(under->transform()->parent(), parent->transform());
    EXPECT_EQ(root->transform()->parent(), nullptr);
    EXPECT_NE(under->transform()->Find("Arm"), nullptr);
    // Ref can tell that its object was destroyed, which the plain pointers above cannot, so these
    // are taken before the release.
    const Orvel::Ref<Orvel::GameObject> instances[] = {under, root};

    Run("Release(handles.p) Release(handles.r) handles = {}");
    // The instances are checked one frame after the release, which gives their destruction time to
    // take place.
    Frames(1);
    for (const auto& instance : instances) EXPECT_TRUE(instance.IsNull());
}

TEST_F(ResMgrTest, InstantiationTakesItsAddressUnconverted) {
    // ConvertAddress would turn this address into Common.spriteatlas[hero], which is no prefab.
    // The instantiation can only succeed if the address reaches the catalog as written.
    assets_.assets.push_back({"Assets/Arts/UI/Textures/Common/hero.prefab", "GameObject",
                              "ui.bundle", "hero.prefab.json"});
    assets_.WriteCatalog();
    // The manager was initialised with the earlier catalog, so it is shut down and started again
    // to pick up the row just written. The wait below is limited to 20 frames.
    AddressableMgr::Instance()->UnInit();
    const auto init = AddressableMgr::Instance()->InitializeAsync();
    for (int i = 0; i < 20 && !init.IsCompleted(); ++i) Frames(1);
    Run("Start(Res:InstantiateAsync('Assets/Arts/UI/Textures/Common/hero.prefab'), 'i')"
        "Start(Res:InstantiateAsync('Assets/Missing.prefab'), 'm')");
    // The unknown address fails before the template's bundle is open.
    EXPECT_EQ(Settle(2), (Calls{"stop m", "return i"}));
    Run("Release(handles.i) handles = {}");
}

TEST_F(ResMgrTest, ScenesLoadAndUnloadThroughTasks) {
    Run("Start(Res:LoadSceneAsync('Assets/Scenes/Battle.orvel'), 's')");
    EXPECT_EQ(Settle(), Calls{"return s"});
    EXPECT_NE(Orvel::GameObject::Find("Ground"), nullptr);
    EXPECT_EQ(Addressables::BundleReferenceCount("ui.bundle"), 1) << "the scene's dependency";

    // Unloading has no result to hand over, so the task ends in onCSStop even when it succeeds.
    // "stop u" is therefore not a sign of failure; the missing Ground object and the invalid
    // handle show that the unload worked.
    Run("Start(Res:UnloadSceneAsync(handles.s), 'u')");
    EXPECT_EQ(Res().CountOfCSTabAsync, 1);
    EXPECT_EQ(Settle(), Calls{"stop u"});
    Frames(1);
    EXPECT_EQ(Orvel::GameObject::Find("Ground"), nullptr);
    EXPECT_FALSE(HandleOf("s").IsValid());
    // A second unload of the released handle fails, and leaves nothing tracked.
    Run("Start(Res:UnloadSceneAsync(handles.s), 'again')");
    // The callback is the same as for the successful unload, so only the counts of live operations
    // and tracked tasks tell whether something was left over.
    EXPECT_EQ(Settle(), Calls{"stop again"});
    EXPECT_EQ(Addressables::LiveOperationCount(), 0);
    Run("handles = {}");
}

TEST_F(ResMgrTest, AFailedSceneLoadIsUnloadedAgain) {
    Run("Start(Res:LoadSceneAsync('Assets/Scenes/Missing.orvel'), 's')");
    EXPECT_EQ(Settle(), Calls{"stop s"});
    // The task count is read only after further frames, so that anything still running after the
    // failure callback can end first.
    Frames(5);
    EXPECT_EQ(Res().CountOfCSTabAsync, 0);
}

TEST_F(ResMgrTest, LabelLoadsTakeTheLabelsUnderIntegerKeys) {
    struct Case {
        const char* labels;
        Calls calls;
        size_t assets;
    };
    // 'common' alone finds two assets and 'heroes' alone one, yet both together give two: the
    // result is a union in which an asset carrying both labels appears once. In the third row,
    // taking the label under `name` or under 2.5 would raise the count from 1 to 2. The key 3
    // without 1 and 2 shows that the integer keys need not form a sequence.
    const Case cases[] = {
        {"{'common'}", {"return l"}, 2},
        {"{'heroes', 'common'}", {"return l"}, 2},
        {"{'heroes', name = 'common', [2.5] = 'common'}", {"return l"}, 1},
        {"{[3] = 'heroes'}", {"return l"}, 1},
        {"{'no such label'}", {"stop l"}, 0},
        // No label at all: the catalog refuses an empty list of keys.
        {"{ name = 'common' }", {"stop l"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels);
        Run(std::string("Start(Res:TabLoadCommonAsset(") + c.labels + "), 'l')");
        EXPECT_EQ(Settle(), c.calls);
        if (c.assets == 0) continue;
        const auto list = HandleOf("l").Convert<std::vector<Orvel::Object*>>().Result();
        EXPECT_EQ(list.size(), c.assets);
        // One call gives back the whole list; the assets in it need no release of their own.
        Run("Res:ReleaseListHandle(handles.l) handles = {}");
        EXPECT_EQ(Addressables::LiveOperationCount(), 0);
    }
}

TEST_F(ResMgrTest, AListLoadShowsEveryAssetInTheCatalogsOrder) {
    Run("Start(Res:TabLoadCommonAsset({'common'}), 'l')");
    EXPECT_EQ(Settle(), Calls{"return l"});
    // The host's order is written down first and then compared with what ipairs yields in Lua, so
    // a reordering on either side is noticed.
    std::string expected;
    for (const Orvel::Object* asset : HandleOf("l").Convert<std::vector<Orvel::Object*>>().Result())
        expected += asset->GetName() + ";";
    EXPECT_EQ(expected, "hello;Hero;");
    EXPECT_EQ(Eval<std::string>("local names = '' "
                                "for _, asset in ipairs(handles.l.Result) do "
                                "names = names .. asset.name .. ';' end return names"),
              expected);
    // The scene object among them reaches the script as one.
    EXPECT_EQ(Eval<std::string>("return handles.l.Result[2].transform:GetChild(0).name"), "Arm");
    // The plain Release ends a list handle as well, just as ReleaseListHandle does in the test
    // above.
    Run("Release(handles.l) handles = {}");
    EXPECT_EQ(Addressables::LiveOperationCount(), 0);
}

TEST_F(ResMgrTest, AScriptGivenParentHoldsTheInstance) {
    Orvel::GameObject* parent = Orvel::GameObject::Create("Parent");
    env_.SetGlobal("parent", parent);
    Run("Start(Res:InstantiateAsync('Assets/Prefabs/Hero.prefab', parent.transform), 'p')");
    EXPECT_EQ(Settle(), Calls{"return p"});
    auto* hero = HandleOf("p").Convert<Orvel::GameObject>().Result();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->transform()->parent(), parent->transform());
    // Reads the hierarchy from Lua in one go. The final rawequal demands that one engine object
    // always arrives as the same Lua value, which scripts rely on when they compare objects or use
    // them as table keys.
    EXPECT_EQ(Eval<std::string>("hero = handles.p.Result local t = hero.transform "
                                "return table.concat({hero.name, t.name, t.parent.name, "
                                "t.childCount, t:GetChild(0).name, t:GetChild(0).childCount, "
                                "tostring(rawequal(t.parent, parent.transform))}, ' ')"),
              "Hero Hero Parent 1 Arm 0 true");
    // For an object that Addressables did not instantiate the call answers false and leaves it
    // alone; the parent is still used further down.
    EXPECT_FALSE(
        Eval<bool>("return Host.Orvel.AddressableAssets.Addressables."
                   "ReleaseInstance(parent)"))
        << "not an instance of the catalog";
    const Orvel::Ref<Orvel::GameObject> instance(hero);
    // Releases by the object instead of by the handle. This also ends the operation behind
    // handles.p, so the handle is only dropped at the end and not released a second time.
    EXPECT_TRUE(
        Eval<bool>("return Host.Orvel.AddressableAssets.Addressables."
                   "ReleaseInstance(hero)"));
    Frames(1);
    EXPECT_TRUE(instance.IsNull());
    EXPECT_EQ(parent->transform()->childCount(), 0);
    EXPECT_EQ(Addressables::LiveOperationCount(), 0);
    Run("handles = {}");
}

// Lua values can outlive the engine objects they stand for. Each later use must raise a script
// error that says so, whether it reads, writes, calls a method or passes the object as an
// argument.
TEST_F(ResMgrTest, DestroyedEngineObjectsAreScriptErrors) {
    Orvel::GameObject* doomed = Orvel::GameObject::Create("Doomed");
    Orvel::GameObject::Create("Child")->transform()->SetParent(doomed->transform());
    env_.SetGlobal("doomed", doomed);
    // Both values are fetched while the objects are alive, so that the uses below go through
    // values Lua already holds.
    Run("t = doomed.transform child = t:GetChild(0)");
    // The only child has index 0, so index 1 is just past the end. This error belongs to a living
    // object and must differ from the "destroyed" one.
    EXPECT_NE(LuaTest::ErrorOf(env_, "return t:GetChild(1)").find("out of range"),
              std::string::npos);
    Orvel::Object::DestroyImmediate(doomed);
    Frames(1);
    // `child` is in the list because destroying the parent takes its children along, even though
    // only `doomed` was named.
    const char* uses[] = {
        "return doomed.name",
        "return doomed.transform",
        "doomed.name = 'x'",
        "return t.parent",
        "return t.childCount",
        "return t:GetChild(0)",
        "return child.parent",
        "return Res:InstantiateAsync('Assets/Prefabs/Hero.prefab', t)",
        "return Host.Orvel.AddressableAssets.Addressables.ReleaseInstance(doomed)",
    };
    for (const char* use : uses) {
        const std::string error = LuaTest::ErrorOf(env_, use);
        EXPECT_NE(error.find("destroyed"), std::string::npos) << use << ": " << error;
    }
    // The refused InstantiateAsync must not leave a task counted.
    EXPECT_EQ(Res().CountOfCSTabAsync, 0);
}

TEST_F(ResMgrTest, AParentDestroyedBeforeTheInstanceIsMadeEndsTheTask) {
    // Destroyed between making the task and starting it, and while loading.
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "while loading" : "before the start");
        Orvel::GameObject* parent = Orvel::GameObject::Create("Parent");
        env_.SetGlobal("parent", parent);
        Run("tab = Res:InstantiateAsync('Assets/Prefabs/Hero.prefab', parent.transform)");
        if (started) Run("Start(tab, 'p')");
        Orvel::Object::DestroyImmediate(parent);
        if (!started) Run("Start(tab, 'p')");
        EXPECT_EQ(Settle(), Calls{"stop p"});
        EXPECT_EQ(Orvel::GameObject::Find("Hero"), nullptr) << "nothing at the scene's root";
        Frames(1);
        EXPECT_EQ(Addressables::LiveOperationCount(), 0);
    }
}

// The label is refused by the call itself, as a script error, and not later through a task's
// onCSStop.
TEST_F(ResMgrTest, ALabelThatIsNotATextIsRefused) {
    EXPECT_NE(
        LuaTest::ErrorOf(env_, "Res:TabLoadCommonAsset({ {} })").find("a label must be a text"),
        std::string::npos);
}

TEST_F(ResMgrTest, SceneObjectsAreReleasedThroughTheStaticRelease) {
    Run("Start(Res:LoadSceneObjectAssetAsync('Assets/Prefabs/Hero.prefab'), 'h')");
    EXPECT_EQ(Settle(), Calls{"return h"});
    // Called with a dot on the class, so it takes the handle alone and needs no manager instance.
    Run("Host.ResMgr.ReleaseSceneObjectAsset(handles.h) handles = {}");
}

TEST_F(ResMgrTest, ResourceExistenceAsksTheCatalogForTheConvertedAddress) {
    struct Case {
        const char* address;
        bool exists;
    };
    // The texture path is found because it converts to Common.spriteatlas[btn_ok], while the one
    // in Nowhere converts to an atlas the catalog does not have. A label such as "common" counts
    // as existing too, not only an address.
    const Case cases[] = {
        {"Assets/Text/hello.txt", true},
        {"Assets/Arts/UI/Textures/Common/btn_ok.png", true},
        {"Assets/Scenes/Battle.orvel", true},
        {"common", true},
        {"Assets/Arts/UI/Textures/Nowhere/btn_ok.png", false},
        {"Assets/Missing.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Eval<bool>(std::string("return Res:AddressableResourceExists('") + c.address + "')"),
            c.exists)
            << c.address;
}

TEST_F(ResMgrTest, ATaskCountsOnTheManagerThatMadeIt) {
    Run("Start(Res:LoadAssetAsync('Assets/Text/hello.txt'), 'a')");
    // `maker` holds on to the first manager, whose task is still loading, while Res() moves on to
    // a second one that starts at zero. If the task looked up the singleton when it ends, the
    // second count would drop to -1 and the first would stay at 1.
    const auto maker = Singleton<ResMgr>::Instance();
    Singleton<ResMgr>::DestroyInstance();
    EXPECT_EQ(maker->CountOfCSTabAsync, 1);
    EXPECT_EQ(Res().CountOfCSTabAsync, 0);
    EXPECT_EQ(Settle(), Calls{"return a"});
    EXPECT_EQ(maker->CountOfCSTabAsync, 0);
    Run("Release(handles.a) handles = {}");
}

TEST_F(ResMgrTest, TheTaskCountIsReadOnlyForScripts) {
    EXPECT_EQ(Eval<int>("return Res.CountOfCSTabAsync"), 0);
    // The text of the error is not looked at; what counts is that the host's value is unchanged
    // afterwards.
    LuaTest::ErrorOf(env_, "Res.CountOfCSTabAsync = 3");
    EXPECT_EQ(Res().CountOfCSTabAsync, 0);
}

// ----------------------------------------------------------- host loads

TEST_F(ResMgrTest, SynchronousLoadsCompleteWithoutFrames) {
    Orvel::Sprite* sprite =
        Res().loadAsset<Orvel::Sprite>("Assets/Arts/UI/Textures/Common/btn_ok.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->rect().width, 4);
    // This overload takes folder and file name apart and reaches the same asset as
    // "Assets/Text/hello.txt".
    auto* text = Res().loadAsset<Orvel::TextAsset>("Assets/Text", "hello.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "hello");
    EXPECT_EQ(Res().loadAsset<Orvel::TextAsset>("Assets/Missing.txt"), nullptr);
    EXPECT_TRUE(log.HasError("ResMgr.loadAsset('Assets/Missing.txt') failed: "));
    // Only the assets were handed out: they are released by object.
    Addressables::Release(sprite);
    Addressables::Release(text);
}

TEST_F(ResMgrTest, ASynchronousLoadThatNeedsADownloadFailsAtOnce) {
    // Deletes the bundle from the package and rewrites its catalogue row so that it belongs to the
    // asset pack "p". The file is then known but not present, which only a download could change.
    std::filesystem::remove(files_.package() + "/aa/pack.bundle");
    auto rows = assets_.Rows();
    for (CatalogueRow& row : rows)
        if (row.name == "aa/pack.bundle")
            row = {.name = row.name, .pathType = PathType::AssetPack, .pack = "p"};
    FileSystemFixture::WriteCatalogue(files_.package(), rows);
    // The file system is initialised again so that it works from the rewritten catalogue.
    ASSERT_TRUE(Singleton<Framework::FileSystem>::Instance()->Initialize());

    EXPECT_EQ(Res().loadAsset<Orvel::TextAsset>("Assets/Text/pack.txt"), nullptr);
    EXPECT_TRUE(log.HasError("must be downloaded first")) << log.errors().front();
    // The pack's status is still Unknown, which shows that the failed load did not start a
    // download either.
    EXPECT_EQ(Platform::PlayAssetDeliveryUtils::Status("p"),
              Platform::PlayAssetDeliveryUtils::PackStatus::Unknown);
}

TEST_F(ResMgrTest, AwaitableAndCallbackLoads) {
    auto task = Res().loadAssetAsyncTask<Orvel::TextAsset>("Assets/Text/hello.txt");
    auto missing = Res().loadAssetAsyncTask<Orvel::TextAsset>("Assets/Missing.txt");
    std::vector<ResMgr::Handle<Orvel::Sprite>> called;
    // The lambda writes to `called` by reference, so the vector has to live until the load has
    // ended.
    Res().loadAssetAsyncTask<Orvel::Sprite>(
        "Assets/Arts/UI/Textures/Common/btn_no.png",
        [&](ResMgr::Handle<Orvel::Sprite> h) { called.push_back(h); });
    // Only the two awaited tasks are waited for; the size check on `called` below expects the
    // callback to have come by then as well.
    for (int i = 0; i < 20 && !(task.IsCompleted() && missing.IsCompleted()); ++i) Frames(1);
    ASSERT_TRUE(task.IsCompleted() && missing.IsCompleted());
    ASSERT_NE(task.GetResult(), nullptr);
    EXPECT_EQ(task.GetResult()->text(), "hello");
    EXPECT_EQ(missing.GetResult(), nullptr);
    ASSERT_EQ(called.size(), 1u);
    EXPECT_EQ(called.front().Status(), AsyncOperationStatus::Succeeded);
    // The awaited form yields the bare asset, so it is released by object. The callback form
    // yields a handle, which goes back through UnloadAssetAsync.
    Addressables::Release(task.GetResult());
    Res().UnloadAssetAsync(called.front());
}

}  // namespace
