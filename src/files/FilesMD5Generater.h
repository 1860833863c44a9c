#pragma once
// Digests a whole set of files in parallel: paths are queued, then a run
// starts up to m_TaskCount workers that take paths off the queue until it is
// empty. The queue and the result map are the only shared state.
//
//     FilesMD5Generater generater(10);
//     for (auto& path : paths) generater.AddFile(path);
//     co_await generater.RunByTask();
//     for (auto& [path, digestAndSize] : generater.FileMD5s()) ...
//
// A run may also start while paths are still being found (a folder being
// listed): between BeginAdding and EndAdding, all m_TaskCount workers start
// and those that find the queue empty wait for more paths instead of ending.
//
// The generater must outlive its run.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include <tbb/concurrent_unordered_map.h>

#include "engine/Task.h"

class FilesMD5Generater {
public:
    // Path as queued -> (digest text, size in bytes).
    using FileMD5Map = tbb::concurrent_unordered_map<std::string, std::pair<std::string, int32_t>>;

    explicit FilesMD5Generater(int32_t taskCount) : m_TaskCount(taskCount) {}

    void AddFile(std::string fileName) { m_FileQueue.Push(std::move(fileName)); }
    // Before RunByTask. EndAdding must follow once every path is queued, or
    // the run never completes.
    void BeginAdding() { m_FileQueue.Open(); }
    void EndAdding() { m_FileQueue.Close(); }

    // Digests everything queued (and, while adding, everything queued until
    // EndAdding) and completes on the main thread once the last worker has
    // ended. A file that cannot be read stops the worker that took it; the
    // others empty the queue, then the task fails with the first such error.
    // Results already added stay.
    Orvel::Task<void> RunByTask();

    const FileMD5Map& FileMD5s() const { return m_FileMD5s; }

private:
    // First in, first out, under a lock held only to move one path. (A
    // lock-free queue that makes each taker wait its turn behind the taker
    // before it spins whenever one of them is preempted, which a busy machine
    // does all the time.)
    class PathQueue {
    public:
        void Push(std::string path);
        // The next path. While open, an empty queue is waited on; closed and
        // empty answers false.
        bool Pop(std::string& path);
        void Open();
        void Close();
        bool IsOpen();
        std::size_t Size();

    private:
        std::mutex mutex_;
        std::condition_variable added_;
        std::deque<std::string> paths_;
        bool open_ = false;
        int waiting_ = 0;
    };

    static Orvel::Task<void> RunWorker(FilesMD5Generater* generater);
    // One worker's loop, on a worker thread.
    void DigestQueuedFiles();
    void DigestFile(const std::string& path);

    PathQueue m_FileQueue;
    FileMD5Map m_FileMD5s;
    int32_t m_TaskCount;
};
