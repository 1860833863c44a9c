#pragma once
// Bundles for the asset catalog in a FileSystemFixture's package: zip files
// under "aa", the catalog's settings and content catalogue beside them, and
// the file catalogue's rows that list the bundles.
//
//     FileSystemFixture files;
//     AssetPackage assets(files);
//     assets.WriteDefault();                  // the bundles below, all in the package
//     files.WriteCatalogue(files.package(), assets.Rows());
//
// Default content:
//   "ui.bundle":     "Assets/Arts/UI/SpriteAtlas/Common.spriteatlas" (sprites
//                    "btn_ok", "btn_no"), "Assets/Arts/Maps/InnerCity/PackSeparately/
//                    SpriteAtlas/mod_build.spriteatlas" (sprite "house"),
//                    "Assets/Text/hello.txt" ("hello", label "common"),
//                    "Assets/Prefabs/Hero.prefab" (labels "common", "heroes")
//   "scenes.bundle": "Assets/Scenes/Battle.orvel", needing "ui.bundle"
//   "pack.bundle":   "Assets/Text/pack.txt" ("from the pack")
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/CatalogJson.h"
#include "engine/ImageConversion.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"
#include "engine/ZipArchive.h"
#include "engine/addressables/Crc32.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "engine/EngineFixture.h"
#include "engine/addressables/Addressables.h"
#include "files/FileSystem.h"
#include "files/FileSystemFixture.h"
#include "files/assets/AddressableMgr.h"
#include "files/ScratchDir.h"

class AssetPackage {
public:
    using Entries = std::map<std::string, std::string>;  // entry name -> bytes
    using Asset = CatalogJson::Asset;

    explicit AssetPackage(const FileSystemFixture& files) : files_(&files) {}

    // folder + "/aa/" + name as a zip of the entries; answers its CRC.
    static uint32_t WriteBundle(const std::string& folder, const std::string& name,
                                const Entries& entries) {
        const std::string path = folder + "/aa/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        {
            auto zip = Orvel::ZipWriter::Create(path);
            for (const auto& [entry, bytes] : entries) zip.Add(entry, std::string_view(bytes));
            zip.Close();
        }
        const std::string bytes = ScratchDir::Read(path);
        return Orvel::AddressableAssets::Crc32(
            {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    }

    // A bundle of the package, listed in the content catalogue with its CRC.
    void AddBundle(const std::string& name, const Entries& entries) {
        List(name, WriteBundle(files_->package(), name, entries));
    }
    // Lists a bundle whose file lies elsewhere (a pack, the web); crc 0 is
    // not checked.
    void List(const std::string& name, uint32_t crc) {
        bundles[name] = {{"name", name}, {"internalId", "{RuntimePath}/" + name}, {"crc", crc}};
    }

    // folder + "/aa/settings.json" and "/aa/catalog.json".
    void WriteCatalog(const std::string& folder) const {
        FileSystemFixture::Write(folder, "aa/catalog.json", CatalogJson::Catalog(bundles, assets));
        FileSystemFixture::Write(folder, "aa/settings.json", CatalogJson::kSettings);
    }
    void WriteCatalog() const { WriteCatalog(files_->package()); }

    static Entries UiEntries() {
        return {{"common.spriteatlas", Png(8, 8)},
                {"common.spriteatlas.json",
                 R"({"sprites": [{"name": "btn_ok", "x": 0, "y": 0, "width": 4, "height": 4},
                                 {"name": "btn_no", "x": 4, "y": 4, "width": 4, "height": 4}]})"},
                {"mod_build.spriteatlas", Png(4, 4)},
                {"mod_build.spriteatlas.json",
                 R"({"sprites": [{"name": "house", "x": 0, "y": 0, "width": 4, "height": 4}]})"},
                {"hello.txt", "hello"},
                {"hero.prefab.json", R"({"name": "Hero", "children": [{"name": "Arm"}]})"}};
    }

    void WriteDefault() {
        AddBundle("ui.bundle", UiEntries());
        AddBundle("scenes.bundle",
                  {{"battle.scene.json", R"({"name": "Battle", "roots": [{"name": "Ground"}]})"}});
        AddBundle("pack.bundle", {{"pack.txt", "from the pack"}});
        assets = {
            {"Assets/Arts/UI/SpriteAtlas/Common.spriteatlas", "SpriteAtlas", "ui.bundle",
             "common.spriteatlas"},
            {"Assets/Arts/Maps/InnerCity/PackSeparately/SpriteAtlas/mod_build.spriteatlas",
             "SpriteAtlas", "ui.bundle", "mod_build.spriteatlas"},
            {"Assets/Text/hello.txt", "TextAsset", "ui.bundle", "hello.txt", {"common"}},
            {"Assets/Prefabs/Hero.prefab",
             "GameObject",
             "ui.bundle",
             "hero.prefab.json",
             {"common", "heroes"}},
            {"Assets/Scenes/Battle.orvel",
             "Scene",
             "scenes.bundle",
             "battle.scene.json",
             {},
             {"ui.bundle"}},
            {"Assets/Text/pack.txt", "TextAsset", "pack.bundle", "pack.txt"},
        };
        WriteCatalog();
    }

    // The file catalogue's rows of the bundles, all in the package.
    std::vector<CatalogueRow> Rows() const {
        std::vector<CatalogueRow> rows;
        for (const auto& [name, _] : bundles) rows.push_back({.name = "aa/" + name});
        return rows;
    }

    static std::string Png(int32_t width, int32_t height) {
        Orvel::Texture2D* texture = Orvel::Texture2D::Create(width, height, "png");
        const auto bytes = Orvel::ImageConversion::EncodeToPNG(*texture);
        Orvel::Object::DestroyImmediate(texture);
        return {bytes.begin(), bytes.end()};
    }

    std::map<std::string, nlohmann::json> bundles;
    std::vector<Asset> assets;

private:
    const FileSystemFixture* files_;
};

// A test with the default package installed and the catalog started through
// AddressableMgr; at its end every load must have been given back.
class AssetCatalogTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SingletonPool::PurgeAllInstances();
        // The catalog outlives the engine's reset.
        AddressableMgr::Instance()->UnInit();
        assets_.WriteDefault();
        FileSystemFixture::WriteCatalogue(files_.package(), assets_.Rows());
        ASSERT_TRUE(Singleton<Framework::FileSystem>::Instance()->Initialize());
        const auto init = AddressableMgr::Instance()->InitializeAsync();
        for (int i = 0; i < 20 && !init.IsCompleted(); ++i) Frames(1);
        init.GetResult();
    }
    void TearDown() override {
        EXPECT_EQ(Orvel::AddressableAssets::Addressables::LiveOperationCount(), 0);
        EXPECT_EQ(Orvel::AddressableAssets::Addressables::OpenBundleCount(), 0);
        AddressableMgr::Instance()->UnInit();
        SingletonPool::PurgeAllInstances();
        EngineTest::TearDown();
    }

    FileSystemFixture files_;
    AssetPackage assets_{files_};
};
