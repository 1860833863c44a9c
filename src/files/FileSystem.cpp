/*
 * Resolves logical file names through two catalogues that Initialize fills: the working one and
 * the package's own. Three routes share them. ReadAllBytes, IsFileExists and GetPathType look for
 * persistent copies and the package's file; GetFullLocalFilePath and ReadAllBytesEx let Locate
 * pick one place from the entry's kind and change; the installed-copy pair starts from the patch
 * folder and the package catalogue. After UnInit the first route falls back to asking folders, the
 * second finds no entries, and the third works as before.
 */
#include "files/FileSystem.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/AppPath.h"
#include "core/Log.h"
#include "files/FileUtils.h"
#include "files/assets/AssetPackMgr.h"
#include "files/assets/WebAssetMgr.h"
#include "files/dev/RemoteDebugUtils.h"
#include "native/PackageReader.h"

namespace Framework {

namespace {

namespace fs = std::filesystem;
using Log = Common::Log;
using PathType = FileDatabase::PathType;
using ModifyType = FileDatabase::FileModifyType;
using FileDescription = FileDatabase::FileDescription;

// The same file name is looked for in the package, the patch folder and the override folder.
constexpr const char* kCatalogueName = "files.dbx";
constexpr std::string_view kNotFound = ": not found in file database";
constexpr std::string_view kDeleted = ": file was been deleted in file database";
constexpr std::string_view kNoCopy = ": no file found in streamassets or persistentpath";

// The local-path reads' failures: no readable entry or copy, or the place
// the entry names does not hold the file.
constexpr int32_t kNoFile = -1;
constexpr int32_t kNotInPlace = -2;

// Being noreturn, it may end a function that returns a value. With a reason the text reads "failed
// to read file a.bin: not found in file database"; without one it stops after the name.
[[noreturn]] void ThrowReadError(const std::string& fileName, std::string_view reason = {}) {
    throw std::runtime_error("failed to read file " + fileName + std::string(reason));
}

// Names reach us from scripts and from downloaded catalogues; joined to a
// folder, one must never reach outside it.
const std::string& CheckedName(const std::string& fileName) {
    if (!Native::PackageReader::IsAcceptableName(fileName))
        throw std::invalid_argument("invalid file name \"" + fileName + "\": it leaves its folder");
    // Returns its argument by reference so the check can sit inside the join itself; the result
    // lives no longer than the name passed in.
    return fileName;
}

std::string PatchFolder() {
    return AppPath::persistentDataPath() + "/Hotfix/StreamingAssets";
}

std::string OverrideFolder() {
    return AppPath::persistentDataPath() + "/RemoteDebug/StreamingAssets";
}

// The applied-patch copy as the local-path family names it: the folder's full
// path joined with the name.
std::string FullPatchPath(const std::string& fileName) {
    const fs::path folder = fs::absolute(AppPath::updatePersistentDataPath()).lexically_normal();
    // The check has to come before the join: fs::path's operator/ discards the left side when the
    // right side is absolute, so "/data" joined with "/other/x" would give "/other/x".
    return (folder / CheckedName(fileName)).string();
}

std::string PackagePath(const std::string& fileName) {
    return (fs::path(AppPath::streamingAssetsPath()) / CheckedName(fileName)).string();
}

// The persistent copy of an entry of this kind, when it may be read. The
// override folder is anyone's who can write the data folder, so its copies
// count only while the host allows overrides.
std::optional<std::string> PersistentCopy(PathType pathType, const std::string& fileName) {
    // Built before the override test, so a bad name or a kind without a persistent folder throws
    // even when overrides are off.
    std::string path = FileSystem::GetPathInPersistent(pathType, fileName);
    if (pathType == PathType::RemoteDebug && !RemoteDebugUtils::IsOverrideAllowed())
        return std::nullopt;
    return path;
}

bool HasPersistentCopy(PathType pathType, const std::string& fileName) {
    const auto path = PersistentCopy(pathType, fileName);
    return path && FileUtils::IsFileExists(*path);
}

bool InPackage(const std::string& fileName) {
    return FileUtils::IsStreamingAssetsFileExists(fileName);
}

// A pack that is not on the device has no folder; its files have no path
// (rather than one at the root of the file system).
std::optional<std::string> PackPath(const std::string& pack, const std::string& fileName) {
    std::string folder = AssetPackMgr::Instance()->GetAssetPackPath(pack);
    if (folder.empty()) return std::nullopt;
    return folder + "/" + CheckedName(fileName);
}

std::optional<std::string> ExistingPackPath(const std::string& pack, const std::string& fileName) {
    // Empty both for a pack that is absent and for a file missing from a present pack. Locate uses
    // PackPath instead because it still reports the path of a missing file.
    auto path = PackPath(pack, fileName);
    if (!path || !FileUtils::IsFileExists(*path)) return std::nullopt;
    return path;
}

struct WebCopy {
    std::string path;
    bool downloaded;
};

WebCopy LocateWebCopy(const FileDescription& entry) {
    WebCopy copy;
    // The path comes back through the last argument. Callers pass it on even when the copy is not
    // downloaded, so a reported web path does not prove that the file is there.
    copy.downloaded =
        WebAssetMgr::Instance()->IsWebAssetDownloaded(entry.BasePathWeb, entry.Name, copy.path);
    return copy;
}

bool IsPatched(ModifyType change) {
    return change == ModifyType::Add || change == ModifyType::Modify;
}

std::shared_ptr<FileDatabase> Load(const std::string& path) {
    auto catalogue = std::make_shared<FileDatabase>();
    // A failed load becomes nullptr, so callers never hold a catalogue whose LoadFromFile returned
    // false.
    if (!catalogue->LoadFromFile(path)) return nullptr;
    return catalogue;
}

// The override catalogue merged over the main one, or nullptr when there is
// none to merge. One that cannot be loaded or merged is left out: the game
// then runs on its regular files rather than on no catalogue at all.
std::shared_ptr<FileDatabase> MergeOverride(const FileDatabase& main) {
    const std::string path = OverrideFolder() + "/" + kCatalogueName;
    if (!RemoteDebugUtils::IsOverrideAllowed() || !FileUtils::IsFileExists(path)) return nullptr;
    const auto overrides = Load(path);
    if (!overrides) {
        Log::Error("failed to load remoteDebug file database " + path);
        return nullptr;
    }
    // A null result from Merge needs no handling here: Initialize treats it like a missing
    // override and works from the main catalogue.
    return FileDatabase::Merge(&main, overrides.get());
}

std::string PackageCatalogue() {
    return AppPath::streamingAssetsPath() + "/" + kCatalogueName;
}

// fromPackage tells Initialize whether the package catalogue still needs a load of its own. It is
// set even when the catalogue is nullptr, so test the pointer first.
struct MainCatalogue {
    std::shared_ptr<FileDatabase> catalogue;  // nullptr when none could be loaded
    bool fromPackage;
};

// The applied patch's catalogue when the patch folder has one, else the
// package's.
MainCatalogue LoadMainCatalogue() {
    const std::string patchCatalogue = PatchFolder() + "/" + kCatalogueName;
    if (!FileUtils::IsFileExists(patchCatalogue))
        return {Load(InPackage(kCatalogueName) ? PackageCatalogue() : std::string()), true};
    if (auto main = Load(patchCatalogue)) return {std::move(main), false};

    // A broken patch catalogue must not keep the game from ever booting
    // again; the package's catalogue still describes a playable game.
    Log::Warning("ignoring the applied patch's file database " + patchCatalogue +
                 ": loading the streaming assets file database instead");
    return {Load(PackageCatalogue()), true};
}

}  // namespace

// How the local-path family serves an entry: the path it reports and how a
// read goes.
struct FileSystem::LocalFile {
    // How to read is kept apart from the path: Package reads by logical name, File reads by path,
    // and Unavailable may still come with a path worth reporting, such as that of a web copy not
    // yet downloaded.
    enum class Read { Unavailable, Package, File };
    std::string path;
    Read read = Read::Unavailable;
};

bool FileSystem::Initialize() {
    auto [main, fromPackage] = LoadMainCatalogue();
    if (!main) {
        Log::Error("failed to load streaming assets file database");
        return false;
    }

    auto merged = MergeOverride(*main);
    // main is copied, not moved, because it may also become the package catalogue below. Without
    // an override both members then point at one object; with one, the working catalogue is the
    // merged object and main stays as the package's.
    m_FileDatabase = merged ? std::move(merged) : main;
    // A main catalogue read from the package is the package catalogue: the
    // same object, not a second load of the same file.
    if (fromPackage) {
        m_BuiltInFileDatabase = std::move(main);
        return true;
    }

    // With a patch catalogue in use, the package's is loaded separately: LocateInstalledCopy,
    // PackageCopyMatches and GetAssetPackNames all ask it what was shipped.
    auto package = Load(PackageCatalogue());
    if (!package) {
        Log::Error("failed to load streaming assets file database");
        return false;
    }
    m_BuiltInFileDatabase = std::move(package);
    return true;
}

void FileSystem::UnInit() {
    m_FileDatabase.reset();
}

FileSystem::Entry FileSystem::FindWorking(const std::string& fileName) const {
    // nullptr stands for a missing entry and for a missing catalogue alike; callers that treat the
    // two differently test m_FileDatabase first.
    return m_FileDatabase ? m_FileDatabase->FileDescriptions().Find(fileName) : nullptr;
}

int32_t FileSystem::ReadAllBytes(const std::string& fileName, std::span<uint8_t> buffer,
                                 int32_t offset, int32_t count) const {
    if (!m_FileDatabase) return ReadWithoutCatalogue(fileName, buffer, offset, count);
    const Entry entry = FindWorking(fileName);
    if (!entry) ThrowReadError(fileName, kNotFound);
    // Tested before any folder is looked at, so a copy left on disk is not served once its entry
    // is deleted.
    if (entry->ModifyType == ModifyType::Delete) ThrowReadError(fileName, kDeleted);

    // Throws "no such type" for pack, web and mixed entries, so for those the package is not tried
    // either.
    const auto copy = PersistentCopy(entry->PathType, fileName);
    if (copy && FileUtils::IsFileExists(*copy))
        return FileUtils::ReadAllBytes(*copy, buffer, offset, count);
    if (InPackage(fileName))
        return FileUtils::ReadStreamingAssetAllBytes(fileName, buffer, offset, count);
    ThrowReadError(fileName, kNoCopy);
}

int32_t FileSystem::ReadWithoutCatalogue(const std::string& fileName, std::span<uint8_t> buffer,
                                         int32_t offset, int32_t count) const {
    // The order is the precedence: a file present in all three places is read from the override
    // folder if overrides are allowed, else from the patch folder, and from the package last.
    for (const PathType place : {PathType::RemoteDebug, PathType::BaseContent}) {
        const auto copy = PersistentCopy(place, fileName);
        if (copy && FileUtils::IsFileExists(*copy))
            return FileUtils::ReadAllBytes(*copy, buffer, offset, count);
    }
    if (InPackage(fileName))
        return FileUtils::ReadStreamingAssetAllBytes(fileName, buffer, offset, count);
    ThrowReadError(fileName, kNoCopy);
}

bool FileSystem::IsFileExists(const std::string& fileName) const {
    if (!m_FileDatabase) return InPackage(fileName);
    const Entry entry = FindWorking(fileName);
    if (!entry || entry->ModifyType == ModifyType::Delete) return false;
    // The package is asked first, and a hit there settles the answer for any kind. On a miss, a
    // kind without a persistent folder raises "no such type" through GetPathInPersistent.
    return InPackage(fileName) || HasPersistentCopy(entry->PathType, fileName);
}

FileSystem::PathType FileSystem::GetPathType(const std::string& fileName) const {
    if (!m_FileDatabase) return PathTypeWithoutCatalogue(fileName);
    const Entry entry = FindWorking(fileName);
    if (!entry) ThrowReadError(fileName, kNotFound);
    if (entry->ModifyType == ModifyType::Delete) ThrowReadError(fileName, kDeleted);
    return entry->PathType;
}

FileSystem::PathType FileSystem::PathTypeWithoutCatalogue(const std::string& fileName) const {
    // Tries the places in the same order as ReadWithoutCatalogue, so the kind matches the copy
    // that would be read. Patch and package copies both count as BaseContent.
    if (HasPersistentCopy(PathType::RemoteDebug, fileName)) return PathType::RemoteDebug;
    if (HasPersistentCopy(PathType::BaseContent, fileName) || InPackage(fileName))
        return PathType::BaseContent;
    ThrowReadError(fileName);
}

std::string FileSystem::GetPathInPersistent(PathType pathType, const std::string& fileName) {
    // Composes the path and nothing more: neither the file's existence nor the override permission
    // is looked at. PersistentCopy adds the permission test.
    switch (pathType) {
        case PathType::RemoteDebug:
            return OverrideFolder() + "/" + CheckedName(fileName);
        case PathType::BaseContent:
            return PatchFolder() + "/" + CheckedName(fileName);
        default:
            throw std::invalid_argument("no such type");
    }
}

bool FileSystem::IsFileInPatchPersistentData(const std::string& fileName) const {
    const Entry entry = FindWorking(fileName);
    if (!entry || entry->ModifyType == ModifyType::Delete) return false;
    // For a RemoteDebug entry this looks in the override folder, not the patch folder.
    return HasPersistentCopy(entry->PathType, fileName);
}

FileSystem::Entry FileSystem::GetFileDescription(const std::string& fileName) const {
    return FindWorking(fileName);
}

FileSystem::Entry FileSystem::GetBuiltInFileDescription(const std::string& fileName) const {
    return m_BuiltInFileDatabase ? m_BuiltInFileDatabase->FileDescriptions().Find(fileName)
                                 : nullptr;
}

FileSystem::Entry FileSystem::GetBuiltInFileDescription(const Entry& entry) const {
    // With one shared object the working entry already is the package's, so the lookup is skipped.
    // The null test matters because two empty pointers compare equal, and the entry would then
    // pass for a package entry with no catalogue loaded.
    if (m_FileDatabase && m_FileDatabase == m_BuiltInFileDatabase) return entry;
    return entry ? GetBuiltInFileDescription(entry->Name) : nullptr;
}

bool FileSystem::IsFileExistsEx(const std::string& fileName) const {
    const Entry entry = FindWorking(fileName);
    // Answers from the catalogue alone; unlike IsFileExists it does not look for the file itself.
    return entry && entry->ModifyType != ModifyType::Delete;
}

int32_t FileSystem::getFileSize(const std::string& fileName) const {
    const Entry entry = FindWorking(fileName);
    // 0 can also be the recorded size of an empty file, so it does not prove that the entry is
    // missing.
    return entry ? entry->Size : 0;
}

// The package's copy stands in for a web copy only while it is the same file.
bool FileSystem::PackageCopyMatches(const FileDescription& entry) const {
    // Compares the two catalogues' records; no file is opened or hashed. When both catalogues are
    // the same object, the entry is compared with itself and matches.
    const Entry builtIn = GetBuiltInFileDescription(entry.Name);
    return builtIn && builtIn->MD5 == entry.MD5 && builtIn->Size == entry.Size;
}

FileSystem::LocalFile FileSystem::LocateMix(const FileDescription& entry) const {
    WebCopy web = LocateWebCopy(entry);
    if (web.downloaded) return {std::move(web.path), LocalFile::Read::File};
    // The pack's file is as old as the package, so it may serve only while the records agree. If a
    // patch changed the entry's MD5, the pack is passed over even when downloaded, and the web
    // path is returned as Unavailable, which ReadAllBytesEx turns into -2. Testing the records
    // first also spares the pack query when they differ.
    if (PackageCopyMatches(entry) &&
        AssetPackMgr::Instance()->IsAssetPackDownloaded(entry.BasePathAssetPack))
        if (auto pack = ExistingPackPath(entry.BasePathAssetPack, entry.Name))
            return {std::move(*pack), LocalFile::Read::File};
    return {std::move(web.path), LocalFile::Read::Unavailable};
}

FileSystem::LocalFile FileSystem::Locate(const FileDescription& entry) const {
    // For BaseContent and AssetPack the change selects the source: None means the shipped copy,
    // Add or Modify the patch folder, and Delete gives an empty path. Web and Mix ignore the
    // change. RemoteDebug and NotExsit have no place here and take the default. Patch and package
    // results are not checked for existence.
    switch (entry.PathType) {
        case PathType::BaseContent:
            if (entry.ModifyType == ModifyType::None)
                return {PackagePath(entry.Name), LocalFile::Read::Package};
            if (IsPatched(entry.ModifyType))
                return {FullPatchPath(entry.Name), LocalFile::Read::File};
            return {};
        case PathType::AssetPack: {
            if (IsPatched(entry.ModifyType))
                return {FullPatchPath(entry.Name), LocalFile::Read::File};
            if (entry.ModifyType != ModifyType::None) return {};
            auto pack = PackPath(entry.BasePathAssetPack, entry.Name);
            if (!pack) return {};
            // Must be worked out before the return: braced initialisers run left to right, so a
            // test placed inside the braces would see the path after it was moved from.
            const bool exists = FileUtils::IsFileExists(*pack);
            return {std::move(*pack),
                    exists ? LocalFile::Read::File : LocalFile::Read::Unavailable};
        }
        case PathType::Web: {
            WebCopy web = LocateWebCopy(entry);
            return {std::move(web.path),
                    web.downloaded ? LocalFile::Read::File : LocalFile::Read::Unavailable};
        }
        case PathType::Mix:
            return LocateMix(entry);
        default:
            return {};
    }
}

std::string FileSystem::GetFullLocalFilePath(const std::string& fileName) const {
    const Entry entry = FindWorking(fileName);
    // Deleted entries of every kind get "" here, while ReadAllBytesEx still serves deleted web and
    // mixed ones.
    if (!entry || entry->ModifyType == ModifyType::Delete) return {};
    return Locate(*entry).path;
}

int32_t FileSystem::ReadAllBytesEx(const std::string& fileName, std::span<uint8_t> buffer,
                                   int32_t offset, int32_t length) const {
    const Entry entry = FindWorking(fileName);
    if (!entry) return kNoFile;
    // A deleted web or mixed entry still reads as its kind says; the change
    // is not consulted for those.
    if (entry->ModifyType == ModifyType::Delete &&
        (entry->PathType == PathType::BaseContent || entry->PathType == PathType::AssetPack))
        return kNoFile;
    const LocalFile file = Locate(*entry);
    switch (file.read) {
        case LocalFile::Read::Package:
            // Reads by logical name; the path that Locate composed for a package file serves
            // GetFullLocalFilePath.
            return FileUtils::ReadStreamingAssetAllBytes(fileName, buffer, offset, length);
        case LocalFile::Read::File:
            return FileUtils::ReadAllBytes(file.path, buffer, offset, length);
        default:
            // Reached, for example, by a web entry that is not downloaded, a pack that is absent,
            // or a RemoteDebug entry, which Locate does not serve.
            return kNotInPlace;
    }
}

int32_t FileSystem::ReadAllBytesFromLocalPathType(const std::string& fileName,
                                                  std::span<uint8_t> buffer, int32_t offset,
                                                  int32_t length) const {
    return ReadInstalledCopy(LocateInstalledCopy(fileName), buffer, offset, length);
}

FileSystem::InstalledCopy FileSystem::LocateInstalledCopy(const std::string& fileName) const {
    using Place = InstalledCopy::Place;
    // A patched copy wins whatever the package catalogue says. This call also rejects a name that
    // leaves its folder, so the steps below work with a checked name.
    std::string patched = FullPatchPath(fileName);
    if (FileUtils::IsFileExists(patched)) return {Place::File, std::move(patched)};

    const Entry entry = GetBuiltInFileDescription(fileName);
    if (entry && entry->PathType == PathType::AssetPack) {
        // A file listed in a pack is taken from that pack or not at all; there is no fallback to
        // the package.
        if (!AssetPackMgr::Instance()->IsAssetPackDownloaded(entry->BasePathAssetPack)) return {};
        auto pack = ExistingPackPath(entry->BasePathAssetPack, fileName);
        return pack ? InstalledCopy{Place::File, std::move(*pack)} : InstalledCopy{};
    }
    // Web, mixed and other listed kinds have no installed copy. A name the catalogue does not list
    // at all goes on to the package test, so a file shipped without an entry is still found.
    if (entry && entry->PathType != PathType::BaseContent) return {};
    if (!InPackage(fileName)) return {};
    return {Place::Package, fileName};
}

int32_t FileSystem::ReadInstalledCopy(const InstalledCopy& copy, std::span<uint8_t> buffer,
                                      int32_t offset, int32_t length) {
    // Everything needed is in the copy, and no catalogue is consulted. The same path field is a
    // full path in one case and a logical name in the other, so the two reads cannot be swapped.
    switch (copy.place) {
        case InstalledCopy::Place::File:
            return FileUtils::ReadAllBytes(copy.path, buffer, offset, length);
        case InstalledCopy::Place::Package:
            return FileUtils::ReadStreamingAssetAllBytes(copy.path, buffer, offset, length);
        case InstalledCopy::Place::None:
            break;
    }
    return kNoFile;
}

std::vector<std::string> FileSystem::GetAssetPackNames() const {
    // Comes from the package catalogue, so pack names listed just by a patch or override do not
    // appear, and the list survives UnInit.
    return m_BuiltInFileDatabase ? m_BuiltInFileDatabase->AssetPackNames
                                 : std::vector<std::string>{};
}

std::vector<std::string> FileSystem::GetAllAseetNamesByPathType(PathType type) const {
    std::vector<std::string> names;
    if (!m_FileDatabase) return names;
    // Scans the whole catalogue on each call. The names are copies, so the result stays valid
    // after the catalogue is dropped.
    for (const Entry& entry : m_FileDatabase->FileDescriptions())
        if (entry->PathType == type) names.push_back(entry->Name);
    return names;
}

}  // namespace Framework
