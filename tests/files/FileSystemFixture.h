#pragma once
// The five places that hold data files, for one test: a package, an
// applied-patch folder, an override folder, asset-pack folders and a folder of
// web copies, all under a scratch folder of their own. While it lives, the
// engine, AppPath, the package reader, the override switch, the store's packs
// and the web-copy root point at them; afterwards everything is put back and
// the file system's instance is gone.
//
//     FileSystemFixture files;
//     files.Write(files.package(), "Config/items.bytes", "...");
//     files.WriteCatalogue(files.package(), {{.name = "Config/items.bytes"}});
//     auto fs = Singleton<Framework::FileSystem>::Instance();
//     ASSERT_TRUE(fs->Initialize());
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/AppPath.h"
#include "core/Singleton.h"
#include "engine/Application.h"
#include "files/FileDatabase.h"
#include "files/FileSystem.h"
#include "files/FileUtils.h"
#include "files/ScratchDir.h"
#include "files/assets/WebAssetMgr.h"
#include "files/dev/RemoteDebugUtils.h"
#include "native/NativeLibrary.h"
#include "platform/PlayAssetDeliveryUtils.h"

// One entry of a catalogue written by the fixture.
struct CatalogueRow {
    std::string name{};
    FileDatabase::PathType pathType = FileDatabase::PathType::BaseContent;
    FileDatabase::FileModifyType change = FileDatabase::FileModifyType::None;
    std::string md5 = "0123456789ABCDEF0123456789ABCDEF";
    int32_t size = 0;
    std::string pack{};  // BasePathAssetPack
    std::string web{};   // BasePathWeb
};

class FileSystemFixture {
public:
    FileSystemFixture() {
        Orvel::Application::Configure(
            {.packagePath = dir_.Folder("package"), .persistentDataPath = dir_.Folder("data")});
        AppPath::RefillForTests();
        RemoteDebugUtils::ResetForTests();
        Platform::PlayAssetDeliveryUtils::ResetForTests();
        Singleton<Framework::FileSystem>::DestroyInstance();
        // Opens the package to the native reader and the platform's queries.
        Framework::FileUtils::Initialize();
        WebAssetMgr::Instance()->SetLocalRoot(web());
    }
    ~FileSystemFixture() {
        Singleton<Framework::FileSystem>::DestroyInstance();
        WebAssetMgr::Instance()->SetLocalRoot("");
        Platform::PlayAssetDeliveryUtils::ResetForTests();
        Orvel::Application::Configure({});
        AppPath::RefillForTests();
        RemoteDebugUtils::ResetForTests();
        Native::SetPackageRoot("");
    }
    FileSystemFixture(const FileSystemFixture&) = delete;
    FileSystemFixture& operator=(const FileSystemFixture&) = delete;

    std::string package() const { return dir_ / "package"; }
    std::string data() const { return dir_ / "data"; }
    std::string patch() const { return data() + "/Hotfix/StreamingAssets"; }
    std::string overrides() const { return data() + "/RemoteDebug/StreamingAssets"; }
    std::string web() const { return dir_ / "web"; }
    // A pack's folder; the pack is on the device once Install(pack) ran.
    std::string pack(const std::string& name) const { return dir_ / ("packs/" + name); }

    // Writes folder + "/" + name, making its folders; answers the path.
    static std::string Write(const std::string& folder, const std::string& name,
                             const std::string& content) {
        const std::filesystem::path file = std::filesystem::path(folder) / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }

    // folder + "/files.dbx", written with the catalogue's own writer.
    static void WriteCatalogue(const std::string& folder, const std::vector<CatalogueRow>& rows,
                               bool isPatch = false,
                               const std::vector<std::string>& packNames = {}) {
        FileDatabase catalogue;
        catalogue.IsPatch = isPatch;
        catalogue.AssetPackNames = packNames;
        for (const CatalogueRow& row : rows) {
            auto entry = catalogue.AddPersistentDataFile(row.name, row.change, row.md5, row.size);
            entry->PathType = row.pathType;
            entry->BasePathAssetPack = row.pack;
            entry->BasePathWeb = row.web;
        }
        std::filesystem::create_directories(folder);
        catalogue.SaveToFile(folder + "/files.dbx");
    }

    // The store has delivered the pack: it is on the device in pack(name).
    void Install(const std::string& name) const {
        std::filesystem::create_directories(pack(name));
        Platform::PlayAssetDeliveryUtils::InstallPack(name, pack(name));
    }

private:
    ScratchDir dir_{"file-system"};
};
