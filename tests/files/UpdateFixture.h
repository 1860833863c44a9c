#pragma once
// A package whose version file says 1.2.3, a persistent-data folder for the
// step record and the update log, and the engine's log lines as they come;
// helpers that build patches (zip archives, BSDIFF40 patches, unpacked trees
// with their catalog) and a small disk that fills up.
#include <sys/mount.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "engine/Application.h"
#include "engine/ZipArchive.h"
#include "files/FileSystemFixture.h"
#include "files/MD5Utils.h"
#include "files/update/GameUpdateMgr.h"
#include "files/update/HotfixCatalog.h"
#include "files/update/UpdateStepRocord.h"

// Public: table-driven cases prepare their files through it.
class UpdateFixture : public ::testing::Test {
public:
    void SetUp() override {
        files.Write(
            files.package(), "resVersion/resversion.json",
            R"({"VersionH":"1","VersionM":"2","VersionL":"3","Version":"1.2.3","CommitHash":"c0ffee"})");
        listener = Orvel::Application::AddLogMessageReceivedThreaded(
            [this](const std::string& message, const std::string&, Orvel::LogType) {
                std::lock_guard lock(mutex);
                lines.push_back(message);
            });
    }
    void TearDown() override {
        Orvel::Application::RemoveLogMessageReceivedThreaded(listener);
        Singleton<GameUpdateMgr>::DestroyInstance();
    }

    bool Logged(const std::string& line) {
        std::lock_guard lock(mutex);
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    // The logged lines that start with prefix, in order.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) {
        std::lock_guard lock(mutex);
        std::vector<std::string> found;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) found.push_back(l);
        return found;
    }
    void ForgetLines() {
        std::lock_guard lock(mutex);
        lines.clear();
    }
    std::string record() const { return files.data() + "/gameUpdateStepLog.json"; }
    // Every name in the folder, to see that nothing was left beside a file.
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every file below folder, relative, sorted.
    static std::vector<std::string> Tree(const std::string& folder) {
        std::vector<std::string> names;
        if (!std::filesystem::exists(folder)) return names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                names.push_back(std::filesystem::relative(entry.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::shared_ptr<GameUpdateMgr> manager() { return GameUpdateMgr::Instance(); }

    // ---- patches -----------------------------------------------------------

    std::string updating() const { return files.data() + "/Updating"; }
    // The unpacked data tree and its catalog, as the start-up expects them.
    std::string tree() const { return updating() + "/updating/StreamingAssets"; }
    std::string catalogPath() const { return updating() + "/updating/hotfix_catalog.json"; }

    static std::string Md5(const std::string& text) { return Framework::MD5Utils::GetMD5(text); }

    static std::shared_ptr<HotfixFileDesc> Entry(std::optional<std::string> file,
                                                 std::optional<std::string> op,
                                                 std::optional<std::string> md5 = std::nullopt,
                                                 std::optional<std::string> srcMd5 = std::nullopt) {
        auto entry = std::make_shared<HotfixFileDesc>();
        entry->file = std::move(file);
        entry->op = std::move(op);
        entry->md5 = std::move(md5);
        entry->src_md5 = std::move(srcMd5);
        return entry;
    }
    static std::shared_ptr<HotfixCatalog> Catalog(
        std::vector<std::shared_ptr<HotfixFileDesc>> entries) {
        auto catalog = std::make_shared<HotfixCatalog>();
        catalog->from = "1.2.3";
        catalog->from_hash = "from-hash";
        catalog->to = "1.2.4";
        catalog->to_hash = "to-hash";
        catalog->files = std::move(entries);
        return catalog;
    }

    // A BSDIFF40 patch from old to new, made by the bsdiff tool.
    std::string Diff(const std::string& oldText, const std::string& newText) const {
        const std::string oldPath = scratch.Write("diff/old", oldText);
        const std::string newPath = scratch.Write("diff/new", newText);
        const std::string patchPath = scratch / "diff/patch";
        const std::string command =
            "bsdiff '" + oldPath + "' '" + newPath + "' '" + patchPath + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "bsdiff failed";
        return ScratchDir::Read(patchPath);
    }
    static bool HaveBsdiff() { return std::system("command -v bsdiff >/dev/null 2>&1") == 0; }

    // A zip of the entries (name, content) in that order.
    static void Zip(const std::string& path,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Orvel::ZipWriter zip = Orvel::ZipWriter::Create(path);
        for (const auto& [name, content] : entries) {
            if (!name.empty() && name.back() == '/')
                zip.AddDirectory(name);
            else
                zip.Add(name, std::string_view(content));
        }
        zip.Close();
    }

    ScratchDir scratch{"update-steps"};
    FileSystemFixture files;
    int32_t listener = 0;
    std::mutex mutex;
    std::vector<std::string> lines;
};

// A small file system of its own that the test fills up; needs the right to
// mount, so it is skipped where that is missing.
class FullDisk {
public:
    explicit FullDisk(const std::string& folder, const char* size = "size=64k") : folder_(folder) {
        std::filesystem::create_directories(folder);
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, size) == 0;
    }
    ~FullDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool mounted() const { return mounted_; }
    void Fill() const {
        std::ofstream filler(folder_ + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) {
        }
    }

private:
    std::string folder_;
    bool mounted_ = false;
};
