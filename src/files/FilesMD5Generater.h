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
// The generater must outlive its run.
#include <cstdint>
#include <string>
#include <utility>

#include <tbb/concurrent_queue.h>
#include <tbb/concurrent_unordered_map.h>

#include "engine/Task.h"

class FilesMD5Generater {
public:
    // Path as queued -> (digest text, size in bytes).
    using FileMD5Map = tbb::concurrent_unordered_map<std::string, std::pair<std::string, int32_t>>;

    explicit FilesMD5Generater(int32_t taskCount) : m_TaskCount(taskCount) {}

    void AddFile(std::string fileName) { m_FileQueue.push(std::move(fileName)); }

    // Digests everything queued and completes on the main thread once the
    // last worker has ended. A file that cannot be read stops the worker that
    // took it; the others empty the queue, then the task fails with the first
    // such error. Results already added stay.
    Orvel::Task<void> RunByTask();

    const FileMD5Map& FileMD5s() const { return m_FileMD5s; }

private:
    static Orvel::Task<void> RunWorker(FilesMD5Generater* generater);
    // One worker's loop, on a worker thread.
    void DigestQueuedFiles();
    void DigestFile(const std::string& path);

    tbb::concurrent_queue<std::string> m_FileQueue;
    FileMD5Map m_FileMD5s;
    int32_t m_TaskCount;
};
