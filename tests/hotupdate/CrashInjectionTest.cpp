#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "HotUpdateFixture.h"
#include "files/update/FileOpProbe.h"

namespace fs = std::filesystem;

namespace {

using Served = PatchedPackages::Served;

// Exit codes of the children.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kMix = 2;
constexpr int kStopped = 77;
constexpr int kServedOld = 10;
constexpr int kServedNew = 11;

// The probe's target, set in the child before the road starts.
std::atomic<long> g_reached{0};
long g_stopAt = 0;

// Stops the process dead right before the n-th file operation, leaving on
// the disk whatever the operations before it left, as a crash would.
void StopAtTarget(std::string_view kind, std::string_view path) {
    if (++g_reached < g_stopAt) return;
    const std::string note = "stopped before " + std::string(kind) + " " + std::string(path);
    [[maybe_unused]] const ssize_t ignored =
        ::write(ChildProcess::ReportFd(), note.data(), note.size());
    ::_exit(kStopped);
}

// "stopped before rename /data/..." gives "rename".
std::string KindOf(const std::string& report) {
    const std::string words = report.substr(std::string_view("stopped before ").size());
    return words.substr(0, words.find(' '));
}

std::string Why(const UpdateStepResult& result) {
    return result.error ? result.error->what() : "failed without an error";
}

class CrashInjectionTest : public HotUpdateFixture {
protected:
    void Restore(const std::string& saved) const {
        fs::remove_all(files.data());
        fs::copy(saved, files.data(), fs::copy_options::recursive);
    }

    // The road from the step record on, stopped at the n-th file operation.
    int RunRoadStoppingAt(long n, std::string& report) const {
        g_stopAt = n;
        FileOpProbe::SetObserver(StopAtTarget);
        const UpdateStepResult result = road.RunToEnd();
        FileOpProbe::SetObserver(nullptr);
        if (result.result) return kDone;
        report = Why(result);
        return kFailed;
    }

    // A start after the stop: one whole version is served; then the road
    // is run on from where the record says.
    int StartAndRunOn(std::string& report) const {
        PatchedPackages::Boot();
        const Served served = packages.Judge(*Files(), report);
        if (served == Served::Mix) return kMix;
        const UpdateStepResult result = road.RunToEnd();
        if (!result.result) {
            report = "the road did not run on: " + Why(result);
            return kFailed;
        }
        return served == Served::Old ? kServedOld : kServedNew;
    }

    int StartServesNew(std::string& report) const {
        PatchedPackages::Boot();
        return packages.Judge(*Files(), report) == Served::New ? kDone : kFailed;
    }

    ScratchDir saved{"crash-injection"};
};

TEST_F(CrashInjectionTest, AStopAtAnyFileOperationLeavesOneWholeVersionAndTheRoadFinishes) {
    ASSERT_EQ(1, ChildProcess::ThreadCount()) << "forking needs a single-threaded test process";
    // The game has started before it updates, which wrote the first record.
    const auto firstStart = ChildProcess::Run([](std::string&) {
        PatchedPackages::Boot();
        return kDone;
    });
    ASSERT_TRUE(firstStart.ExitedWith(kDone)) << firstStart.Describe();
    const std::string pristine = saved / "data";
    fs::copy(files.data(), pristine, fs::copy_options::recursive);

    std::set<Served> seen;
    std::set<std::string> kinds;  // of the operations stopped before
    for (long n = 1;; ++n) {
        SCOPED_TRACE("stop before file operation " + std::to_string(n));
        Restore(pristine);
        const auto stopped =
            ChildProcess::Run([&](std::string& report) { return RunRoadStoppingAt(n, report); });
        if (stopped.ExitedWith(kDone)) break;  // the road needs fewer operations than n
        ASSERT_TRUE(stopped.ExitedWith(kStopped)) << stopped.Describe();
        kinds.insert(KindOf(stopped.report));

        const auto next =
            ChildProcess::Run([&](std::string& report) { return StartAndRunOn(report); });
        ASSERT_TRUE(next.ExitedWith(kServedOld) || next.ExitedWith(kServedNew))
            << stopped.report << "\n"
            << next.Describe();
        seen.insert(next.ExitedWith(kServedOld) ? Served::Old : Served::New);

        const auto after =
            ChildProcess::Run([&](std::string& report) { return StartServesNew(report); });
        ASSERT_TRUE(after.ExitedWith(kDone)) << stopped.report << "\n" << after.Describe();
    }
    // The road ran whole in the last child; a start after it serves the patch.
    const auto finished =
        ChildProcess::Run([&](std::string& report) { return StartServesNew(report); });
    EXPECT_TRUE(finished.ExitedWith(kDone)) << finished.Describe();
    // Stops both before and after the point of no return were reached.
    EXPECT_TRUE(seen.contains(Served::Old));
    EXPECT_TRUE(seen.contains(Served::New));
    // Every kind of change the road makes was a place to stop.
    for (const char* kind : {"mkdir", "remove", "rename", "unpack", "write"})
        EXPECT_TRUE(kinds.contains(kind)) << kind;
}

}  // namespace
