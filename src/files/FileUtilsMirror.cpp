// FileUtils: the folder mirror, run on a worker thread with its progress
// carried to the main thread in pooled messages.
#include "files/FileUtils.h"

#include <tbb/parallel_invoke.h>

#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "core/Log.h"
#include "core/RunOnUIThread.h"
#include "files/FolderWalk.h"
#include "files/MD5Utils.h"

namespace fs = std::filesystem;
using Log = Common::Log;

namespace Framework {

namespace {

using namespace FolderWalk;

// Empty parts are kept: "a;;b" gives "a", "" and "b", and a text without the separator comes back
// as its only part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        // For the last part end is npos, and npos - start is still larger than what is left, so
        // substr stops at the end of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Everything of one kind below a root, by full and by relative path.
struct TreeListing {
    struct Entry {
        fs::path full;
        std::string relative;
    };
    std::vector<Entry> entries;
    std::unordered_set<std::string> relatives;

    bool Contains(const std::string& relative) const { return relatives.contains(relative); }
};

// Relative paths are what make two trees comparable: the same string under both roots means the
// same place in the mirror.
TreeListing ListTree(const fs::path& root, EntryFilter keep) {
    TreeListing listing;
    const std::string rootText = root.string();
    for (fs::path& full : ListEntries(root, true, keep)) {
        std::string relative = FileUtils::RelativePath(rootText, full.string());
        // The set takes its copy first, because the next line moves the string into the entry.
        listing.relatives.insert(relative);
        listing.entries.push_back({std::move(full), std::move(relative)});
    }
    return listing;
}

// Turns a count of handled entries into a fraction. The total is the size of both listings and
// Step runs once for each entry of either, so 3 source and 1 destination entries report 0.25, 0.5,
// 0.75 and 1. With nothing listed Step is not called, so there is no division by zero.
class Progress {
public:
    using Report = void (*)(const std::string& message, float progress);

    Progress(Report report, std::size_t total) : report_(report), total_(total) {}

    void Step(const fs::path& path) {
        ++done_;
        report_(path.string(), static_cast<float>(done_) / static_cast<float>(total_));
    }

private:
    Report report_;
    std::size_t total_;
    std::size_t done_ = 0;
};

// The same length and, digested in parallel, the same MD5.
bool SameContent(const fs::path& a, const fs::path& b) {
    // Comparing the lengths first spares reading two files that cannot be equal.
    if (fs::file_size(a) != fs::file_size(b)) return false;
    std::string digestA, digestB;
    // parallel_invoke returns only when both digests have ended, so the captured locals stay valid
    // and the comparison sees both results. An error in either one is raised again here.
    tbb::parallel_invoke([&] { digestA = MD5Utils::GetFileMD5(a.string()); },
                         [&] { digestB = MD5Utils::GetFileMD5(b.string()); });
    return digestA == digestB;
}

// Both listings are taken before anything changes, so the removal loop sees the destination as it
// was and does not visit folders created just above it.
void MirrorFolders(const fs::path& srcRoot, const fs::path& destRoot, Progress::Report report) {
    const TreeListing destFolders = ListTree(destRoot, IsFolderEntry);
    const TreeListing srcFolders = ListTree(srcRoot, IsFolderEntry);
    Progress progress(report, destFolders.entries.size() + srcFolders.entries.size());

    for (const auto& folder : srcFolders.entries) {
        progress.Step(folder.full);
        // create_directories makes missing parents too, so the order of the listing does not
        // matter.
        if (!destFolders.Contains(folder.relative))
            fs::create_directories(destRoot / folder.relative);
    }
    for (const auto& folder : destFolders.entries) {
        progress.Step(folder.full);
        // This form of exists answers false instead of throwing, so a folder whose state cannot be
        // read is passed over as well.
        std::error_code error;
        // A folder inside one removed before is already gone.
        if (srcFolders.Contains(folder.relative) || !fs::exists(folder.full, error)) continue;
        fs::remove_all(folder.full);
        Log::DebugFormat("Remove Directory {0}", folder.full.string());
    }
}

// Expects MirrorFolders to have run: copy_file does not create the folder of its target. An
// excluded file is left alone on both sides, neither copied from the source nor removed from the
// destination.
void MirrorFiles(const fs::path& srcRoot, const fs::path& destRoot,
                 const std::vector<std::string>& excluded, Progress::Report report) {
    const TreeListing destFiles = ListTree(destRoot, IsFileEntry);
    const TreeListing srcFiles = ListTree(srcRoot, IsFileEntry);
    Progress progress(report, destFiles.entries.size() + srcFiles.entries.size());

    for (const auto& file : srcFiles.entries) {
        progress.Step(file.full);
        // Checked after Step, so that excluded files still count and the fraction reaches 1.
        if (IsExcluded(file.full, excluded)) continue;
        const fs::path target = destRoot / file.relative;
        // Content decides, not time stamps: a source file saved again with the same bytes is not
        // copied. A file the destination lacks skips the comparison, which would fail on the
        // missing target.
        if (destFiles.Contains(file.relative) && SameContent(file.full, target)) continue;
        // Without overwrite_existing, copy_file reports an error when the target exists, as it
        // does for each changed file.
        fs::copy_file(file.full, target, fs::copy_options::overwrite_existing);
        Log::Debug("Copy File " + target.string());
    }
    for (const auto& file : destFiles.entries) {
        progress.Step(file.full);
        if (IsExcluded(file.full, excluded) || srcFiles.Contains(file.relative)) continue;
        fs::remove(file.full);
        Log::Debug("Remove File " + file.full.string());
    }
}

// Hands a message back to the pool however its delivery ends.
struct BackToPool {
    std::shared_ptr<FileUtils::SyncMessageData> data;
    // Runs on an early return and when the callback throws. Once pushed, the message can be taken
    // and rewritten by the worker, so it must not be read afterwards.
    ~BackToPool() { FileUtils::objectPoolSyncMessageData().push(std::move(data)); }
};

}  // namespace

// The flag is all the worker looks at; the function object itself is read in DeliverSyncMessage,
// without a lock, so it must be set on the thread that delivers. An empty callback clears the flag
// and stops new messages at their source.
void FileUtils::SetOnMirrorCallback(MirrorCallback callback) {
    onMirrorCallback_ = std::move(callback);
    hasMirrorCallback_.store(static_cast<bool>(onMirrorCallback_), std::memory_order_release);
}

tbb::concurrent_queue<std::shared_ptr<FileUtils::SyncMessageData>>&
FileUtils::objectPoolSyncMessageData() {
    // Made on first use, which the language guards against two threads arriving together. It grows
    // only when a message is needed while all others are still under way.
    static tbb::concurrent_queue<std::shared_ptr<SyncMessageData>> pool;
    return pool;
}

Orvel::Task<void> FileUtils::MirrorFolder(std::string srcPath, std::string destPath,
                                          std::optional<std::string> excludeFiles) {
    if (!IsDirectory(srcPath))
        throw std::runtime_error("failed to MirrorFolder: invalid src path " + srcPath);
    const fs::path srcRoot = FullPath(srcPath);
    const fs::path destRoot = FullPath(destPath);
    CreateDirectoryLogged(destRoot);
    RunOnUIThread::Instance();  // made here, on the main thread, before the worker posts
    if (!excludeFiles) throw std::invalid_argument("failed to MirrorFolder: no excludeFiles given");

    // The worker gets its own copies of the roots and the list, so it does not depend on this
    // coroutine's locals. ".a;.b" becomes the two extensions ".a" and ".b".
    auto body = Orvel::RunOnWorker([srcRoot, destRoot, excluded = Split(*excludeFiles, ';')] {
        MirrorBody(srcRoot, destRoot, excluded);
    });
    co_await body;
}

// Folders go first: new ones must exist before files are copied into them, and removed ones take
// their files along before the destination's files are listed. Each pass counts for itself, so the
// progress runs up to 1 twice.
void FileUtils::MirrorBody(const fs::path& srcRoot, const fs::path& destRoot,
                           const std::vector<std::string>& excluded) {
    ReportProgress("Scaning folders...", 0);
    MirrorFolders(srcRoot, destRoot, &FileUtils::ReportProgress);
    MirrorFiles(srcRoot, destRoot, excluded, &FileUtils::ReportProgress);
}

void FileUtils::ReportProgress(const std::string& message, float progress) {
    if (!hasMirrorCallback_.load(std::memory_order_acquire)) return;
    std::shared_ptr<SyncMessageData> data;
    // A pooled message still carries its last values, so type, text and progress are all written
    // before it is posted.
    if (!objectPoolSyncMessageData().try_pop(data)) data = std::make_shared<SyncMessageData>();
    data->Type = SyncMessageData::MessageType::OnProgress;
    data->Message = message;
    data->Progress = progress;
    RunOnUIThread::Instance().Post(&FileUtils::DeliverSyncMessage, std::move(data));
}

void FileUtils::DeliverSyncMessage(const std::any& state) {
    BackToPool message{std::any_cast<std::shared_ptr<SyncMessageData>>(state)};
    if (message.data->Type != SyncMessageData::MessageType::OnProgress) return;
    // A copy: the callback may set another one while it runs.
    const MirrorCallback callback = onMirrorCallback_;
    // The callback may have been cleared after this message was posted; then the message just
    // returns to the pool.
    if (callback) callback(message.data->Message, message.data->Progress);
}

}  // namespace Framework
