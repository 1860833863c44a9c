// Host.Framework.FileUtils. Its operations that finish later hand the scripts
// a Host.Orvel.Task (bound with the task object, core/tasks).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Task.h"
#include "files/FileUtils.h"
#include "files/ScriptBindings.h"
#include "native/ByteBuffer.h"
#include "native/LuaClass.h"
#include "native/ScriptBindings.h"

namespace {

using Framework::FileUtils;
using SharedTask = std::shared_ptr<Orvel::Task<void>>;

// Moves the task into shared ownership, the form in which the asynchronous operations below return
// it to scripts.
SharedTask Share(Orvel::Task<void> task) {
    return std::make_shared<Orvel::Task<void>>(std::move(task));
}

// A script function as the mirror's progress callback, kept recognisable so
// that reading OnMirrorCallback hands the script its own function back.
struct ScriptMirrorCallback {
    // Held by value, so the script function is kept for as long as the mirror callback stored in
    // FileUtils contains this object.
    Lua::Function function;
    void operator()(const std::string& msg, float progress) const { function.Call(msg, progress); }
};

// A callback set by host code reads as nil.
std::optional<Lua::Function> GetMirrorCallback() {
    // target gives null both when no callback is set and when the stored one has another type, so
    // either case ends in the nil below. A lambda would have no type name to ask for here, hence
    // the named struct.
    if (const auto* script = FileUtils::OnMirrorCallback().target<ScriptMirrorCallback>())
        return script->function;
    return std::nullopt;
}

void SetMirrorCallback(std::optional<Lua::Function> function) {
    // Nil from the script clears the callback: nullptr becomes an empty std::function.
    if (!function) return FileUtils::SetOnMirrorCallback(nullptr);
    FileUtils::SetOnMirrorCallback(ScriptMirrorCallback{std::move(*function)});
}

using Buffer = std::optional<std::shared_ptr<ByteBuffer>>;

// Read is one of the static FileUtils readers, fixed at compile time. This gives the package read
// and the real-file read the same script arguments and the same buffer handling, with no object
// involved.
template <auto Read>
int32_t ReadBytes(std::string fileName, Buffer buffer, std::optional<int32_t> offset,
                  std::optional<int32_t> count) {
    return ReadIntoBuffer(buffer, offset, count,
                          [&](std::span<uint8_t> bytes, int32_t from, int32_t n) {
                              // fileName is captured by reference, which holds only while
                              // ReadBytes is still running.
                              return Read(fileName, bytes, from, n);
                          });
}

// Adapts a script function to FileOperation. Without a function the operation stays empty, and the
// walk still runs but calls nothing.
void ForeachFileInDir(std::string root, std::optional<Lua::Function> op, std::string partern) {
    FileUtils::FileOperation operation;
    if (op)
        operation = [function = std::move(*op)](const std::filesystem::path& file) {
            // The script receives the path as text, not as a path object.
            function.Call(file.string());
        };
    FileUtils::ForeachFileInDir(root, operation, partern);
}

// Registers the static members in one chained expression. Members whose arguments already suit
// scripts are bound by address; the others go through lambdas that take their arguments by value,
// wrap a task or pick an overload.
void BindFileUtils(Lua::Env& env) {
    using SearchOption = FileUtils::SearchOption;
    Lua::Class<FileUtils>(env, "Framework.FileUtils")
        .staticFunction("Initialize", &FileUtils::Initialize)
        .staticFunction("IsStreamingAssetsFileExists", &FileUtils::IsStreamingAssetsFileExists)
        .staticFunction("ReadStreamingAssetAllBytes",
                        &ReadBytes<&FileUtils::ReadStreamingAssetAllBytes>)
        .staticFunction("IsFileExists", &FileUtils::IsFileExists)
        .staticFunction("ReadAllBytes", &ReadBytes<&FileUtils::ReadAllBytes>)
        .staticFunction("RelativePath",
                        [](std::string rootPath, std::string path) {
                            // RelativePath has two overloads in C++; calling it with strings
                            // selects the text one, and the one for directory entries is not
                            // offered to scripts.
                            return FileUtils::RelativePath(rootPath, path);
                        })
        .staticFunction("FormatFileSize", &FileUtils::FormatFileSize)
        .staticFunction("GetFreeDiskSpace", &FileUtils::GetFreeDiskSpace)
        .staticFunction(
            "MirrorFolder",
            [](std::string srcPath, std::string destPath, std::optional<std::string> excludeFiles) {
                // The strings are moved into the task's own parameters, so nothing in it refers to
                // this call's arguments after the lambda returns.
                return Share(FileUtils::MirrorFolder(std::move(srcPath), std::move(destPath),
                                                     std::move(excludeFiles)));
            })
        .staticFunction("CopyDirectory",
                        [](std::string srcDirPath, std::string destDirPath,
                           std::vector<std::string> excludeFileExts, SearchOption searchOption) {
                            // Runs on the calling thread and returns when the copy is done, unlike
                            // CopyDirectoryAsync below. An option other than 0 or 1 is refused by
                            // CopyDirectory itself.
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
                            // The returned task is how a script learns that the removal has ended,
                            // so later work on the same folder should wait for it.
                            return Share(FileUtils::DeleteDirectoryAsync(std::move(dirPath)));
                        })
        .staticFunction(
            "CopyFileAsync",
            [](std::string srcFile, std::string destFile) {
                return Share(FileUtils::CopyFileAsync(std::move(srcFile), std::move(destFile)));
            })
        .staticFunction("MergeFolder",
                        [](std::string srcFolder, std::string destFolder) {
                            // A synchronous merge: the script is held up until the last file is
                            // copied.
                            FileUtils::MergeFolder(srcFolder, destFolder);
                        })
        .staticFunction("CopyDirectorySync",
                        [](std::string sourceDir, std::string destinationDir, bool recursive) {
                            // Existing target files make this throw, where MergeFolder would
                            // overwrite them, so the two are not interchangeable.
                            FileUtils::CopyDirectorySync(sourceDir, destinationDir, recursive);
                        })
        .staticFunction("ForeachFileInDir", &ForeachFileInDir)
        .staticFunction("SelectFileInExplorer",
                        [](std::string path) { FileUtils::SelectFileInExplorer(path); })
        .staticProperty("OnMirrorCallback", &GetMirrorCallback, &SetMirrorCallback);
}

}  // namespace

// Runs RegisterNativeBindings before binding the class, as RegisterFileSystemBindings does. An
// environment given to both functions therefore gets that call twice.
void RegisterFileUtilsBindings(Lua::Env& env) {
    RegisterNativeBindings(env);
    BindFileUtils(env);
}
