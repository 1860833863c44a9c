/*
 * Drives the asset catalog end to end: tests start loads by key, run frames or wait synchronously,
 * then check results, failure texts and reference counts. Loads of the same asset and type share
 * one operation, which holds its bundles until the last reference is released, so tests give back
 * what they load and finish by checking that nothing is held. The catalogue is read on first use,
 * so tests that change its files do so before their first load. The final tests follow render
 * pipeline assets into the graphics and quality settings, which keep them alive after the load is
 * released.
 */
#include <gtest/gtest.h>

#include "engine/CatalogFixture.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/QualitySettings.h"
#include "engine/RenderPipelineAsset.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/Task.h"
#include "engine/TextAsset.h"
#include "engine/Texture2D.h"
#include "engine/Time.h"
#include "engine/Transform.h"

using namespace Orvel;
using namespace Orvel::AddressableAssets;

namespace {

// Uses a non-fatal check, so the text is returned and compared even when the status is wrong, and
// a test then reports both.
template <class T>
std::string FailureOf(const AsyncOperationHandle<T>& handle) {
    EXPECT_EQ(handle.Status(), AsyncOperationStatus::Failed);
    return handle.OperationExceptionText();
}

class AddressablesTest : public CatalogTest {};

TEST_F(AddressablesTest, LoadsEachAssetKindByAddress) {
    auto sprite = Addressables::LoadAssetAsync<Sprite>("Assets/UI/icon.png");
    // Same address as the sprite above: the type asked for decides which object comes back. The
    // catalog lists this address as Sprite only, yet its texture can be loaded too.
    auto texture = Addressables::LoadAssetAsync<Texture2D>("Assets/UI/icon.png");
    // The name in brackets picks one sprite out of the atlas at that address.
    auto atlasSprite =
        Addressables::LoadAssetAsync<Sprite>("Assets/UI/SpriteAtlas/common.spriteatlas[b]");
    auto text = Addressables::LoadAssetAsync<TextAsset>("Assets/Text/hello.txt");
    auto anyText = Addressables::LoadAssetAsync<Object>("Assets/Text/hello.txt");
    auto material = Addressables::LoadAssetAsync<Material>("Assets/Materials/red.mat");
    auto prefab = Addressables::LoadAssetAsync<GameObject>("Assets/Prefabs/Hero.prefab");
    EXPECT_FALSE(sprite.IsDone());  // never completes inside the call
    // Only the last load is pumped; the ones started before it are expected to be done by then as
    // well.
    Pump(prefab);

    ASSERT_EQ(sprite.Status(), AsyncOperationStatus::Succeeded) << sprite.OperationExceptionText();
    EXPECT_EQ(sprite.Result()->rect(), (Rect{0, 0, 4, 2}));
    ASSERT_NE(texture.Result(), nullptr);
    EXPECT_EQ(texture.Result()->width(), 4);
    ASSERT_NE(atlasSprite.Result(), nullptr) << atlasSprite.OperationExceptionText();
    EXPECT_EQ(atlasSprite.Result()->rect(), (Rect{4, 4, 4, 4}));
    EXPECT_EQ(atlasSprite.Result()->GetName(), "b");
    // A sprite of an atlas is packed: its UV rectangle is a part of the page.
    EXPECT_TRUE(atlasSprite.Result()->packed());
    // The rectangle holds the lower and then the upper corner as parts of the page: on an 8 by 8
    // page, 4/8 = 0.5 and (4 + 4)/8 = 1.
    EXPECT_EQ(atlasSprite.Result()->GetInnerUV(), (Vector4{0.5f, 0.5f, 1, 1}));
    EXPECT_FALSE(sprite.Result()->packed());
    ASSERT_NE(text.Result(), nullptr);
    EXPECT_EQ(text.Result()->text(), "hello bundle");
    ASSERT_NE(dynamic_cast<TextAsset*>(anyText.Result()), nullptr);  // the entry's own type
    ASSERT_NE(material.Result(), nullptr);
    EXPECT_EQ(material.Result()->shaderName(), "Unlit/Color");
    EXPECT_EQ(material.Result()->GetFloat("_Glow"), 0.5f);
    EXPECT_EQ(material.Result()->GetColor("_Color"), (Color{1, 0, 0, 1}));
    ASSERT_NE(prefab.Result(), nullptr);
    EXPECT_EQ(prefab.Result()->GetName(), "Hero");
    EXPECT_FALSE(prefab.Result()->activeInHierarchy());  // a template never wakes

    // Typed handles convert to an untyped one, so a single loop can give back the seven
    // references, one for each load.
    for (AsyncOperationHandle<> h :
         {AsyncOperationHandle<>(sprite), AsyncOperationHandle<>(texture),
          AsyncOperationHandle<>(atlasSprite), AsyncOperationHandle<>(text),
          AsyncOperationHandle<>(anyText), AsyncOperationHandle<>(material),
          AsyncOperationHandle<>(prefab)})
        Addressables::Release(h);
    ExpectAllReleased();
}

TEST_F(AddressablesTest, TwoLoadsShareOneOperationUntilTheLastRelease) {
    auto first = Addressables::LoadAssetAsync<Sprite>("Assets/UI/icon.png");
    auto second = Addressables::LoadAssetAsync<Sprite>("Assets/UI/icon.png");
    EXPECT_TRUE(first == second);
    // Each load call adds a reference to the shared operation: 2 here, 1 after the first release,
    // and 0 after the second, which ends it.
    EXPECT_EQ(first.ReferenceCount(), 2);
    Pump(first);
    // A Ref does not keep the sprite alive; it turns null once the object is destroyed, which is
    // what the test watches for.
    Ref<Sprite> sprite = first.Result();
    // The bundle is counted once for the shared operation, not once for each handle.
    EXPECT_EQ(Addressables::BundleReferenceCount("ui.bundle"), 1);

    Addressables::Release(first);
    // Both handles name the same operation, so this one stays usable after the other was released.
    EXPECT_TRUE(second.IsValid());
    EXPECT_EQ(second.ReferenceCount(), 1);
    EXPECT_EQ(Addressables::OpenBundleCount(), 1);

    Addressables::Release(second);
    EXPECT_FALSE(second.IsValid());
    EXPECT_EQ(second.Result(), nullptr);
    Frames(1);  // destruction happens at the end of the frame
    EXPECT_TRUE(sprite.IsNull());
    ExpectAllReleased();

    // A released handle is refused without touching the next load of the key.
    auto third = Addressables::LoadAssetAsync<Sprite>("Assets/UI/icon.png");
    // The old handle has the same key as the new load, so a lookup by key alone would take away
    // the reference of the third handle.
    Addressables::Release(second);
    EXPECT_TRUE(log.HasError("not valid"));
    EXPECT_EQ(third.ReferenceCount(), 1);
    Addressables::Release(third);
}

TEST_F(AddressablesTest, CompletedRunsOnCompletionAndAtOnceWhenAlreadyDone) {
    auto handle = Addressables::LoadAssetAsync<TextAsset>("Assets/Text/hello.txt");
    std::vector<std::string> seen;
    // Registered before the load is done, so it is kept and run on completion.
    handle.Completed(
        [&](AsyncOperationHandle<TextAsset> h) { seen.push_back("late:" + h.Result()->text()); });
    EXPECT_TRUE(seen.empty());
    Pump(handle);
    ASSERT_EQ(seen.size(), 1u);
    // The load is already done, so the callback runs inside this call; no frame passes before the
    // check below.
    handle.Completed(
        [&](AsyncOperationHandle<TextAsset> h) { seen.push_back("now:" + h.Result()->text()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"late:hello bundle", "now:hello bundle"}));
    Addressables::Release(handle);
}

Task<std::string> LoadTextTask() {
    auto handle = Addressables::LoadAssetAsync<TextAsset>("Assets/Text/extra.txt");
    // The await gives the asset itself, or null when the load failed, hence the test on the next
    // line.
    TextAsset* text = co_await handle;
    // The text is copied before the release, because the asset may be destroyed once its last
    // reference is gone.
    std::string value = text ? text->text() : "";
    Addressables::Release(handle);
    co_return value;
}

TEST_F(AddressablesTest, HandlesAreAwaitableFromTasks) {
    Task<std::string> task = LoadTextTask();
    // The limit turns a task that never resumes into a failed check instead of an endless loop.
    for (int i = 0; i < 30 && !task.IsCompleted(); ++i) Frames(1);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.GetResult(), "extra text");
    ExpectAllReleased();
}

TEST_F(AddressablesTest, WaitForCompletionLoadsWithoutFrames) {
    auto handle =
        Addressables::LoadAssetAsync<Sprite>("Assets/UI/SpriteAtlas/common.spriteatlas[a]");
    Sprite* sprite = handle.WaitForCompletion();
    ASSERT_NE(sprite, nullptr) << handle.OperationExceptionText();
    EXPECT_EQ(sprite->rect(), (Rect{0, 0, 4, 4}));
    // Still zero: the wait did all the loading itself and ran no frame.
    EXPECT_EQ(Time::frameCount(), 0);
    Addressables::Release(handle);
    Frames(2);  // the posts the asynchronous path had queued find nothing to do
    ExpectAllReleased();
}

// A way to break the catalog or a bundle, the key to load afterwards, and words the failure must
// contain.
struct FailureCase {
    const char* name;
    std::function<void(CatalogTest&)> damage;
    std::string key;
    std::string expected;  // part of the failure text
};

class AddressablesFailureTest : public CatalogTest,
                                public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AddressablesFailureTest, FailsTheLoadWithAClearError) {
    const FailureCase& c = GetParam();
    // Has to run before the first load, which is when the settings and the catalogue are read.
    c.damage(*this);
    // The synchronous and the frame-driven path must report the same failure. The second pass also
    // shows that the first left nothing behind that would change the outcome.
    for (bool sync : {false, true}) {
        auto handle = Addressables::LoadAssetAsync<Object>(c.key);
        if (sync)
            handle.WaitForCompletion();
        else
            Pump(handle);
        ASSERT_TRUE(handle.IsDone());
        EXPECT_NE(FailureOf(handle).find(c.expected), std::string::npos)
            << handle.OperationExceptionText();
        EXPECT_EQ(handle.Result(), nullptr);
        Addressables::Release(handle);
        ExpectAllReleased();
    }
}

// For the cases where the key alone is at fault and the files stay intact.
void Nothing(CatalogTest&) {}

// The cases go from unknown keys through damaged bundles and entries to a broken catalogue and
// settings. A broken catalogue or missing settings file shows up as the failure of the load that
// needed it, so callers have one place to look for errors.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressablesFailureTest,
    ::testing::Values(
        FailureCase{"UnknownKey", Nothing, "Assets/None.png",
                    "no asset answers the key 'Assets/None.png'"},
        FailureCase{"UnknownAtlasSprite", Nothing, "Assets/UI/SpriteAtlas/common.spriteatlas[zz]",
                    "the atlas has no sprite 'zz'"},
        FailureCase{"SceneAsAsset", Nothing, "Assets/Scenes/Battle.scene", "no asset answers"},
        FailureCase{"CorruptZip",
                    [](CatalogTest& t) {
                        t.Write("aa/extra.bundle", "not a zip at all");
                        // With the recorded sum set to zero, the failure expected is that of
                        // opening the archive, not a CRC mismatch.
                        t.bundles_["extra.bundle"]["crc"] = 0;
                        t.WriteCatalog();
                    },
                    "Assets/Text/extra.txt", "bundle 'extra.bundle' cannot be opened from"},
        FailureCase{"CrcMismatch",
                    [](CatalogTest& t) {
                        // The archive itself stays intact; only the recorded sum is wrong, and the
                        // message quotes the recorded one.
                        t.bundles_["extra.bundle"]["crc"] = 12345;
                        t.WriteCatalog();
                    },
                    "Assets/Text/extra.txt", "failed its CRC check (expected 12345"},
        FailureCase{"MissingBundleFile",
                    [](CatalogTest& t) { std::filesystem::remove(t.BundlePath("extra.bundle")); },
                    "Assets/Text/extra.txt", "cannot read"},
        FailureCase{"MissingEntry",
                    [](CatalogTest& t) {
                        // The fixture's last asset is the one at Assets/Text/extra.txt. The cases
                        // that change assets_.back() depend on that order, so an asset added after
                        // it would make them damage the wrong entry.
                        t.assets_.back().entry = "gone.txt";
                        t.WriteCatalog();
                    },
                    "Assets/Text/extra.txt", "'gone.txt' is not in the bundle"},
        FailureCase{"UndecodablePicture",
                    [](CatalogTest& t) {
                        // The entry keeps its .txt name; the type set in the catalogue decides
                        // that the bytes are decoded as a picture.
                        t.AddBundle("extra.bundle", {{"extra.txt", "not a png"}});
                        t.assets_.back().type = "Texture2D";
                        t.WriteCatalog();
                    },
                    "Assets/Text/extra.txt", "is not a valid PNG picture"},
        FailureCase{"MalformedTemplate",
                    [](CatalogTest& t) {
                        // Valid JSON with a number where the name should be text, so it passes the
                        // parser and fails when the template is read.
                        t.AddBundle("extra.bundle", {{"extra.txt", "{\"name\": 5}"}});
                        t.assets_.back().type = "GameObject";
                        t.WriteCatalog();
                    },
                    "Assets/Text/extra.txt",
                    "cannot load 'Assets/Text/extra.txt' from bundle 'extra.bundle'"},
        FailureCase{"WebBundle",
                    [](CatalogTest& t) {
                        t.bundles_["extra.bundle"]["internalId"] =
                            "https://cdn.example/extra.bundle";
                        t.WriteCatalog();
                    },
                    "Assets/Text/extra.txt", "web bundle loads are not supported by this engine"},
        FailureCase{"WebRequestForLocalBundles",
                    [](CatalogTest& t) {
                        // The internal id is still a local path here; the flag alone is enough for
                        // the load to be refused.
                        t.bundles_["extra.bundle"]["useWebRequest"] = true;
                        t.WriteCatalog();
                    },
                    "Assets/Text/extra.txt", "web bundle loads are not supported by this engine"},
        FailureCase{"CatalogueNotJson", [](CatalogTest& t) { t.Write("aa/catalog.json", "{oops"); },
                    "Assets/Text/extra.txt", "malformed content catalogue: not JSON"},
        FailureCase{"CatalogueUnknownBundle",
                    [](CatalogTest& t) {
                        // Bundle names are checked when the catalogue is read, so one bad entry
                        // fails the load with an error about the catalogue.
                        t.assets_.back().bundle = "nowhere.bundle";
                        t.WriteCatalog();
                    },
                    "Assets/Text/extra.txt", "names the unknown bundle 'nowhere.bundle'"},
        FailureCase{"CatalogueUnknownType",
                    [](CatalogTest& t) {
                        t.assets_.back().type = "AudioClip";
                        t.WriteCatalog();
                    },
                    "Assets/Text/extra.txt", "has the unknown type 'AudioClip'"},
        FailureCase{"CatalogueNegativeCrc",
                    [](CatalogTest& t) {
                        // The sum is an unsigned 32-bit number, so a negative one is refused as a
                        // wrong type instead of wrapping around to a large value.
                        t.bundles_["extra.bundle"]["crc"] = -1;
                        t.WriteCatalog();
                    },
                    "Assets/Text/extra.txt", "\"crc\" has the wrong type"},
        FailureCase{"SettingsMissing",
                    [](CatalogTest& t) { std::filesystem::remove(t.root() / "aa/settings.json"); },
                    "Assets/Text/extra.txt", "the catalog could not be initialised: cannot read"},
        FailureCase{"SettingsLeaveRuntimePath",
                    [](CatalogTest& t) {
                        // The two steps up would lead out of the folder that holds the runtime
                        // files, so the path is turned down.
                        t.Write("aa/settings.json", R"({"catalog": "../../etc/passwd"})");
                    },
                    "Assets/Text/extra.txt", "leaves the runtime path"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressablesTest, AFailedBundleIsTriedAgainByTheNextLoad) {
    // Keeps the intact bytes so that the file can be restored exactly; the catalogue still records
    // their sum.
    const std::string good = Read(BundlePath("extra.bundle"));
    Write("aa/extra.bundle", "broken");
    auto failed = Addressables::LoadAssetAsync<TextAsset>("Assets/Text/extra.txt");
    Pump(failed);
    ASSERT_EQ(failed.Status(), AsyncOperationStatus::Failed);

    Write("aa/extra.bundle", good);
    auto retried = Addressables::LoadAssetAsync<TextAsset>("Assets/Text/extra.txt");
    EXPECT_FALSE(retried == failed);  // a failed operation is not shared
    Pump(retried);
    ASSERT_NE(retried.Result(), nullptr) << retried.OperationExceptionText();
    // A failed operation also holds a reference until its handle is released.
    Addressables::Release(failed);
    Addressables::Release(retried);
    ExpectAllReleased();
}

// The keys to look up, the way their answers are combined, and the assets expected, by name.
struct ListCase {
    const char* name;
    std::vector<std::string> keys;
    MergeMode mode;
    std::vector<std::string> names;  // asset names in order; empty: the load fails
};

class AddressablesListTest : public CatalogTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(AddressablesListTest, LoadsWhatTheKeysAnswer) {
    const ListCase& c = GetParam();
    std::vector<std::string> called;
    // The callback gets each loaded object, while the handle's result holds the whole list.
    auto handle = Addressables::LoadAssetsAsync<Object>(
        c.keys, [&](Object* obj) { called.push_back(obj->GetName()); }, c.mode);
    Pump(handle);
    if (c.names.empty()) {
        EXPECT_NE(FailureOf(handle).find("no asset answers the keys"), std::string::npos);
        EXPECT_TRUE(called.empty());
        // The keys are resolved before any bundle is touched, so a list with no answer opens none.
        EXPECT_EQ(Addressables::OpenBundleCount(), 0);
    } else {
        ASSERT_EQ(handle.Status(), AsyncOperationStatus::Succeeded)
            << handle.OperationExceptionText();
        std::vector<std::string> names;
        for (Object* obj : handle.Result()) names.push_back(obj->GetName());
        EXPECT_EQ(names, c.names);
        // The callback must see the objects in the same order as the result list.
        EXPECT_EQ(called, c.names);
    }
    Addressables::Release(handle);
    ExpectAllReleased();
}

// The label "ui" answers icon and hello, and "extra" answers extra. Union of "ui" and hello's own
// address gives icon, hello, hello and keeps the first hello only; Intersection keeps just hello.
// UseFirst passes over "nothing", takes what "extra" answers and never gets to "ui".
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressablesListTest,
    ::testing::Values(
        ListCase{"UnionOfLabels", {"ui", "extra"}, MergeMode::Union, {"icon", "hello", "extra"}},
        ListCase{"UnionDropsDuplicates",
                 {"ui", "Assets/Text/hello.txt"},
                 MergeMode::Union,
                 {"icon", "hello"}},
        ListCase{
            "Intersection", {"ui", "Assets/Text/hello.txt"}, MergeMode::Intersection, {"hello"}},
        ListCase{
            "UseFirstSkipsUnknownKeys", {"nothing", "extra", "ui"}, MergeMode::UseFirst, {"extra"}},
        ListCase{"EmptyIntersection", {"ui", "extra"}, MergeMode::Intersection, {}},
        ListCase{"NoKeys", {}, MergeMode::Union, {}},
        ListCase{"UnknownLabel", {"nothing"}, MergeMode::Union, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressablesTest, AListLoadThatFailsReleasesItsBundlesWhenAsked) {
    // Only one of the two bundles is broken, so the load fails while ui.bundle has been opened for
    // it.
    Write("aa/extra.bundle", "broken");
    for (bool releaseNow : {true, false}) {
        auto handle = Addressables::LoadAssetsAsync<Object>({"ui", "extra"}, {}, MergeMode::Union,
                                                            releaseNow);
        Pump(handle);
        ASSERT_EQ(handle.Status(), AsyncOperationStatus::Failed);
        // With the flag set, the good bundle is let go as soon as the load fails, giving 0.
        // Without it the failed operation keeps its one reference until the handle is released.
        EXPECT_EQ(Addressables::BundleReferenceCount("ui.bundle"), releaseNow ? 0 : 1);
        Addressables::Release(handle);
        ExpectAllReleased();
    }
}

TEST_F(AddressablesTest, InstancesAreMadeUnderTheirParentAndReleasedByObject) {
    GameObject* parent = GameObject::Create("Root");
    auto tracked =
        Addressables::InstantiateAsync("Assets/Prefabs/Hero.prefab", parent->transform());
    // This instance opts out of tracking, so it can only be given back through its handle.
    auto untracked =
        Addressables::InstantiateAsync("Assets/Prefabs/Hero.prefab", nullptr, false, false);
    Pump(tracked);
    Pump(untracked);
    Ref<GameObject> instance = tracked.Result();
    ASSERT_FALSE(instance.IsNull()) << tracked.OperationExceptionText();
    EXPECT_EQ(instance->transform()->parent(), parent->transform());
    EXPECT_TRUE(instance->activeInHierarchy());
    // The template's child is copied along with it.
    EXPECT_EQ(instance->transform()->childCount(), 1);
    ASSERT_NE(untracked.Result(), nullptr);

    // An object that is not tracked is refused with false and left alone, whether the catalog made
    // it without tracking or never made it, like the parent below.
    EXPECT_FALSE(Addressables::ReleaseInstance(untracked.Result()));
    EXPECT_FALSE(Addressables::ReleaseInstance(parent));
    EXPECT_TRUE(Addressables::ReleaseInstance(instance.Get()));
    // Releasing by object also ends the operation, so the handle must not be released again.
    EXPECT_FALSE(tracked.IsValid());
    Frames(1);
    EXPECT_TRUE(instance.IsNull());
    EXPECT_EQ(Addressables::OpenBundleCount(),
              1);  // the untracked instance still holds the template

    Addressables::Release(untracked);
    ExpectAllReleased();
}

TEST_F(AddressablesTest, InstantiationFailsWhenTheParentDiesFirst) {
    GameObject* parent = GameObject::Create("Root");
    auto handle = Addressables::InstantiateAsync("Assets/Prefabs/Hero.prefab", parent->transform());
    // The parent goes while the load is still under way. The instance must not end up without a
    // parent, so the load fails instead.
    Object::Destroy(parent);
    Pump(handle);
    EXPECT_NE(FailureOf(handle).find("the parent was destroyed"), std::string::npos);
    Addressables::Release(handle);
    ExpectAllReleased();
}

TEST_F(AddressablesTest, ScenesLoadSingleOrAdditiveAndUnloadWithTheirHandle) {
    auto additive =
        Addressables::LoadSceneAsync("Assets/Scenes/Battle.scene", LoadSceneMode::Additive);
    Pump(additive);
    ASSERT_TRUE(additive.Result().IsValid()) << additive.OperationExceptionText();
    // An additive scene is loaded beside the active one and does not take its place.
    EXPECT_NE(additive.Result().GetScene(), &SceneManager::GetActiveScene());
    // The false keeps the unload's handle valid after it is done, so its status can be read; it
    // then has to be released by hand.
    auto byInstance = Addressables::UnloadSceneAsync(additive.Result(), false);
    Pump(byInstance);
    EXPECT_EQ(byInstance.Status(), AsyncOperationStatus::Succeeded);
    // The scene is gone, but the load's handle still counts as held and is released below.
    EXPECT_FALSE(additive.Result().IsValid());
    Addressables::Release(byInstance);
    Addressables::Release(additive);
    ExpectAllReleased();

    // Without a mode the scene is loaded alone and becomes the active one.
    auto single = Addressables::LoadSceneAsync("Assets/Scenes/Battle.scene");
    Pump(single);
    ASSERT_EQ(single.Status(), AsyncOperationStatus::Succeeded) << single.OperationExceptionText();
    // Taken now because the handle becomes invalid with the unload, and the scene is looked at
    // once more afterwards.
    Scene* scene = single.Result().GetScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene, &SceneManager::GetActiveScene());
    ASSERT_EQ(scene->rootCount(), 1);
    EXPECT_EQ(scene->GetRootGameObjects()[0]->GetName(), "Ground");
    EXPECT_EQ(Addressables::OpenBundleCount(), 2);  // the scene's bundle and the one it needs

    // Called with the load's handle and the default setting, the unload releases both that handle
    // and its own.
    auto unload = Addressables::UnloadSceneAsync(single);
    Pump(unload);
    EXPECT_FALSE(single.IsValid());
    EXPECT_FALSE(unload.IsValid());  // released with the load
    // The scene object can still be asked after the unload; it has merely lost its objects.
    EXPECT_EQ(scene->rootCount(), 0);
    ExpectAllReleased();
}

TEST_F(AddressablesTest, UnloadingAFailedSceneLoadReleasesItsHandle) {
    auto load = Addressables::LoadSceneAsync("Assets/Scenes/None.scene");
    Pump(load);
    EXPECT_NE(FailureOf(load).find("no scene answers the key"), std::string::npos);
    // There is no scene to unload, but the call still releases the handle, so callers need no
    // separate path for a failed load.
    auto unload = Addressables::UnloadSceneAsync(load);
    Pump(unload);
    EXPECT_FALSE(load.IsValid());
    ExpectAllReleased();

    // The handle was released just above. The returned operation has already failed, with no frame
    // in between, and still needs its own release.
    auto invalid = Addressables::UnloadSceneAsync(load);
    EXPECT_NE(FailureOf(invalid).find("needs a valid handle of a scene load"), std::string::npos);
    Addressables::Release(invalid);
}

TEST_F(AddressablesTest, ReleaseByAssetObject) {
    auto handle = Addressables::LoadAssetAsync<TextAsset>("Assets/Text/hello.txt");
    handle.WaitForCompletion();
    // Finds the operation by the object it produced and releases it, which makes the handle
    // invalid too.
    Addressables::Release(handle.Result());
    EXPECT_FALSE(handle.IsValid());
    ExpectAllReleased();
    // Made directly and not by a load, so no operation can be found; the release only logs an
    // error.
    TextAsset* stranger = TextAsset::Create(std::string("x"));
    Addressables::Release(stranger);
    EXPECT_TRUE(log.HasError("no catalog operation holds this object"));
}

TEST_F(AddressablesTest, ResourceTypesForKeyCoverAddressesLabelsAndAtlasSprites) {
    // No frame is run in this test: the query itself brings the catalog up, which the check of
    // IsInitialized near the end confirms.
    EXPECT_EQ(Addressables::ResourceTypesForKey("Assets/UI/icon.png"),
              std::vector<std::string>{"Sprite"});
    // A label covers several assets, so the answer lists the types of all of them: the icon is a
    // Sprite and hello a TextAsset.
    EXPECT_EQ(Addressables::ResourceTypesForKey("ui"),
              (std::vector<std::string>{"Sprite", "TextAsset"}));
    EXPECT_EQ(Addressables::ResourceTypesForKey("Assets/UI/SpriteAtlas/common.spriteatlas[a]"),
              std::vector<std::string>{"Sprite"});
    // An unknown key gives an empty list and no error.
    EXPECT_TRUE(Addressables::ResourceTypesForKey("Assets/Nothing").empty());
    EXPECT_TRUE(Addressables::IsInitialized());
    ExpectAllReleased();
}

TEST_F(AddressablesTest, InitializeAsyncYieldsTheLocator) {
    auto init = Addressables::InitializeAsync();
    // The call only starts the work; the catalog is ready after the frames below.
    EXPECT_FALSE(Addressables::IsInitialized());
    Pump(init);
    ASSERT_EQ(init.Status(), AsyncOperationStatus::Succeeded) << init.OperationExceptionText();
    std::vector<std::shared_ptr<ResourceLocation>> found;
    ASSERT_TRUE(init.Result()->Locate("Assets/Scenes/Battle.scene", "Scene", found));
    ASSERT_EQ(found.size(), 1u);
    // The scene's own bundle comes first, then the one it needs. The checks below rely on that
    // order.
    ASSERT_EQ(found[0]->Dependencies().size(), 2u);
    const ResourceLocation& bundle = *found[0]->Dependencies()[0];
    // The catalogue's file name has been joined to the runtime path by now, so the id can be
    // opened as it stands.
    EXPECT_EQ(bundle.InternalId(), Addressables::RuntimePath() + "/scenes.bundle");
    ASSERT_NE(bundle.Data(), nullptr);
    EXPECT_EQ(bundle.Data()->BundleName, "scenes.bundle");
    EXPECT_EQ(bundle.Data()->Crc, bundles_["scenes.bundle"]["crc"].get<uint32_t>());
    EXPECT_EQ(found[0]->Dependencies()[1]->PrimaryKey(), "ui.bundle");
    Addressables::Release(init);
    // Releasing the handle does not take the catalog down again.
    EXPECT_TRUE(Addressables::IsInitialized());
}

TEST_F(AddressablesTest, UnloadAllAssetBundlesKeepsLoadedObjectsUnlessAsked) {
    auto text = Addressables::LoadAssetAsync<TextAsset>("Assets/Text/hello.txt");
    text.WaitForCompletion();
    // Closes the bundle under a finished load; the text was already read from it and stays usable.
    AssetBundle::UnloadAllAssetBundles();
    EXPECT_EQ(Addressables::OpenBundleCount(), 0);
    ASSERT_NE(text.Result(), nullptr);

    auto sprite = Addressables::LoadAssetAsync<Sprite>("Assets/UI/icon.png");
    ASSERT_NE(sprite.WaitForCompletion(), nullptr);  // the bundle opens again
    // A load under way keeps the open bundle it still has to read from.
    auto pending = Addressables::LoadAssetsAsync<Object>({"ui", "extra"}, {}, MergeMode::Union);
    // A single frame leaves the list load unfinished, so the next unload meets it halfway.
    Frames(1);
    // One reference belongs to the sprite's load and one to the pending list. The text's was
    // dropped when the bundle was closed above.
    EXPECT_EQ(Addressables::BundleReferenceCount("ui.bundle"), 2);
    AssetBundle::UnloadAllAssetBundles();
    EXPECT_EQ(Addressables::BundleReferenceCount("ui.bundle"), 2);
    Pump(pending);
    // The three are icon and hello from "ui" and the one asset labelled "extra".
    EXPECT_EQ(pending.Result().size(), 3u) << pending.OperationExceptionText();

    // With true the loaded objects are destroyed as well, which takes effect at the end of the
    // frame.
    AssetBundle::UnloadAllAssetBundles(true);
    Frames(1);
    EXPECT_EQ(text.Result(), nullptr);
    // The operation outlives its object, so the handle must still be released even though its
    // result is null.
    EXPECT_TRUE(text.IsValid());
    for (AsyncOperationHandle<> h : {AsyncOperationHandle<>(text), AsyncOperationHandle<>(sprite),
                                     AsyncOperationHandle<>(pending)})
        Addressables::Release(h);
    ExpectAllReleased();
}

TEST_F(AddressablesTest, UninitializeLogsAndReleasesWhatIsStillTrackedAndStartsAFreshCatalog) {
    auto text = Addressables::LoadAssetAsync<TextAsset>("Assets/Text/hello.txt");
    auto instance = Addressables::InstantiateAsync("Assets/Prefabs/Hero.prefab");
    auto released = Addressables::LoadAssetAsync<Sprite>("Assets/UI/icon.png");
    Pump(instance);
    Pump(text);
    // Released before the teardown, so the sprite must be missing from the errors checked below.
    Addressables::Release(released);
    Ref<GameObject> hero = instance.Result();
    // Installed only to show that the teardown removes it.
    Addressables::SetInternalIdTransformFunc(
        [](const ResourceLocation& l) { return l.InternalId(); });

    AddressableUninitialize::Uninitialize();
    // One error for each operation still held, in the order they were started, with the object's
    // name and type. Comparing the whole list also proves that nothing else was logged.
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"hello (TextAsset) 需要释放",
                                                      "Hero (GameObject) 需要释放"}));
    EXPECT_FALSE(text.IsValid());
    EXPECT_FALSE(instance.IsValid());
    Frames(1);
    EXPECT_TRUE(hero.IsNull());
    EXPECT_FALSE(Addressables::IsInitialized());
    EXPECT_EQ(Addressables::AddressConvertor(), nullptr);
    EXPECT_FALSE(Addressables::InternalIdTransformFunc());
    ExpectAllReleased();

    // The next load brings the catalog up again by itself.
    auto again = Addressables::LoadAssetAsync<TextAsset>("Assets/Text/hello.txt");
    ASSERT_NE(again.WaitForCompletion(), nullptr);
    Addressables::Release(again);
}

}  // namespace

TEST_F(AddressablesTest, RenderPipelineSettingsLoadWithTheirScaleAndRefuseABadOne) {
    // The four files cover a valid scale, a missing one, one of the wrong type and one outside the
    // allowed range.
    AddBundle("pipe.bundle", {{"high.pipeline.json", R"({"renderScale": 0.75})"},
                              {"plain.pipeline.json", "{}"},
                              {"bad.pipeline.json", R"({"renderScale": "big"})"},
                              {"zero.pipeline.json", R"({"renderScale": 0})"}});
    // The entries only count once WriteCatalog has put them into the catalogue, and that must
    // happen before the first load reads it.
    for (const char* name : {"high", "plain", "bad", "zero"})
        assets_.push_back({std::string("Assets/Settings/") + name + ".pipeline.json",
                           "RenderPipelineAsset", "pipe.bundle",
                           std::string(name) + ".pipeline.json", {}, {}});
    WriteCatalog();

    auto high = Addressables::LoadAssetAsync<RenderPipelineAsset>("Assets/Settings/high.pipeline.json");
    auto plain = Addressables::LoadAssetAsync<RenderPipelineAsset>("Assets/Settings/plain.pipeline.json");
    auto bad = Addressables::LoadAssetAsync<RenderPipelineAsset>("Assets/Settings/bad.pipeline.json");
    auto zero = Addressables::LoadAssetAsync<RenderPipelineAsset>("Assets/Settings/zero.pipeline.json");
    Pump(zero);
    ASSERT_NE(high.Result(), nullptr) << high.OperationExceptionText();
    EXPECT_EQ(high.Result()->renderScale(), 0.75f);
    ASSERT_NE(plain.Result(), nullptr);
    // A file without the field is accepted and gets the scale 1.
    EXPECT_EQ(plain.Result()->renderScale(), 1.0f);
    // Both failures must name the field, so whoever wrote the file can find the mistake. Pointers
    // avoid making further copies of the handles.
    for (const auto* h : {&bad, &zero}) {
        EXPECT_EQ(h->Result(), nullptr);
        EXPECT_NE(FailureOf(*h).find("renderScale"), std::string::npos);
    }
    for (AsyncOperationHandle<> h : {AsyncOperationHandle<>(high), AsyncOperationHandle<>(plain),
                                     AsyncOperationHandle<>(bad), AsyncOperationHandle<>(zero)})
        Addressables::Release(h);
    ExpectAllReleased();
}

// The settings hold what they name: releasing the load leaves the pipeline
// alive until the last setting lets go of it.
TEST_F(AddressablesTest, TheSettingsKeepALoadedPipelineAfterItsHandleIsReleased) {
    AddBundle("pipe.bundle", {{"high.pipeline.json", R"({"renderScale": 0.75})"},
                              {"low.pipeline.json", R"({"renderScale": 0.5})"}});
    for (const char* name : {"high", "low"})
        assets_.push_back({std::string("Assets/Settings/") + name + ".pipeline.json",
                           "RenderPipelineAsset",
                           "pipe.bundle",
                           std::string(name) + ".pipeline.json",
                           {},
                           {}});
    WriteCatalog();
    auto highLoad =
        Addressables::LoadAssetAsync<RenderPipelineAsset>("Assets/Settings/high.pipeline.json");
    auto lowLoad =
        Addressables::LoadAssetAsync<RenderPipelineAsset>("Assets/Settings/low.pipeline.json");
    Pump(highLoad);
    Pump(lowLoad);
    // These only watch the assets; if they held them, the checks for destroyed pipelines below
    // could not pass.
    const Ref<RenderPipelineAsset> high = highLoad.Result();
    const Ref<RenderPipelineAsset> low = lowLoad.Result();
    ASSERT_FALSE(high.IsNull());
    // Both settings name the first pipeline and neither names the second, so the same release of
    // their loads must have different outcomes.
    GraphicsSettings::SetRenderPipelineAsset(high.Get());
    QualitySettings::SetRenderPipeline(high.Get());
    Addressables::Release(highLoad);
    Addressables::Release(lowLoad);
    Frames(1);
    // The settings hold the pipeline itself, not its load, so no bundle stays open on their
    // account.
    ExpectAllReleased();
    EXPECT_TRUE(low.IsNull());  // nothing named it
    ASSERT_EQ(GraphicsSettings::renderPipelineAsset(), high.Get());
    EXPECT_EQ(QualitySettings::renderPipeline(), high.Get());
    EXPECT_EQ(high->renderScale(), 0.75f);

    // The catalog torn down and built again: its leftovers go, the settings' pipeline stays.
    AddressableUninitialize::Uninitialize();
    Frames(1);
    EXPECT_FALSE(high.IsNull());

    // Still named by the quality level; gone once that lets go too.
    RenderPipelineAsset* other = RenderPipelineAsset::Create("other");
    // Takes away one of the two settings that name the first pipeline.
    GraphicsSettings::SetRenderPipelineAsset(other);
    Frames(1);
    EXPECT_EQ(QualitySettings::renderPipeline(), high.Get());
    // The last setting lets go, and with no load holding the asset either, it is destroyed.
    QualitySettings::SetRenderPipeline(other);
    Frames(1);
    EXPECT_TRUE(high.IsNull());
    // A pipeline no load made stays the engine's when the settings let go.
    const Ref<RenderPipelineAsset> kept = other;
    QualitySettings::Reset();
    Frames(1);
    EXPECT_FALSE(kept.IsNull());
}

TEST(QualitySettingsTest, EachLevelHasItsOwnPipelineAndResetBringsBackTheDefaults) {
    // This test has no fixture and the settings are shared by the whole process, so it resets the
    // engine itself, here and at the end.
    Engine::Reset();
    EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Low", "Medium", "High"}));
    // Starts at the highest level: index 2 is "High" in the list above.
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    RenderPipelineAsset* high = RenderPipelineAsset::Create("high");
    QualitySettings::SetRenderPipeline(high);
    GraphicsSettings::SetRenderPipelineAsset(high);
    // The pipeline was set while level 2 was active, so level 0 has none and gives null; going
    // back to level 2 finds it again.
    QualitySettings::SetQualityLevel(0);
    EXPECT_EQ(QualitySettings::renderPipeline(), nullptr);
    QualitySettings::SetQualityLevel(2);
    EXPECT_EQ(QualitySettings::renderPipeline(), high);
    // With three names the valid levels are 0 to 2. Both neighbours of that range throw; they are
    // not clamped.
    EXPECT_THROW(QualitySettings::SetQualityLevel(3), std::out_of_range);
    EXPECT_THROW(QualitySettings::SetQualityLevel(-1), std::out_of_range);
    // A destroyed asset is no longer anyone's pipeline.
    Object::DestroyImmediate(high);
    // Both settings give null and not a dangling pointer, at once, because DestroyImmediate does
    // not wait for the end of the frame.
    EXPECT_EQ(QualitySettings::renderPipeline(), nullptr);
    EXPECT_EQ(GraphicsSettings::renderPipelineAsset(), nullptr);
    QualitySettings::SetNames({"Only"});
    // Level 2 no longer exists with a single name, so the current level drops to 0, the only one
    // left.
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    // Leaves the three default levels in place for whichever test runs next.
    Engine::Reset();
    EXPECT_EQ(QualitySettings::names().size(), 3u);
}
