/*
 * Produces the finished content of a catalog's "M" entries inside the unpacked data tree. Run
 * validates the whole list, locates the installed copies, then takes the files one at a time: one
 * with a ".diff" goes through ApplyPatch, one shipped whole stays as it is for the copy step, and
 * one with neither ends the merge. ApplyPatch checks the old content, patches it and checks the
 * result, with the mode deciding which of these run on workers. The first failure stops the run,
 * and files already finished are recognised by their digest next time.
 */
#include "files/update/PatchMerger.h"

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/SharedBytePool.h"
#include "core/Singleton.h"
#include "files/FileSystem.h"
#include "files/MD5Utils.h"
#include "files/update/Bsdiff40.h"
#include "files/update/FileOpProbe.h"
#include "files/update/StepJob.h"
#include "files/update/UpdateException.h"
#include "files/update/UpdateFileOps.h"

namespace fs = std::filesystem;

namespace {

struct Digests {
    std::optional<std::string> md5;
    std::optional<std::string> src_md5;
};

// files keeps the catalog order for processing and digests is looked up by name. ListModified
// enters each name in both, so the lookup in Run cannot miss.
struct WorkList {
    std::vector<std::string> files;
    std::map<std::string, Digests> digests;
};

WorkList ListModified(const HotfixCatalog& catalog) {
    WorkList work;
    for (std::size_t i = 0; i < catalog.files.size(); ++i) {
        const auto& entry = catalog.files[i];
        // Names under other ops are not checked here; the copy step checks those itself.
        if (!entry || entry->op != "M") continue;
        const std::string where = "hotfix_catalog.json: files[" + std::to_string(i) + "]";
        if (!entry->file) throw std::invalid_argument(where + " has no file name");
        const std::string& file = *entry->file;
        if (!HotfixCatalog::IsSafeFileName(file))
            throw std::invalid_argument(where + ": file name \"" + file +
                                        "\" leaves the patch's folder");
        // emplace answers false for a name already present. Two "M" entries for one file would
        // share a single ".diff" and target, so the catalog is refused rather than one digest
        // winning.
        if (!work.digests.emplace(file, Digests{entry->md5, entry->src_md5}).second)
            throw std::invalid_argument("hotfix_catalog.json lists \"" + file +
                                        "\" more than once as M");
        work.files.push_back(file);
    }
    return work;
}

// Follows links and answers false for a missing path or a folder; other status errors raise
// filesystem_error.
bool IsFile(const std::string& path) {
    return fs::is_regular_file(path);
}

// A buffer of the shared pool for as long as one file is merged.
class RentedBuffer {
public:
    // The destructor gives the buffer back on every way out, exceptions included. Copying is
    // disabled so that one rental means one return.
    explicit RentedBuffer(std::size_t length) : bytes_(SharedBytePool::Shared().Rent(length)) {}
    ~RentedBuffer() { SharedBytePool::Shared().Return(std::move(bytes_)); }
    RentedBuffer(const RentedBuffer&) = delete;
    RentedBuffer& operator=(const RentedBuffer&) = delete;
    std::span<uint8_t> span() { return bytes_; }

private:
    SharedBytePool::Buffer bytes_;
};

[[noreturn]] void Fail(const PatchMerger::LogLine& log, UpdateExceptionCode code,
                       const std::string& message) {
    log(message);
    throw UpdateException(code, message);
}

std::string ReadFailure(const std::string& file, int32_t length, int32_t read) {
    return "failed to read file. " + file + " length=" + std::to_string(length) +
           ", readed=" + std::to_string(read);
}

using InstalledCopy = Framework::FileSystem::InstalledCopy;

// The installed copies the patches apply to, found before any worker job
// starts: finding one may ask the platform about asset packs, which only the
// main thread may (the task forms start on it). A patch that turned up only
// later has none.
std::map<std::string, InstalledCopy> LocateInstalledCopies(const std::vector<std::string>& files,
                                                           const std::string& root) {
    std::map<std::string, InstalledCopy> copies;
    for (const std::string& f : files) {
        if (!IsFile(root + "/" + f + ".diff")) continue;
        copies.emplace(f, Singleton<Framework::FileSystem>::Instance()->LocateInstalledCopy(f));
    }
    return copies;
}

// The references point at Run's parameters and locals. They stay valid while ApplyPatch is
// suspended because Run awaits each file before its loop moves on; starting several at once would
// break that.
struct FileJob {
    const PatchMerger::LogLine& log;
    const std::string& root;
    const std::string& file;
    const Digests& digests;
    PatchMerger::Mode mode;
    const InstalledCopy& installed;
};

Orvel::Task<void> ApplyPatch(FileJob job) {
    // Inline puts nothing on workers and NewThread everything; the remaining mode sends only the
    // digests of result files there and patches on the calling thread.
    const bool newThread = job.mode == PatchMerger::Mode::NewThread;
    const bool workers = job.mode != PatchMerger::Mode::Inline;
    const std::string& f = job.file;
    const std::string patch = job.root + "/" + f + ".diff";
    const std::string dest = fs::absolute(job.root + "/" + f).lexically_normal().string();
    if (!job.digests.md5) throw UpdateException(UpdateExceptionCode::Other, f + " md5 missing");
    const std::string& expected = *job.digests.md5;

    // A result left by an earlier run is kept if its digest is right, without reading the
    // installed copy. Otherwise it is deleted and built again.
    if (IsFile(dest)) {
        auto digest = StepJob(workers, [dest] { return Framework::MD5Utils::GetFileMD5(dest); });
        if (co_await digest == expected) {
            job.log("[热更日志]上次合并被中断了, 文件已经处理了" + dest);
            co_return;
        }
        UpdateFileOps::RemoveTree(dest);
    }

    using Framework::FileSystem;
    // Asks for the length only; a negative answer means there is no installed copy to patch.
    const int32_t length = FileSystem::ReadInstalledCopy(job.installed, {}, 0, 0);
    if (length < 0)
        throw UpdateException(UpdateExceptionCode::OriginFileNotFound,
                              "failed to get file length. " + f);
    RentedBuffer buffer(static_cast<std::size_t>(length));
    const int32_t read = FileSystem::ReadInstalledCopy(job.installed, buffer.span(), 0, length);
    if (read != length)
        throw UpdateException(UpdateExceptionCode::OriginFileNotFound,
                              ReadFailure(f, length, read));
    const std::span<const uint8_t> old = buffer.span().first(static_cast<std::size_t>(length));

    // A missing src_md5 does not skip the check below.
    const std::string source = job.digests.src_md5.value_or("");
    // old is a view into buffer, which must outlive both jobs using it; it does, since each is
    // awaited in this scope.
    auto oldDigest = StepJob(newThread, [old] { return Framework::MD5Utils::GetMD5(old); });
    const std::string computedOld = co_await oldDigest;
    // Checked before any folder or file is made: a patch applied to different old content could
    // not give the right result.
    if (computedOld != source)
        Fail(job.log, UpdateExceptionCode::UpdateFileMD5Error,
             f + " src md5 dismatch!!! " + source + " , " + computedOld);

    UpdateFileOps::MakeFolders(fs::path(dest).parent_path().string());
    std::optional<std::string> failure;
    // The system_error handler must come first, being the more derived type. A full disk leaves
    // from it at once with its own code; other errors are noted and raised after the try as
    // BsdiffApplyFailed.
    try {
        if (newThread) job.log("合并开始");
        auto apply = StepJob(newThread, [old, patch, dest] {
            FileOpProbe::Reach("write", dest);
            Bsdiff40::Apply(old, patch, dest);
        });
        co_await apply;
        if (newThread) job.log("合并结束");
    } catch (const std::system_error& e) {
        // A full disk is no fault of the patch: the scripts must learn that
        // space is missing, not fetch the same patch again.
        if (IsDiskFull(e.code()))
            throw UpdateException(UpdateExceptionCode::DiskSpaceNotEnough, FullDescription(e));
        failure = FullDescription(e);
    } catch (const std::exception& e) {
        failure = FullDescription(e);
    }
    if (failure) Fail(job.log, UpdateExceptionCode::BsdiffApplyFailed, f + " bsdiff apply failed");

    // The file is read back from disk for this digest. On a mismatch it stays there, and the next
    // run deletes it at the check near the top.
    auto newDigest = StepJob(workers, [dest] { return Framework::MD5Utils::GetFileMD5(dest); });
    const std::string computed = co_await newDigest;
    if (computed != expected)
        Fail(job.log, UpdateExceptionCode::UpdateFileMD5Error,
             f + " md5 dismatch!!! " + expected + " , " + computed);
}

}  // namespace

Orvel::Task<void> PatchMerger::Run(LogLine log, std::string srcRootPath,
                                   std::shared_ptr<const HotfixCatalog> catalog, Mode mode,
                                   Progress progress) {
    if (!catalog) throw std::invalid_argument("no hotfix catalog to merge");
    // All "M" entries are checked here, so a bad name in the last one raises before the first file
    // changes.
    const WorkList work = ListModified(*catalog);
    const auto installed = LocateInstalledCopies(work.files, srcRootPath);
    const auto total = static_cast<int32_t>(work.files.size());
    // Three files report (3,0), (3,1), (3,2), (3,3). Each number is sent before its file is worked
    // on, so (3,3) means the third has begun, not that the merge is done.
    if (progress) progress(total, 0);
    for (int32_t i = 0; i < total; ++i) {
        const std::string& f = work.files[static_cast<std::size_t>(i)];
        if (progress) progress(total, i + 1);
        log("[热更日志]BSDiff合并开始咯" + f);
        // The ".diff" is looked for first: after an earlier run the finished file lies beside it,
        // and ApplyPatch must verify that file's digest.
        if (IsFile(srcRootPath + "/" + f + ".diff")) {
            const auto found = installed.find(f);
            // Without a located copy an empty one is passed on, leaving ApplyPatch to deal with
            // it.
            const InstalledCopy copy = found != installed.end() ? found->second : InstalledCopy{};
            auto file = ApplyPatch({log, srcRootPath, f, work.digests.at(f), mode, copy});
            co_await file;
            continue;
        }
        if (IsFile(srcRootPath + "/" + f)) {
            log("[热更日志]全量热更" + f + ", 啥也不处理，等着拷贝就行");
            continue;
        }
        Fail(log, UpdateExceptionCode::Fatal,
             "[热更日志]diff or file missing:" + srcRootPath + "/" + f);
    }
}
