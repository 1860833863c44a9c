#pragma once
// The one place that turns a logical file name into bytes, a local path or a
// location kind, over the five places that hold data files: the package, the
// applied-patch folder, the developer override folder, asset packs and web
// copies.
//
//     auto fs = Singleton<Framework::FileSystem>::Instance();
//     fs->Initialize();
//     const int32_t length = fs->ReadAllBytes(name, {}, 0, 0);   // length query
//     SharedBytePool::Buffer buffer = SharedBytePool::Shared().Rent(length);
//     fs->ReadAllBytes(name, buffer, 0, length);
//     SharedBytePool::Shared().Return(std::move(buffer));
//
// Every lookup goes through the working catalogue (the applied patch's or the
// package's, with the override catalogue merged over it); without one, the
// folders are asked directly. Byte reads take (name, buffer, offset, count):
// a buffer whose data() is null asks for the length, otherwise
// [offset, offset + count) must lie inside the buffer.
//
// Logical names come from scripts and from downloaded catalogues, so a name
// that would leave the folder it is joined to (absolute, a ".." segment, a
// backslash) is refused with std::invalid_argument wherever it would become a
// path. The override folder is read only while the host allows overrides
// (RemoteDebugUtils::IsOverrideAllowed).
//
// Initialize and UnInit run on the main thread, never while a worker reads;
// in between the catalogues do not change. Asset-pack questions are the
// platform's and belong to the main thread, so the hot update's workers
// read only copies that the main thread located for them
// (LocateInstalledCopy, ReadInstalledCopy).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "files/FileDatabase.h"

namespace Framework {

class FileSystem : public Singleton<FileSystem> {
public:
    using PathType = FileDatabase::PathType;
    using Entry = FileDatabase::Entry;

    // Loads the working and the package catalogues; false (logged) when a
    // catalogue the game needs cannot be loaded. A broken applied-patch
    // catalogue falls back to the package's; a broken override catalogue is
    // left out. A package catalogue that does not parse throws.
    bool Initialize();
    // Drops the working catalogue; the package catalogue stays.
    void UnInit() override;

    // The file's length or bytes from wherever the catalogue says, the
    // persistent copy first. Throws "failed to read file <name>: ..." when
    // there is none, "no such type" for a kind that is served by the
    // local-path family.
    int32_t ReadAllBytes(const std::string& fileName, std::span<uint8_t> buffer, int32_t offset,
                         int32_t count) const;
    bool IsFileExists(const std::string& fileName) const;
    // Throws as ReadAllBytes does for a missing or deleted entry.
    PathType GetPathType(const std::string& fileName) const;
    // The applied-patch copy for BaseContent, the override copy for
    // RemoteDebug; "no such type" for any other kind.
    static std::string GetPathInPersistent(PathType pathType, const std::string& fileName);
    bool IsFileInPatchPersistentData(const std::string& fileName) const;

    // The working catalogue's entry, or nullptr.
    Entry GetFileDescription(const std::string& fileName) const;
    // The package catalogue's entry, or nullptr.
    Entry GetBuiltInFileDescription(const std::string& fileName) const;
    // The package catalogue's entry for a working entry.
    Entry GetBuiltInFileDescription(const Entry& entry) const;
    // An entry exists and is not deleted.
    bool IsFileExistsEx(const std::string& fileName) const;
    // The recorded size, also of a deleted entry; 0 without an entry.
    int32_t getFileSize(const std::string& fileName) const;

    // Where the installed game keeps the file (package, patch folder, asset
    // pack or web copy); "" when it has none.
    std::string GetFullLocalFilePath(const std::string& fileName) const;
    // Reads from wherever the entry says: -1 without a readable entry, -2
    // when its place does not hold the file.
    int32_t ReadAllBytesEx(const std::string& fileName, std::span<uint8_t> buffer, int32_t offset,
                           int32_t length) const;
    // Reads the copy a binary patch applies to (patch folder, else what the
    // package catalogue says); -1 when there is none. The working catalogue
    // and the override folder play no part. Main thread: finding a pack's
    // copy asks the platform.
    int32_t ReadAllBytesFromLocalPathType(const std::string& fileName, std::span<uint8_t> buffer,
                                          int32_t offset, int32_t length) const;

    // ReadAllBytesFromLocalPathType in two halves, for the hot update's
    // workers: the main thread finds the copy (the platform answers asset-
    // pack questions there only), any thread then reads it without asking
    // the platform anything.
    struct InstalledCopy {
        enum class Place { None, Package, File };
        Place place = Place::None;
        std::string path;  // File: the full path; Package: the logical name
    };
    InstalledCopy LocateInstalledCopy(const std::string& fileName) const;
    // -1 for Place::None or a copy gone since it was found.
    static int32_t ReadInstalledCopy(const InstalledCopy& copy, std::span<uint8_t> buffer,
                                     int32_t offset, int32_t length);

    // The package catalogue's pack names; empty without one.
    std::vector<std::string> GetAssetPackNames() const;
    std::shared_ptr<FileDatabase> GetFileDatabase() const { return m_FileDatabase; }
    std::shared_ptr<FileDatabase> GetBuilitInFileDatabase() const { return m_BuiltInFileDatabase; }
    // Names of the working entries of that kind, deleted ones included, in
    // catalogue order; empty without a working catalogue.
    std::vector<std::string> GetAllAseetNamesByPathType(PathType type) const;

private:
    Entry FindWorking(const std::string& fileName) const;
    int32_t ReadWithoutCatalogue(const std::string& fileName, std::span<uint8_t> buffer,
                                 int32_t offset, int32_t count) const;
    PathType PathTypeWithoutCatalogue(const std::string& fileName) const;
    bool PackageCopyMatches(const FileDatabase::FileDescription& entry) const;

    struct LocalFile;
    LocalFile Locate(const FileDatabase::FileDescription& entry) const;
    LocalFile LocateMix(const FileDatabase::FileDescription& entry) const;

    std::shared_ptr<FileDatabase> m_FileDatabase;
    std::shared_ptr<FileDatabase> m_BuiltInFileDatabase;
};

}  // namespace Framework
