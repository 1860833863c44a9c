// Host.Framework.FileSystem: the singleton's members and every lookup, through
// Host.Framework.FileSystem.Instance.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/SingletonBinding.h"
#include "files/FileSystem.h"
#include "files/ScriptBindings.h"
#include "native/ByteBuffer.h"
#include "native/LuaClass.h"
#include "native/ScriptBindings.h"

namespace {

using Framework::FileSystem;
using Entry = FileSystem::Entry;
using PathType = FileSystem::PathType;

using Buffer = std::optional<std::shared_ptr<ByteBuffer>>;

// Read is a pointer to a FileSystem member fixed at compile time, so each instantiation is a plain
// function whose address BindLookups can register, and the argument handling is written once.
// Since fileSystem is a const reference, Read has to name a const member.
template <auto Read>
int32_t ReadBytes(const FileSystem& fileSystem, std::string fileName, Buffer buffer,
                  std::optional<int32_t> offset, std::optional<int32_t> count) {
    // The lambda borrows fileSystem and fileName by reference, so ReadIntoBuffer has to run it
    // before returning and must not keep it.
    return ReadIntoBuffer(buffer, offset, count,
                          [&](std::span<uint8_t> bytes, int32_t from, int32_t n) {
                              return (fileSystem.*Read)(fileName, bytes, from, n);
                          });
}

// The strings are the names scripts call, so changing a spelling here breaks those scripts even
// though the C++ still builds.
void BindLookups(Lua::Class<FileSystem>& bound) {
    bound.method("Initialize", &FileSystem::Initialize)
        .method("ReadAllBytes", &ReadBytes<&FileSystem::ReadAllBytes>)
        .method("IsFileExists",
                [](const FileSystem& fs, std::string name) { return fs.IsFileExists(name); })
        .method("GetPathType",
                [](const FileSystem& fs, std::string name) { return fs.GetPathType(name); })
        .method("GetPathInPersistent",
                [](const FileSystem&, PathType type, std::string name) {
                    // This one is static in C++ and needs no object; the unnamed instance
                    // parameter lets scripts call it on the instance like the other lookups.
                    return FileSystem::GetPathInPersistent(type, name);
                })
        .method("IsFileInPatchPersistentData",
                [](const FileSystem& fs, std::string name) {
                    return fs.IsFileInPatchPersistentData(name);
                })
        .method("GetFileDescription",
                [](const FileSystem& fs, std::string name) { return fs.GetFileDescription(name); })
        .method("GetBuiltInFileDescription",
                [](const FileSystem& fs, std::string name) {
                    // Two entries share this script name, one taking a file name and the next an
                    // Entry, so the type of the script's argument has to tell them apart.
                    return fs.GetBuiltInFileDescription(name);
                })
        .method(
            "GetBuiltInFileDescription",
            [](const FileSystem& fs, Entry entry) { return fs.GetBuiltInFileDescription(entry); })
        .method("IsFileExistsEx",
                [](const FileSystem& fs, std::string name) { return fs.IsFileExistsEx(name); })
        .method("getFileSize",
                [](const FileSystem& fs, std::string name) { return fs.getFileSize(name); })
        .method(
            "GetFullLocalFilePath",
            [](const FileSystem& fs, std::string name) { return fs.GetFullLocalFilePath(name); })
        .method("ReadAllBytesEx", &ReadBytes<&FileSystem::ReadAllBytesEx>)
        .method("ReadAllBytesFromLocalPathType",
                &ReadBytes<&FileSystem::ReadAllBytesFromLocalPathType>)
        .method("GetAssetPackNames", &FileSystem::GetAssetPackNames)
        .method("GetFileDatabase", &FileSystem::GetFileDatabase)
        .method("GetBuilitInFileDatabase", &FileSystem::GetBuilitInFileDatabase)
        .method("GetAllAseetNamesByPathType", &FileSystem::GetAllAseetNamesByPathType);
}

}  // namespace

// RegisterNativeBindings runs before the class is opened. Both later steps extend the same bound
// object: BindSingleton first, then BindLookups.
void RegisterFileSystemBindings(Lua::Env& env) {
    RegisterNativeBindings(env);
    Lua::Class<FileSystem> bound(env, "Framework.FileSystem");
    BindSingleton(bound);
    BindLookups(bound);
}
