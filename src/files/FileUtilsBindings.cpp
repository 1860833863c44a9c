// Host.Framework.FileUtils, and Host.Orvel.Task for the operations that
// finish later.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Task.h"
#include "files/FileUtils.h"
#include "files/ScriptBindings.h"
#include "native/LuaClass.h"

namespace {

using Framework::FileUtils;
using SharedTask = std::shared_ptr<Orvel::Task<void>>;

SharedTask Share(Orvel::Task<void> task) {
    return std::make_shared<Orvel::Task<void>>(std::move(task));
}

// A script function as the mirror's progress callback, kept recognisable so
// that reading OnMirrorCallback hands the script its own function back.
struct ScriptMirrorCallback {
    Lua::Function function;
    void operator()(const std::string& msg, float progress) const { function.Call(msg, progress); }
};

// A callback set by host code reads as nil.
std::optional<Lua::Function> GetMirrorCallback() {
    if (const auto* script = FileUtils::OnMirrorCallback().target<ScriptMirrorCallback>())
        return script->function;
    return std::nullopt;
}

void SetMirrorCallback(std::optional<Lua::Function> function) {
    if (!function) return FileUtils::SetOnMirrorCallback(nullptr);
    FileUtils::SetOnMirrorCallback(ScriptMirrorCallback{std::move(*function)});
}

// Scripts hold no byte buffers: from a script, a read asks for the length
// (the buffer argument must be nil).
int32_t ReadLength(std::string fileName, Lua::Nil, std::optional<int32_t> offset,
                   std::optional<int32_t> count) {
    return FileUtils::ReadAllBytes(fileName, {}, offset.value_or(0), count.value_or(0));
}

int32_t ReadPackageLength(std::string fileName, Lua::Nil, std::optional<int32_t> offset,
                          std::optional<int32_t> count) {
    return FileUtils::ReadStreamingAssetAllBytes(fileName, {}, offset.value_or(0),
                                                 count.value_or(0));
}

void ForeachFileInDir(std::string root, std::optional<Lua::Function> op, std::string partern) {
    FileUtils::FileOperation operation;
    if (op)
        operation = [function = std::move(*op)](const std::filesystem::path& file) {
            function.Call(file.string());
        };
    FileUtils::ForeachFileInDir(root, operation, partern);
}

void BindTask(Lua::Env& env) {
    using Task = Orvel::Task<void>;
    Lua::Class<Task>(env, "Orvel.Task")
        .property("IsCompleted", [](const Task& task) { return task.IsCompleted(); })
        // Raises the error that failed the task, or an error while it runs.
        .method("GetResult", [](const Task& task) { task.GetResult(); });
}

void BindFileUtils(Lua::Env& env) {
    using SearchOption = FileUtils::SearchOption;
    Lua::Class<FileUtils>(env, "Framework.FileUtils")
        .staticFunction("Initialize", &FileUtils::Initialize)
        .staticFunction("IsStreamingAssetsFileExists", &FileUtils::IsStreamingAssetsFileExists)
        .staticFunction("ReadStreamingAssetAllBytes", &ReadPackageLength)
        .staticFunction("IsFileExists", &FileUtils::IsFileExists)
        .staticFunction("ReadAllBytes", &ReadLength)
        .staticFunction("RelativePath",
                        [](std::string rootPath, std::string path) {
                            return FileUtils::RelativePath(rootPath, path);
                        })
        .staticFunction("FormatFileSize", &FileUtils::FormatFileSize)
        .staticFunction("GetFreeDiskSpace", &FileUtils::GetFreeDiskSpace)
        .staticFunction(
            "MirrorFolder",
            [](std::string srcPath, std::string destPath, std::optional<std::string> excludeFiles) {
                return Share(FileUtils::MirrorFolder(std::move(srcPath), std::move(destPath),
                                                     std::move(excludeFiles)));
            })
        .staticFunction("CopyDirectory",
                        [](std::string srcDirPath, std::string destDirPath,
                           std::vector<std::string> excludeFileExts, SearchOption searchOption) {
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
    BindTask(env);
    BindFileUtils(env);
}
