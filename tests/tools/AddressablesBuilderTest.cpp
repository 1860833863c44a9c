/*
 * Writes small source trees into a scratch folder, has the builder turn them into bundles, and
 * loads the result back through the runtime catalog. Each folder below src becomes one bundle, and
 * an asset's address is its path inside that folder. labels.json and dependencies.json, at the top
 * of src, refer to those addresses and folders. The runtime has to be pointed at the output before
 * the first load, and each handle released before the bundles count as closed. A second,
 * parameterized test feeds in broken trees and expects an error and no output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AddressablesBuilder.h"
#include "engine/EngineFixture.h"
#include "engine/ImageConversion.h"
#include "engine/RenderPipelineAsset.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture2D.h"
#include "engine/addressables/Addressables.h"
#include "files/ScratchDir.h"

using namespace Orvel;
using namespace Orvel::AddressableAssets;

namespace {

class AddressablesBuilderTest : public EngineTest {
protected:
    void TearDown() override {
        // Addressables goes down while the engine is still up, and the next test starts without
        // this one's catalog.
        AddressableUninitialize::Uninitialize();
        EngineTest::TearDown();
    }
    std::string Png(int w, int h) {
        Texture2D* texture = Texture2D::Create(w, h);
        auto bytes = ImageConversion::EncodeToPNG(*texture);
        Object::DestroyImmediate(texture);
        // Built from a range because PNG data contains zero bytes, at which a C string would end.
        return {bytes.begin(), bytes.end()};
    }
    // Gives up quietly after 30 frames, so callers must check the result themselves before using
    // it.
    template <class T>
    static void Pump(const AsyncOperationHandle<T>& h) {
        for (int i = 0; i < 30 && !h.IsDone(); ++i) Frames(1);
    }

    ScratchDir dir{"bundles-test"};
};

TEST_F(AddressablesBuilderTest, BuildsAPackageTheCatalogLoads) {
    dir.Write("src/ui/Assets/UI/icon.png", Png(2, 2));
    dir.Write("src/ui/Assets/UI/common.spriteatlas", Png(8, 8));
    // The atlas image needs this list beside it; `dot` is the name the load below puts in
    // brackets.
    dir.Write("src/ui/Assets/UI/common.spriteatlas.json",
              R"({"sprites": [{"name": "dot", "x": 1, "y": 1, "width": 2, "height": 2}]})");
    dir.Write("src/ui/Assets/Text/a.txt", "text a");
    dir.Write("src/world/Assets/Scenes/Map.scene.json", R"({"name": "Map", "roots": []})");
    dir.Write("src/world/Assets/Scenes/Launch.orvel", R"({"name": "Launch", "roots": []})");
    dir.Write("src/world/Assets/Settings/High.pipeline.json", R"({"renderScale": 0.5})");
    dir.Write("src/labels.json", R"({"Assets/Text/a.txt": ["ui"], "Assets/UI/icon.png": ["ui"]})");
    dir.Write("src/dependencies.json", R"({"world": ["ui"]})");

    const Tools::BundlesReport report = Tools::BuildBundles(dir / "src", dir / "out");
    // The bundles are ui and world. The six assets are icon, atlas, text, two scenes and pipeline;
    // the sprite list and the two files at the top are not counted.
    EXPECT_EQ(report.bundles, 2u);
    EXPECT_EQ(report.assets, 6u);

    Application::Configure({dir / "out", dir / "data"});
    // These loads start before InitializeAsync is called, so they must wait for the catalog
    // themselves. `init` needs no pumping of its own: its result is read after they are done.
    auto sprite = Addressables::LoadAssetAsync<Sprite>("Assets/UI/common.spriteatlas[dot]");
    auto labelled = Addressables::LoadAssetsAsync<Object>({"ui"}, {}, MergeMode::Union);
    auto init = Addressables::InitializeAsync();
    Pump(sprite);
    Pump(labelled);
    ASSERT_NE(sprite.Result(), nullptr) << sprite.OperationExceptionText();
    EXPECT_EQ(sprite.Result()->rect(), (Rect{1, 1, 2, 2}));
    ASSERT_EQ(labelled.Result().size(), 2u) << labelled.OperationExceptionText();
    // The order is part of the check: the text comes before the icon.
    EXPECT_EQ(dynamic_cast<TextAsset*>(labelled.Result()[0])->text(), "text a");

    auto pipeline = Addressables::LoadAssetAsync<RenderPipelineAsset>("Assets/Settings/High.pipeline.json");
    Pump(pipeline);
    ASSERT_NE(pipeline.Result(), nullptr) << pipeline.OperationExceptionText();
    EXPECT_EQ(pipeline.Result()->renderScale(), 0.5f);
    Addressables::Release(pipeline);

    std::vector<std::shared_ptr<ResourceLocation>> scene;
    ASSERT_TRUE(init.Result()->Locate("Assets/Scenes/Launch.orvel", "Scene", scene));
    // Both scene extensions must be found under the type "Scene". The list is then cleared so that
    // scene[0] is the Map scene.
    scene.clear();
    ASSERT_TRUE(init.Result()->Locate("Assets/Scenes/Map.scene.json", "Scene", scene));
    // Two bundles: the one at index 0 must carry a checksum, and ui.bundle follows because
    // dependencies.json makes world depend on ui.
    ASSERT_EQ(scene[0]->Dependencies().size(), 2u);
    EXPECT_EQ(scene[0]->Dependencies()[1]->PrimaryKey(), "ui.bundle");
    EXPECT_NE(scene[0]->Dependencies()[0]->Data()->Crc, 0u);
    for (AsyncOperationHandle<> h :
         {AsyncOperationHandle<>(sprite), AsyncOperationHandle<>(labelled),
          AsyncOperationHandle<>(init)})
        Addressables::Release(h);
    // Zero only if every handle was given back, the pipeline's further up included.
    EXPECT_EQ(Addressables::OpenBundleCount(), 0);
}

// `files` holds paths below src with their contents, and `error` is a part of the expected
// message. `name` becomes part of the test's name, so it must be unique and use only letters,
// digits or underscores.
struct BadSource {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string error;
};

class AddressablesBuilderErrorTest : public ::testing::TestWithParam<BadSource> {};

TEST_P(AddressablesBuilderErrorTest, RefusesWithAClearMessageAndWritesNothing) {
    ScratchDir dir{"bundles-test"};
    std::filesystem::create_directories(dir.path() / "src");
    for (const auto& [name, text] : GetParam().files) dir.Write("src/" + name, text);
    try {
        Tools::BuildBundles(dir / "src", dir / "out");
        // FAIL() records the failure and returns, so the handler below sees only the builder's own
        // errors.
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().error), std::string::npos) << e.what();
    }
    // Not even an empty folder may appear, so the source has to be checked before anything is
    // written.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

// Each tree breaks one rule. In AddressTwice, ui/a.txt and world/a.txt clash because the bundle
// folder is not part of the address: both are 'a.txt'.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressablesBuilderErrorTest,
    ::testing::Values(BadSource{"UnknownType", {{"ui/a.wav", "x"}}, "is of no known asset type"},
                      BadSource{
                          "AtlasWithoutList", {{"ui/a.spriteatlas", "x"}}, "has no sprite list"},
                      BadSource{"LabelOfNothing",
                                {{"ui/a.txt", "x"}, {"labels.json", R"({"b.txt": ["l"]})"}},
                                "labels.json names the unknown address 'b.txt'"},
                      BadSource{"LabelsNotNames",
                                {{"ui/a.txt", "x"}, {"labels.json", R"({"a.txt": [1]})"}},
                                "is not a list of names"},
                      BadSource{"DependencyOnNothing",
                                {{"ui/a.txt", "x"}, {"dependencies.json", R"({"ui": ["gone"]})"}},
                                "unknown bundle folder 'gone'"},
                      BadSource{"AddressTwice",
                                {{"ui/a.txt", "x"}, {"world/a.txt", "y"}},
                                "the address 'a.txt' is in two bundles"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
