// What the scripts see of the file layer's own folder: Host.FileDatabase with its
// entries, entry map and enums; Host.Framework.FileUtils, whose operations that
// finish later hand the scripts a Host.Orvel.Task (bound with the task object,
// core/tasks); Host.Framework.FileSystem, the singleton's members and every
// lookup through Host.Framework.FileSystem.Instance. RegisterFilesBindings
// registers these and every sub-folder's bindings.
#include "files/ScriptBindings.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/SingletonBinding.h"
#include "engine/Task.h"
#include "files/FileDatabase.h"
#include "files/FileSystem.h"
#include "files/FileUtils.h"
#include "native/ByteBuffer.h"
#include "native/LuaClass.h"
#include "native/ScriptBindings.h"

namespace {

using Entry = FileDatabase::Entry;
using FileDescription = FileDatabase::FileDescription;
using Map = FileDatabase::FileDescriptionMap;
using Database = std::shared_ptr<FileDatabase>;

// Scripts use these strings as the enum names, so they must stay as they are, the spelling
// NotExsit included. An enumerator added to FileDatabase stays without a name in scripts until it
// gets a line here.
void BindEnums(Lua::Env& env) {
    using P = FileDatabase::PathType;
    Lua::Enum(env, "FileDatabase.PathType")
        .value("NotExsit", P::NotExsit)
        .value("BaseContent", P::BaseContent)
        .value("RemoteDebug", P::RemoteDebug)
        .value("AssetPack", P::AssetPack)
        .value("Web", P::Web)
        .value("Mix", P::Mix);
    using M = FileDatabase::FileModifyType;
    Lua::Enum(env, "FileDatabase.FileModifyType")
        .value("None", M::None)
        .value("Add", M::Add)
        .value("Modify", M::Modify)
        .value("Delete", M::Delete);
}

// Name goes through a getter that returns a const reference, while the other fields are bound
// straight to their members. A field moved to the getter form would no longer give the binding a
// member to write to.
void BindEntry(Lua::Env& env) {
    Lua::Class<FileDescription>(env, "FileDatabase.FileDescription")
        // The entry's key in its catalogues: renaming it would hide it from lookups.
        .property("Name",
                  [](const FileDescription& entry) -> const std::string& { return entry.Name; })
        .property("ModifyType", &FileDescription::ModifyType)
        .property("MD5", &FileDescription::MD5)
        .property("Size", &FileDescription::Size)
        .property("PathType", &FileDescription::PathType)
        .property("BasePathAssetPack", &FileDescription::BasePathAssetPack)
        .property("BasePathWeb", &FileDescription::BasePathWeb);
}

// Gives scripts a reading view of the map: size, lookups and listings, but no member that adds or
// removes an entry. ShareEntries depends on that, because it casts away const to hand the map
// over. A changing member bound here would let scripts alter the map behind its catalogue's back.
void BindMap(Lua::Env& env) {
    Lua::Class<Map>(env, "FileDatabase.FileDescriptionMap")
        .property("Count", [](const Map& map) { return static_cast<int64_t>(map.size()); })
        .method("ContainsKey",
                [](const Map& map, const std::string& name) { return map.Contains(name); })
        .method("TryGetValue",
                [](const Map& map, const std::string& name, Entry& entry) {
                    // The entry parameter is the script's output and is written on a miss too: an
                    // unknown name sets it to null and returns false, so no earlier value is left
                    // in it.
                    entry = map.Find(name);
                    return entry != nullptr;
                })
        .property("Keys",
                  [](const Map& map) {
                      // Each read of Keys builds a new list in the map's iteration order, as
                      // Values does below. The list is a snapshot: entries added to the map later
                      // do not show up in it, and a script that loops should read it once.
                      std::vector<std::string> names;
                      names.reserve(map.size());
                      for (const Entry& entry : map) names.push_back(entry->Name);
                      return names;
                  })
        .property("Values",
                  [](const Map& map) { return std::vector<Entry>(map.begin(), map.end()); });
}

// The map lives inside its catalogue; the script's value shares the catalogue.
// Only the map's reading members are bound, so the const_cast gives scripts
// no way to change it.
std::shared_ptr<Map> ShareEntries(FileDatabase& database) {
    // This is the aliasing form of shared_ptr: it points at the map but owns the catalogue, so a
    // script may drop the catalogue and go on using its FileDescriptions. shared_from_this throws
    // std::bad_weak_ptr unless a shared_ptr already owns the catalogue, so one built on the stack
    // cannot be passed here.
    return {database.shared_from_this(), const_cast<Map*>(&database.FileDescriptions())};
}

// FileDescriptions is computed by ShareEntries on each read instead of being bound as a member,
// since the map has no shared owner of its own. Methods are bound directly where the C++ signature
// suits scripts; lambdas adapt the rest.
void BindDatabase(Lua::Env& env) {
    Lua::Class<FileDatabase>(env, "FileDatabase")
        .ctor<>()
        .property("IsPatch", &FileDatabase::IsPatch)
        .property("AssetPackNames", &FileDatabase::AssetPackNames)
        .property("Version", &FileDatabase::Version)
        .property("FileDescriptions", &ShareEntries)
        .method("LoadFromFile", &FileDatabase::LoadFromFile)
        .method("SaveToFile", &FileDatabase::SaveToFile)
        .method("SaveToCSV", &FileDatabase::SaveToCSV)
        .method("AddStreamingAssetFile", &FileDatabase::AddStreamingAssetFile)
        .method("AddPersistentDataFile", &FileDatabase::AddPersistentDataFile)
        .method("SetFileMD5Size",
                [](FileDatabase& database, const std::string& name, std::string md5, int32_t size) {
                    // md5 arrives by value and is moved on, which saves a second copy of the text.
                    return database.SetFileMD5Size(name, std::move(md5), size);
                })
        .method("CompareTo",
                [](const FileDatabase& self, FileDatabase& dest) { return self.CompareTo(dest); })
        .staticFunction("Merge", [](std::optional<Database> source, std::optional<Database> patch) {
            // Either side may be nil and then reaches Merge as a null pointer. The raw pointers
            // are only borrowed: the two parameters keep their catalogues alive until the call
            // returns.
            return FileDatabase::Merge(source ? source->get() : nullptr,
                                       patch ? patch->get() : nullptr);
        });
}

}  // namespace

// Can be called alone to bind the catalogue classes without the rest of the file layer.
void RegisterFileDatabaseBindings(Lua::Env& env) {
    BindEnums(env);
    BindDatabase(env);
    BindEntry(env);
    BindMap(env);
}

namespace {

using Framework::FileUtils;
using SharedTask = std::shared_ptr<Orvel::Task<void>>;

// Moves the task into shared ownership, so the value given to the script lives on after the
// binding that started the operation has returned.
SharedTask Share(Orvel::Task<void> task) {
    return std::make_shared<Orvel::Task<void>>(std::move(task));
}

// A script function as the mirror's progress callback, kept recognisable so
// that reading OnMirrorCallback hands the script its own function back.
struct ScriptMirrorCallback {
    // Holding the Lua function keeps it available for as long as the callback is installed, even
    // if the script has no other reference to it.
    Lua::Function function;
    void operator()(const std::string& msg, float progress) const { function.Call(msg, progress); }
};

// A callback set by host code reads as nil.
std::optional<Lua::Function> GetMirrorCallback() {
    // target gives null both for an empty callback and for one of another type, so "nothing set"
    // and "set by host code" need no separate tests.
    if (const auto* script = FileUtils::OnMirrorCallback().target<ScriptMirrorCallback>())
        return script->function;
    return std::nullopt;
}

void SetMirrorCallback(std::optional<Lua::Function> function) {
    // Assigning nil removes the callback, whoever installed it, host code included.
    if (!function) return FileUtils::SetOnMirrorCallback(nullptr);
    // The wrapper must be exactly this type. A lambda calling the same function would report
    // progress just as well, but GetMirrorCallback would not recognise it and the script would
    // read nil.
    FileUtils::SetOnMirrorCallback(ScriptMirrorCallback{std::move(*function)});
}

using Buffer = std::optional<std::shared_ptr<ByteBuffer>>;

// Adapts a FileUtils read function to script arguments. Read is a template argument, so each
// instantiation is a plain function whose address can be bound without any captured state.
// ReadIntoBuffer turns the optional buffer, offset and count into the span and plain numbers that
// Read takes, and its result is what the script gets.
template <auto Read>
int32_t ReadFileBytes(std::string fileName, Buffer buffer, std::optional<int32_t> offset,
                      std::optional<int32_t> count) {
    // The lambda borrows fileName by reference, so it must not be kept beyond this call.
    return ReadIntoBuffer(buffer, offset, count,
                          [&](std::span<uint8_t> bytes, int32_t from, int32_t n) {
                              return Read(fileName, bytes, from, n);
                          });
}

// Calls op once for each file that FileUtils reports. Scripts get the path as text, since the C++
// callback receives a std::filesystem::path.
void ForeachFileInDir(std::string root, std::optional<Lua::Function> op, std::string partern) {
    FileUtils::FileOperation operation;
    // A nil op leaves operation as an empty std::function, which is passed on as it is. Otherwise
    // the Lua function is moved into the lambda, which then owns it.
    if (op)
        operation = [function = std::move(*op)](const std::filesystem::path& file) {
            function.Call(file.string());
        };
    FileUtils::ForeachFileInDir(root, operation, partern);
}

// Binds the static helpers. Those that return a task go through Share, and the two byte readers go
// through ReadFileBytes. In the lambdas, strings are taken by value, so each call works on its own
// copies of the script's text.
void BindFileUtils(Lua::Env& env) {
    using SearchOption = FileUtils::SearchOption;
    Lua::Class<FileUtils>(env, "Framework.FileUtils")
        .staticFunction("Initialize", &FileUtils::Initialize)
        .staticFunction("IsStreamingAssetsFileExists", &FileUtils::IsStreamingAssetsFileExists)
        .staticFunction("ReadStreamingAssetAllBytes",
                        &ReadFileBytes<&FileUtils::ReadStreamingAssetAllBytes>)
        .staticFunction("IsFileExists", &FileUtils::IsFileExists)
        .staticFunction("ReadAllBytes", &ReadFileBytes<&FileUtils::ReadAllBytes>)
        .staticFunction("RelativePath",
                        [](std::string rootPath, std::string path) {
                            return FileUtils::RelativePath(rootPath, path);
                        })
        .staticFunction("FormatFileSize", &FileUtils::FormatFileSize)
        .staticFunction("GetFreeDiskSpace", &FileUtils::GetFreeDiskSpace)
        .staticFunction(
            "MirrorFolder",
            [](std::string srcPath, std::string destPath, std::optional<std::string> excludeFiles) {
                // The operation may still be running when this lambda returns and its parameters
                // are gone. The strings are therefore moved into the call instead of being lent to
                // it; the other task-returning bindings below do the same.
                return Share(FileUtils::MirrorFolder(std::move(srcPath), std::move(destPath),
                                                     std::move(excludeFiles)));
            })
        .staticFunction("CopyDirectory",
                        [](std::string srcDirPath, std::string destDirPath,
                           std::vector<std::string> excludeFileExts, SearchOption searchOption) {
                            // This copy has ended when the call returns, so the parameters can be
                            // lent without moving them.
                            FileUtils::CopyDirectory(srcDirPath, destDirPath, excludeFileExts,
                                                     searchOption);
                        })
        .staticFunction("CopyDirectoryAsync",
                        [](std::string srcDirPath, std::string destDirPath,
                           std::vector<std::string> excludeFileExts, SearchOption searchOption) {
                            return Share(FileUtils::CopyDirectoryAsync(
                                std::move(srcDirPath), std::move(destDirPath),
                                std::move(excludeFileExts), searchOption));
                        })
        .staticFunction("DeleteDirectoryAsync",
                        [](std::string dirPath) {
                            return Share(FileUtils::DeleteDirectoryAsync(std::move(dirPath)));
                        })
        .staticFunction(
            "CopyFileAsync",
            [](std::string srcFile, std::string destFile) {
                return Share(FileUtils::CopyFileAsync(std::move(srcFile), std::move(destFile)));
            })
        .staticFunction("MergeFolder",
                        [](std::string srcFolder, std::string destFolder) {
                            FileUtils::MergeFolder(srcFolder, destFolder);
                        })
        .staticFunction("CopyDirectorySync",
                        [](std::string sourceDir, std::string destinationDir, bool recursive) {
                            FileUtils::CopyDirectorySync(sourceDir, destinationDir, recursive);
                        })
        .staticFunction("ForeachFileInDir", &ForeachFileInDir)
        .staticFunction("SelectFileInExplorer",
                        [](std::string path) { FileUtils::SelectFileInExplorer(path); })
        .staticProperty("OnMirrorCallback", &GetMirrorCallback, &SetMirrorCallback);
}

}  // namespace

void RegisterFileUtilsBindings(Lua::Env& env) {
    // Called here and again in RegisterFileSystemBindings, so that each of the two can be used
    // alone. RegisterFilesBindings runs both, so this registration must bear being repeated on one
    // environment.
    RegisterNativeBindings(env);
    BindFileUtils(env);
}

namespace {

using Framework::FileSystem;
using Entry = FileSystem::Entry;
using PathType = FileSystem::PathType;

using Buffer = std::optional<std::shared_ptr<ByteBuffer>>;

// The counterpart of ReadFileBytes for FileSystem: Read is a pointer to a const member function,
// applied to the instance the script calls on. ReadIntoBuffer handles the optional arguments in
// the same way, so both families of read functions treat a left-out buffer, offset or count alike.
template <auto Read>
int32_t ReadEntryBytes(const FileSystem& fileSystem, std::string fileName, Buffer buffer,
                       std::optional<int32_t> offset, std::optional<int32_t> count) {
    return ReadIntoBuffer(buffer, offset, count,
                          [&](std::span<uint8_t> bytes, int32_t from, int32_t n) {
                              return (fileSystem.*Read)(fileName, bytes, from, n);
                          });
}

// Adds the lookups to a class the caller has already opened, so they join the singleton members on
// the same script class. The instance is const in the lambdas, which keeps them to reading.
void BindLookups(Lua::Class<FileSystem>& bound) {
    bound.method("Initialize", &FileSystem::Initialize)
        .method("ReadAllBytes", &ReadEntryBytes<&FileSystem::ReadAllBytes>)
        .method("IsFileExists",
                [](const FileSystem& fs, std::string name) { return fs.IsFileExists(name); })
        .method("GetPathType",
                [](const FileSystem& fs, std::string name) { return fs.GetPathType(name); })
        .method("GetPathInPersistent",
                [](const FileSystem&, PathType type, std::string name) {
                    // GetPathInPersistent is static in C++ but bound as a method, so scripts call
                    // it on the instance like its neighbours. The unnamed parameter takes that
                    // instance and is not used.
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
                    // One script name is bound twice: this version looks the description up by
                    // name, the next takes an entry the script already holds. Separate lambdas are
                    // needed because the address of an overloaded member would be ambiguous.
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
        .method("ReadAllBytesEx", &ReadEntryBytes<&FileSystem::ReadAllBytesEx>)
        .method("ReadAllBytesFromLocalPathType",
                &ReadEntryBytes<&FileSystem::ReadAllBytesFromLocalPathType>)
        .method("GetAssetPackNames", &FileSystem::GetAssetPackNames)
        .method("GetFileDatabase", &FileSystem::GetFileDatabase)
        .method("GetBuilitInFileDatabase", &FileSystem::GetBuilitInFileDatabase)
        .method("GetAllAseetNamesByPathType", &FileSystem::GetAllAseetNamesByPathType);
}

}  // namespace

void RegisterFileSystemBindings(Lua::Env& env) {
    RegisterNativeBindings(env);
    // The class object is kept in a local so that both helpers below add to the same class.
    Lua::Class<FileSystem> bound(env, "Framework.FileSystem");
    BindSingleton(bound);
    BindLookups(bound);
}

// A new sub-folder's register function has to be called here as well, or its classes stay unknown
// to scripts set up through this entry point.
void RegisterFilesBindings(Lua::Env& env) {
    RegisterFileDatabaseBindings(env);
    RegisterFileUtilsBindings(env);
    RegisterFileSystemBindings(env);
    RegisterDevBindings(env);
    RegisterAssetsBindings(env);
    RegisterNetBindings(env);
    RegisterUpdateBindings(env);
}
