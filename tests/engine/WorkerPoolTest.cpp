#include "engine/WorkerPool.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

using Orvel::WorkerPool;

// Holds the process to the first `count` CPUs it may use; false when it may
// use fewer.
bool KeepCpus(int count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    cpu_set_t kept;
    CPU_ZERO(&kept);
    for (int cpu = 0, found = 0; cpu < CPU_SETSIZE && found < count; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        CPU_SET(cpu, &kept);
        ++found;
    }
    return CPU_COUNT(&kept) == count && ::sched_setaffinity(0, sizeof kept, &kept) == 0;
}

// Whether `count` pieces of work run at the same time: each waits until all
// have started (with a generous bound, so that too few workers fail rather
// than hang).
bool RunTogether(int count) {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int met = 0;
    for (int i = 0; i < count; ++i) {
        WorkerPool::Run([&] {
            std::unique_lock lock(mutex);
            ++started;
            changed.notify_all();
            if (changed.wait_for(lock, std::chrono::seconds(20), [&] { return started == count; }))
                ++met;
        });
    }
    WorkerPool::WaitIdle();
    return met == count;
}

std::string ReadAll(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// The pool is made once per process, so each case runs in a process of its
// own, held to fewer CPUs than the machine has before the pool exists.
class WorkerPoolTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(WorkerPoolTest, SizesItselfFromTheCpusTheProcessMayUse) {
    cpu_set_t allowed;
    ASSERT_EQ(0, ::sched_getaffinity(0, sizeof allowed, &allowed));
    if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "needs two CPUs";
    EXPECT_EXIT(
        {
            // What the threading library prints goes to a file to be read.
            const std::string errors = (std::filesystem::temp_directory_path() /
                                        ("worker-pool-" + std::to_string(::getpid()) + ".txt"))
                                           .string();
            if (!KeepCpus(2) || !std::freopen(errors.c_str(), "w", stderr)) std::_Exit(2);
            const bool sized = WorkerPool::Concurrency() == 2;
            const bool together = RunTogether(2);
            std::fflush(stderr);
            const bool quiet = ReadAll(errors).empty();
            std::remove(errors.c_str());
            std::_Exit(sized && together && quiet ? 0 : 10 + sized + 2 * together + 4 * quiet);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
