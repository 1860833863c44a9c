/*
 * Runs a group of workers over one shared queue of paths. RunByTask chooses their number, starts
 * them through RunWorker and awaits them in turn; each loops in DigestQueuedFiles until Pop
 * answers false. The queue has its own lock and the results go into a concurrent map, so the
 * digests themselves run unlocked.
 */
#include "files/FilesMD5Generater.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

#include "files/MD5Utils.h"
#include "files/ReadOnlyFile.h"

Orvel::Task<void> FilesMD5Generater::RunByTask() {
    const auto queued = static_cast<int64_t>(m_FileQueue.Size());
    const bool adding = m_FileQueue.IsOpen();
    // While paths are still being added, the present size says nothing about the work to come.
    // Otherwise 3 queued paths with m_TaskCount 10 start 3 workers, and an empty queue starts
    // none.
    const int64_t workerCount = adding ? m_TaskCount : std::min<int64_t>(m_TaskCount, queued);

    std::vector<Orvel::Task<void>> workers;
    for (int64_t i = 0; i < workerCount; ++i) workers.push_back(RunWorker(this));

    // Every worker is waited for before the run ends, so none outlives it.
    std::exception_ptr firstError;
    for (auto& worker : workers) {
        try {
            co_await worker;
        } catch (const std::exception&) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
}

Orvel::Task<void> FilesMD5Generater::RunWorker(FilesMD5Generater* generater) {
    co_await Orvel::RunOnWorker([generater] { generater->DigestQueuedFiles(); });
}

void FilesMD5Generater::DigestQueuedFiles() {
    std::string path;
    while (m_FileQueue.Pop(path)) DigestFile(path);
}

void FilesMD5Generater::DigestFile(const std::string& path) {
    Framework::ReadOnlyFile file(path);
    const int64_t length = file.Length();
    // Sizes are carried as 32-bit counts; a larger file would be recorded
    // with a wrong size.
    if (length > std::numeric_limits<int32_t>::max())
        throw std::length_error("FilesMD5Generater: file too large to record: " + path);
    std::string digest = Framework::MD5Utils::GetFileMD5(file);
    // insert keeps an existing entry, so for a path queued twice the first result stays.
    m_FileMD5s.insert({path, {std::move(digest), static_cast<int32_t>(length)}});
}

void FilesMD5Generater::PathQueue::Push(std::string path) {
    std::lock_guard lock(mutex_);
    paths_.push_back(std::move(path));
    // waiting_ changes under the same lock, so a Pop that is not counted here will find the path
    // itself.
    if (waiting_ > 0) added_.notify_one();
}

bool FilesMD5Generater::PathQueue::Pop(std::string& path) {
    std::unique_lock lock(mutex_);
    if (paths_.empty() && open_) {
        ++waiting_;
        added_.wait(lock, [this] { return !paths_.empty() || !open_; });
        --waiting_;
    }
    // Closing does not drop paths: those left are still handed out, and only then does Pop answer
    // false.
    if (paths_.empty()) return false;
    path = std::move(paths_.front());
    paths_.pop_front();
    return true;
}

void FilesMD5Generater::PathQueue::Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
}

void FilesMD5Generater::PathQueue::Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
    added_.notify_all();
}

bool FilesMD5Generater::PathQueue::IsOpen() {
    std::lock_guard lock(mutex_);
    return open_;
}

std::size_t FilesMD5Generater::PathQueue::Size() {
    std::lock_guard lock(mutex_);
    return paths_.size();
}
