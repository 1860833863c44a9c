/*
 * Builds a complete asset package on disk for each test and removes it afterwards. Bundles are
 * zipped first and their CRC and size recorded in memory; the asset list then refers to them by
 * name, and both are written out together as the catalogue. Later changes to those records reach
 * the disk only through another WriteCatalog call. For the load itself there are helpers that run
 * frames until an operation finishes and that check nothing is still held.
 */
#pragma once
// A small package for the asset-bundle catalog: settings, content catalogue
// and zip bundles under {package}/aa in a temporary folder, which is the
// application's package folder for the test. Tests may rewrite any of it
// before the first load.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/CatalogJson.h"
#include "engine/EngineFixture.h"
#include "engine/ImageConversion.h"
#include "engine/Texture2D.h"
#include "engine/ZipArchive.h"
#include "engine/addressables/Addressables.h"
#include "engine/addressables/Crc32.h"

// The members from WriteDefaultPackage on are public, so that free functions given a reference to
// the fixture can change files and records.
class CatalogTest : public EngineTest {
protected:
    using Entries = std::map<std::string, std::string>;  // entry name -> bytes

    using Asset = CatalogJson::Asset;

    void SetUp() override {
        EngineTest::SetUp();
        // Shared by the tests of one process, while the process id separates processes running at
        // the same time, so no two of them use the same folder.
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                ("catalog-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root_ / "aa");
        std::filesystem::create_directories(root_ / "data");
        Orvel::Application::Configure({root_.string(), (root_ / "data").string()});
        WriteDefaultPackage();
    }

    void TearDown() override {
        // Comes first, while the engine and the bundle files still exist.
        Orvel::AddressableAssets::AddressableUninitialize::Uninitialize();
        EngineTest::TearDown();
        // With an error code remove_all reports a failed deletion here instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

public:
    // ui.bundle: a template, a sprite, an atlas of sprites "a" and "b", a
    // text, a material; scenes.bundle: a scene needing ui.bundle;
    // extra.bundle: one text. Labels "ui", "heroes", "extra".
    void WriteDefaultPackage() {
        Orvel::Texture2D* icon = Orvel::Texture2D::Create(4, 2, "icon");
        Orvel::Texture2D* atlas = Orvel::Texture2D::Create(8, 8, "common");
        AddBundle("ui.bundle",
                  {{"hero.prefab.json", R"({"name": "Hero", "children": [{"name": "Arm"}]})"},
                   {"icon.png", Png(*icon)},
                   {"common.spriteatlas", Png(*atlas)},
                   {"common.spriteatlas.json",
                    R"({"sprites": [{"name": "a", "x": 0, "y": 0, "width": 4, "height": 4},
                                    {"name": "b", "x": 4, "y": 4, "width": 4, "height": 4}]})"},
                   {"hello.txt", "hello bundle"},
                   {"red.mat.json", R"({"shader": "Unlit/Color", "floats": {"_Glow": 0.5},
                                        "colors": {"_Color": [1, 0, 0, 1]}})"}});
        AddBundle("scenes.bundle",
                  {{"battle.scene.json", R"({"name": "Battle", "roots": [{"name": "Ground"}]})"}});
        AddBundle("extra.bundle", {{"extra.txt", "extra text"}});
        // The textures served only as a source of PNG bytes, which are in the zip by now.
        // Destroying them keeps them from being live objects during the test.
        Orvel::Object::DestroyImmediate(icon);
        Orvel::Object::DestroyImmediate(atlas);
        // Each row gives the address, type, bundle, entry inside the zip, labels and the other
        // bundles it needs. The assignment replaces the whole list, whereas AddBundle replaces
        // just the record of the same name.
        assets_ = {
            {"Assets/Prefabs/Hero.prefab",
             "GameObject",
             "ui.bundle",
             "hero.prefab.json",
             {"heroes"},
             {}},
            {"Assets/UI/icon.png", "Sprite", "ui.bundle", "icon.png", {"ui"}, {}},
            {"Assets/UI/SpriteAtlas/common.spriteatlas",
             "SpriteAtlas",
             "ui.bundle",
             "common.spriteatlas",
             {},
             {}},
            {"Assets/Text/hello.txt", "TextAsset", "ui.bundle", "hello.txt", {"ui"}, {}},
            {"Assets/Materials/red.mat", "Material", "ui.bundle", "red.mat.json", {}, {}},
            {"Assets/Scenes/Battle.scene",
             "Scene",
             "scenes.bundle",
             "battle.scene.json",
             {},
             {"ui.bundle"}},
            {"Assets/Text/extra.txt", "TextAsset", "extra.bundle", "extra.txt", {"extra"}, {}},
        };
        WriteCatalog();
    }

    static std::string Png(const Orvel::Texture2D& texture) {
        auto bytes = Orvel::ImageConversion::EncodeToPNG(texture);
        return {bytes.begin(), bytes.end()};
    }

    // Writes aa/<name> as a zip and lists it with its CRC.
    void AddBundle(const std::string& name, const Entries& entries) {
        const std::string path = (root_ / "aa" / name).string();
        {
            // The inner scope finishes the zip before its CRC and size are taken below; a file
            // still being written would give the wrong values.
            auto zip = Orvel::ZipWriter::Create(path);
            for (const auto& [entry, bytes] : entries) zip.Add(entry, std::string_view(bytes));
            zip.Close();
        }
        // The CRC covers the zip file as a whole, not its entries. {RuntimePath} goes into the
        // catalogue literally. The record is in memory until WriteCatalog runs.
        bundles_[name] = {{"name", name},
                          {"internalId", "{RuntimePath}/" + name},
                          {"crc", Orvel::AddressableAssets::Crc32(AsBytes(Read(path)))},
                          {"size", std::filesystem::file_size(path)}};
    }

    void WriteCatalog() {
        Write("aa/catalog.json", CatalogJson::Catalog(bundles_, assets_));
        Write("aa/settings.json", CatalogJson::kSettings);
    }

    // Creates missing parent folders, replaces existing content and returns the full path. The
    // stream is a temporary, so the file is closed before the return. Overwriting a bundle this
    // way leaves its recorded CRC and size as they were.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        const auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path.string();
    }
    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A view, not a copy: the string must outlive it. A temporary is fine within a single
    // expression, as in AddBundle.
    static std::span<const uint8_t> AsBytes(const std::string& s) {
        return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
    }

    std::string BundlePath(const std::string& name) const { return (root_ / "aa" / name).string(); }
    const std::filesystem::path& root() const { return root_; }

    // Runs frames until the operation is done (at most `limit` frames).
    template <class T>
    static void Pump(const Orvel::AddressableAssets::AsyncOperationHandle<T>& handle,
                     int limit = 30) {
        // Reaching the limit is not reported, so callers must check IsDone themselves. An invalid
        // handle ends the loop at once.
        for (int i = 0; i < limit && handle.IsValid() && !handle.IsDone(); ++i) Frames(1);
    }

    // Nothing of the catalog left alive: every operation released, every bundle closed.
    static void ExpectAllReleased() {
        // Handles the test still holds count as well, so release them before calling this.
        EXPECT_EQ(Orvel::AddressableAssets::Addressables::LiveOperationCount(), 0);
        EXPECT_EQ(Orvel::AddressableAssets::Addressables::OpenBundleCount(), 0);
    }

    std::map<std::string, nlohmann::json> bundles_;
    std::vector<Asset> assets_;

private:
    std::filesystem::path root_;
};
