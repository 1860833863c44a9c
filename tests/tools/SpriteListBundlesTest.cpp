/*
 * Builds sprite lists into bundles and checks what survives the trip. Each test writes a PNG and a
 * JSON list beside it under src, then runs BuildBundles into out. The first test points
 * Application at that output before it loads single sprites by the address "list[name]". The
 * second expects the build itself to throw, so nothing is configured or loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AddressablesBuilder.h"
#include "engine/EngineFixture.h"
#include "engine/ImageConversion.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/addressables/Addressables.h"
#include "files/ScratchDir.h"

using namespace Orvel;
using namespace Orvel::AddressableAssets;

namespace {

class SpriteListBundlesTest : public EngineTest {
protected:
    std::string Png(int w, int h) {
        Texture2D* texture = Texture2D::Create(w, h);
        auto bytes = ImageConversion::EncodeToPNG(*texture);
        Object::DestroyImmediate(texture);
        return {bytes.begin(), bytes.end()};
    }
    Sprite* Load(const std::string& address) {
        auto handle = Addressables::LoadAssetAsync<Sprite>(address);
        // Loading finishes over engine frames, so the handle is polled for at most 30 of them. A
        // load that never ends then fails the check below instead of hanging.
        for (int i = 0; i < 30 && !handle.IsDone(); ++i) Frames(1);
        // This check doesn't stop the test, so callers still assert on the returned pointer before
        // using it.
        EXPECT_NE(handle.Result(), nullptr) << handle.OperationExceptionText();
        return handle.Result();
    }
    ScratchDir dir{"sprite-list-bundles"};
};

TEST_F(SpriteListBundlesTest, PolygonsTravelThroughTheBundleAndListsWithoutThemStayQuads) {
    dir.Write("src/ui/Assets/UI/icons.spriteatlas", Png(16, 16));
    dir.Write("src/ui/Assets/UI/icons.spriteatlas.json", R"({"sprites": [
        {"name": "box", "x": 0, "y": 0, "width": 8, "height": 8},
        {"name": "arrow", "x": 8, "y": 8, "width": 8, "height": 8,
         "vertices": [[0, 0], [8, 4], [0, 8]], "triangles": [0, 2, 1]}]})");
    Tools::BuildBundles(dir / "src", dir / "out");
    Application::Configure({dir / "out", dir / "data"});

    Sprite* arrow = Load("Assets/UI/icons.spriteatlas[arrow]");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->triangles(), (std::vector<uint16_t>{0, 2, 1}));
    // Points are relative to the sprite's own corner and divided by the sheet size: (8, 4) in a
    // sprite at (8, 8) is (16, 12) of 16, so (1, 0.75).
    EXPECT_EQ(arrow->uv(), (std::vector<Vector2>{{0.5f, 0.5f}, {1, 0.75f}, {0.5f, 1}}));

    Sprite* box = Load("Assets/UI/icons.spriteatlas[box]");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->vertices().size(), 4u);
    EXPECT_EQ(box->triangles(), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(SpriteListBundlesTest, ABrokenPolygonFailsTheBuildNamingTheList) {
    dir.Write("src/ui/Assets/UI/icons.spriteatlas", Png(16, 16));
    dir.Write("src/ui/Assets/UI/icons.spriteatlas.json", R"({"sprites": [
        {"name": "arrow", "x": 8, "y": 8, "width": 8, "height": 8,
         "vertices": [[0, 0], [8, 4], [0, 8]], "triangles": [0, 2, 3]}]})");
    try {
        Tools::BuildBundles(dir / "src", dir / "out");
        FAIL() << "built";
    } catch (const std::exception& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("icons.spriteatlas.json"), std::string::npos) << what;
        EXPECT_NE(what.find("the triangle index 3 names no point"), std::string::npos) << what;
    }
    // A refused list must leave no output directory behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

}  // namespace
