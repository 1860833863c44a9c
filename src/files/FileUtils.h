#pragma once
// The static toolbox under the file system and the hot update: the package
// (presence from the platform, reads from the native reader), real-file
// reads, relative paths, folder copies, merges and the mirror, sizes for
// people and free disk space. Every operation is script-facing. The members
// live in FileUtils.cpp (package, real files, paths, sizes, disk space),
// FileUtilsMirror.cpp and FileUtilsCopy.cpp.
//
// Buffers follow the one form of byte reads: (name, buffer, offset, count);
// a buffer whose data() is null asks for the file's length, otherwise
// [offset, offset + count) must lie inside the buffer.
#include <any>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <tbb/concurrent_queue.h>

#include "engine/Task.h"
#include "platform/AndroidJavaClass.h"

namespace Framework {

// A folder that should exist does not.
class DirectoryNotFoundException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FileUtils {
public:
    using MirrorCallback = std::function<void(const std::string& msg, float progress)>;
    // Called with the full path of each file.
    using FileOperation = std::function<void(const std::filesystem::path& file)>;

    enum class SearchOption : int32_t { TopDirectoryOnly = 0, AllDirectories = 1 };

    // One progress message on its way from the mirror to the main thread.
    struct SyncMessageData {
        enum class MessageType : int32_t { RefreshAssetDatabase = 0, OnProgress = 1 };
        MessageType Type = MessageType::OnProgress;
        std::string Message;
        float Progress = 0;
    };

    // Handles of the platform's plugin classes, made by Initialize (empty
    // before). Read from worker threads by the hot update, hence atomic.
    static inline std::atomic<std::shared_ptr<const Platform::AndroidJavaClass>> androidUtils;
    static inline std::atomic<std::shared_ptr<const Platform::AndroidJavaClass>> nativeAndroidUtils;

    // The scripts' progress callback of the mirror. Set and called on the main
    // thread; the mirror's worker only asks whether one is set.
    static const MirrorCallback& OnMirrorCallback() { return onMirrorCallback_; }
    static void SetOnMirrorCallback(MirrorCallback callback);

    // Messages are reused, never cleared, so a long mirror does not allocate
    // one per report. Safe from any thread.
    static tbb::concurrent_queue<std::shared_ptr<SyncMessageData>>& objectPoolSyncMessageData();

    // Opens the package to the native reader; each call makes new handles.
    static void Initialize();

    // Whether the package holds the logical name. Fails before Initialize.
    static bool IsStreamingAssetsFileExists(const std::string& fileName);
    // A package file through the native reader: its length without a buffer,
    // else the count read; negative when the package cannot give the file.
    static int32_t ReadStreamingAssetAllBytes(const std::string& fileName,
                                              std::span<uint8_t> buffer, int32_t offset,
                                              int32_t count);

    // Whether a regular file exists at the path.
    static bool IsFileExists(const std::string& fileName);
    // A real file: -1 when there is none; its length without a buffer, else
    // the count read into buffer[offset, offset + count). Read errors and a
    // file longer than a 32-bit count raise.
    static int32_t ReadAllBytes(const std::string& fileName, std::span<uint8_t> buffer,
                                int32_t offset, int32_t count);

    // The path with the root taken off its front, then one leading '/' or
    // '\' dropped. A path that does not begin with the root keeps all of it
    // but that separator.
    static std::string RelativePath(const std::string& rootPath, const std::string& path);
    // The same with the two entries' full paths.
    static std::string RelativePath(const std::filesystem::directory_entry& root,
                                    const std::filesystem::directory_entry& entry);

    // "12 byte", "3 KB", "5 MB".
    static std::string FormatFileSize(int32_t size);

    // Free disk space in the platform SDK's unit.
    static int64_t GetFreeDiskSpace();
    // The SDK is not a library this one builds on, so the host hands its
    // free-space question down at boot. Until then (and after nullptr) the
    // platform's device tool answers: what the SDK relays.
    using DiskSpaceQuery = int64_t (*)();
    static void SetAvailableDiskSpaceQuery(DiskSpaceQuery query);

    // Makes destPath an exact copy of srcPath on a worker thread; progress
    // goes to OnMirrorCallback on the main thread. excludeFiles: extensions
    // with their dots, separated by ';' (required).
    static Orvel::Task<void> MirrorFolder(std::string srcPath, std::string destPath,
                                          std::optional<std::string> excludeFiles);

    // Copies a folder, overwriting, leaving out files whose extension (with
    // its dot) is listed.
    static void CopyDirectory(const std::string& srcDirPath, const std::string& destDirPath,
                              const std::vector<std::string>& excludeFileExts,
                              SearchOption searchOption);
    static Orvel::Task<void> CopyDirectoryAsync(std::string srcDirPath, std::string destDirPath,
                                                std::vector<std::string> excludeFileExts,
                                                SearchOption searchOption);
    // Deletes the folder with its content on a worker thread; a missing
    // folder is nothing to delete.
    static Orvel::Task<void> DeleteDirectoryAsync(std::string dirPath);
    // Copies one file on a worker thread, creating the destination's folder.
    static Orvel::Task<void> CopyFileAsync(std::string srcFile, std::string destFile);

    // Copies a folder over another, overwriting, recursively; nothing happens
    // when the source does not exist.
    static void MergeFolder(const std::string& srcFolder, const std::string& destFolder);
    // Copies a folder without overwriting: an existing target file is an
    // error, and so is a missing source (DirectoryNotFoundException).
    static void CopyDirectorySync(const std::string& sourceDir, const std::string& destinationDir,
                                  bool recursive);
    // Calls op for the root's own files that match the pattern ('*' and '?'
    // wildcards; "*.*" matches every name), then for every file of its
    // subfolders. A folder that cannot be listed is logged and passed over.
    static void ForeachFileInDir(const std::string& root, const FileOperation& op,
                                 const std::string& partern);
    // Nothing to select on this platform.
    static void SelectFileInExplorer(const std::string& path);

private:
    static void MirrorBody(const std::filesystem::path& srcRoot,
                           const std::filesystem::path& destRoot,
                           const std::vector<std::string>& excluded);
    static void ReportProgress(const std::string& message, float progress);
    static void DeliverSyncMessage(const std::any& state);

    static inline MirrorCallback onMirrorCallback_;
    static inline std::atomic<bool> hasMirrorCallback_{false};
    static inline std::atomic<DiskSpaceQuery> availableDiskSpace_{nullptr};
};

}  // namespace Framework
