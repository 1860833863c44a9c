/*
 * Drives the download and file-size tasks from Lua against a local HTTP server and checks the
 * result table, the progress reports and the file left on disk. A script builds a task into the
 * global `tab`, hands it to `_OnLuaStart` with a Lua table as listener, and engine frames then run
 * until a table lands in `results`. The C++ side reads everything back from Lua globals, which
 * keep growing within a test, so a test that starts a second task empties `results` first. The
 * route handlers run on the server's threads, which is why the recorded Range headers sit behind a
 * mutex.
 */
#include "files/net/TabHttp.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ScriptBindings.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "core/tasks/CSTab.h"
#include "core/tasks/TimerMgr.h"
#include "engine/Engine.h"
#include "engine/EngineFixture.h"
#include "engine/HttpTestServer.h"
#include "engine/Time.h"
#include "files/MD5Utils.h"
#include "files/ScratchDir.h"
#include "files/ScriptBindings.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"

namespace {

using namespace std::chrono_literals;

// 3145745 bytes. The odd 17 keep the length off a power-of-two block boundary, so a lost or
// doubled tail shows in both size and digest.
const std::string kFile = Pattern(3 * 1024 * 1024 + 17);

// The scripts' task class: each result table goes to `results`, each
// progress report to `progress` (the callback's) and `notes` (the task's);
// `Start(tab)` starts a task as the scripts do.
constexpr const char* kScripts = R"(
results, progress, notes, stops, errors = {}, {}, {}, 0, {}
Task = {}
Task.__index = Task
function Task:onCSReturn(result) results[#results + 1] = result end
function Task:onCSStop() stops = stops + 1 end
function Task:onCSNotify(value) notes[#notes + 1] = value end
function Task:printCSTabError(text) errors[#errors + 1] = text end
function Report(bytes) progress[#progress + 1] = bytes end
function Start(tab) local task = setmetatable({}, Task); tab:_OnLuaStart(task); return task end
)";

class HttpTasksTest : public EngineTest {
protected:
    // The engine comes up first, and leftover pooled singletons are dropped so that no earlier
    // test's state carries over. The bindings must be registered before a test's script names
    // Host.TabHttp.
    void SetUp() override {
        EngineTest::SetUp();
        SingletonPool::PurgeAllInstances();
        Singleton<TimerMgr>::Instance();
        env.Register(RegisterCoreBindings);
        env.Register(RegisterNetBindings);
        env.DoString(kScripts);
        Serve();
    }
    // Undoes SetUp backwards: the singletons go while the Lua environment still exists, and the
    // environment goes before the engine.
    void TearDown() override {
        SingletonPool::PurgeAllInstances();
        env.Dispose();
        EngineTest::TearDown();
    }

    // Each route plays one kind of server behaviour. httplib answers HEAD through the Get handlers
    // too, so the same routes serve the size queries.
    void Serve() {
        auto& s = http.server();
        // Answers a Range with 206 and the rest of the file.
        s.Get("/file", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_content(kFile, "application/octet-stream");
        });
        // Hangs up half-way unless asked for a range.
        s.Get("/flaky", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            if (req.has_header("Range")) return res.set_content(kFile, "application/octet-stream");
            res.set_content_provider(kFile.size(), "application/octet-stream",
                                     [](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // Returning false drops the connection. Half of the file
                                         // is 1572872 bytes, and 24 writes of 65536 reach 1572864,
                                         // just below it, so a 25th goes out and the body ends at
                                         // 1638400 of the 3145745 bytes announced.
                                         if (offset >= kFile.size() / 2) return false;
                                         sink.write(kFile.data() + offset,
                                                    std::min<size_t>(length, 64 * 1024));
                                         return true;
                                     });
        });
        s.Get("/ignores-range", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            // httplib cuts the body by the parsed ranges, not by the header text, so emptying them
            // makes it send the whole file with status 200. The handler gets a const request,
            // hence the cast.
            const_cast<httplib::Request&>(req).ranges.clear();
            res.set_content(kFile, "application/octet-stream");
        });
        // Promises more than it sends, then hangs up.
        s.Get("/long-length", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kFile.size() + 1000, "application/octet-stream",
                                     [](size_t offset, size_t length, httplib::DataSink& sink) {
                                         if (offset >= kFile.size()) return false;
                                         // The announced length is 1000 bytes more than the file,
                                         // so the write is capped at what is left of kFile;
                                         // otherwise it would read past the string's end.
                                         sink.write(kFile.data() + offset,
                                                    std::min(length, kFile.size() - offset));
                                         return true;
                                     });
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("internal error", "text/plain");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Must outlast the one-second time-out that the /slow case passes.
            http.Sleep(3s);
            res.set_content("late", "text/plain");
        });
        // Holds the answer until the test opens the gate, so a test can run a known number of
        // frames with the request surely unanswered.
        s.Get("/gated", [this](const httplib::Request&, httplib::Response& res) {
            http.WaitForGate();
            res.set_content(kFile, "application/octet-stream");
        });
        // Redirects to itself, so the client can only end by giving up on redirects.
        s.Get("/loop",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        // A chunked answer carries no Content-Length; the size query is expected to report 0 for
        // it.
        s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                sink.done();
                return true;
            });
        });
        s.Get("/bad-length", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Length", "12abc");
        });
        // 1099511627776 bytes, too large for 32 bits, and the shift needs the ull for the same
        // reason. A HEAD needs only the header, so the provider has nothing to supply.
        s.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1ull << 40, "application/octet-stream",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
        });
    }

    // A missing header reads as an empty string, so a request for the whole file is recorded as ""
    // and still counts as an entry.
    void Record(const httplib::Request& req) {
        std::lock_guard lock(mutex);
        ranges.push_back(req.get_header_value("Range"));
    }
    // Copies under the lock, so the caller can compare the list while the server goes on
    // recording.
    std::vector<std::string> Ranges() {
        std::lock_guard lock(mutex);
        return ranges;
    }

    // Makes the task in the scripts (so through the binding) and starts it.
    void Start(const std::string& make) { env.DoString("tab = " + make + "\ntask = Start(tab)"); }
    // `rest` is pasted into the script after the callback: the first byte to fetch, the
    // milliseconds between reports, then the time-out in seconds. For example ", 1000, 0" resumes
    // at byte 1000 and reports every frame. The url and file stand in single quotes, so neither
    // may contain a quote or a backslash.
    void Download(const std::string& path, const std::string& file, const std::string& rest = "") {
        Start("Host.TabHttp.TabDownloadFile('" + http.Url(path) + "', '" + file + "', Report" +
              rest + ")");
    }
    // Looks only at whether `results` has an entry. A table left from an earlier task would end
    // the wait before the new task had done anything.
    bool RunUntilResult() {
        return RunFramesUntil([&] { return Eval<int>("return #results") > 0; });
    }
    // `code` is a whole chunk and needs its own `return`.
    template <class T>
    T Eval(const std::string& code) {
        return LuaTest::Eval<T>(env, code);
    }
    std::vector<uint64_t> Progress() { return Eval<std::vector<uint64_t>>("return progress"); }
    // The first result table, as "key=value" pairs in a fixed order.
    std::string Result() {
        // Absent keys are left out while false values stay, so comparing the whole string also
        // proves that no unexpected `exception` or size was set. The fixed key list is needed
        // because pairs() promises no order.
        return Eval<std::string>(R"(
            local r = results[1]
            local out = {}
            for _, k in ipairs({"result", "isSuccess", "size", "webRequestResult", "exception"}) do
                if r[k] ~= nil then out[#out + 1] = k .. "=" .. tostring(r[k]) end
            end
            return table.concat(out, " "))");
    }

    HttpTestServer http;
    Lua::Env env;
    ScratchDir dir{"http-tasks"};
    std::mutex mutex;
    // One entry for each request to /file, /flaky and /ignores-range, in order of arrival; the
    // other routes record nothing.
    std::vector<std::string> ranges;
};

// The older file is shorter and different, so the digest fails if any of it survives.
TEST_F(HttpTasksTest, FreshDownloadReplacesTheFileAndReportsProgress) {
    const std::string file = dir.Write("save/file.bin", "an older, shorter file");
    Download("/file", file);
    ASSERT_TRUE(RunUntilResult());
    EXPECT_EQ(Result(), "result=true webRequestResult=1");
    EXPECT_EQ(Framework::MD5Utils::GetFileMD5(file), Framework::MD5Utils::GetMD5(kFile));
    // One request, and it asked for no range even though a file was already there: the start
    // offset comes from the caller, not from the disk.
    EXPECT_EQ(Ranges(), std::vector<std::string>{""});
    const auto progress = Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0u);  // right after the send
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // An upper bound only, since the last report may come before the last bytes do.
    EXPECT_LE(progress.back(), kFile.size());
    EXPECT_EQ(Eval<std::vector<uint64_t>>("return notes"), progress);
    // Ending normally goes through onCSReturn and leaves onCSStop uncalled.
    EXPECT_EQ(Eval<int>("return stops"), 0);
}

TEST_F(HttpTasksTest, InterruptedDownloadResumesToAnIdenticalFile) {
    const std::string file = dir / "resumed.bin";
    Download("/flaky", file);
    ASSERT_TRUE(RunUntilResult());
    EXPECT_EQ(Result(), "result=false webRequestResult=2");
    // The part's size depends on how much arrived before the break, so it is measured. It must lie
    // strictly between nothing and everything, or the second download would not test a resume.
    const uint64_t part = std::filesystem::file_size(file);
    ASSERT_GT(part, 0u);
    ASSERT_LT(part, kFile.size());

    // Without this, RunUntilResult would return at once on the first failure, and progress.front()
    // would be the first run's 0.
    env.DoString("results, progress = {}, {}");
    Download("/flaky", file, ", " + std::to_string(part) + ", 0");
    ASSERT_TRUE(RunUntilResult());
    EXPECT_EQ(Result(), "result=true webRequestResult=1");
    // The range is open-ended. With a part of 1638400 bytes the server would send the remaining
    // 1507345.
    EXPECT_EQ(Ranges().back(), "bytes=" + std::to_string(part) + "-");
    EXPECT_EQ(Framework::MD5Utils::GetFileMD5(file), Framework::MD5Utils::GetMD5(kFile));
    const auto progress = Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), part);  // the file so far, before anything new arrived
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.back(), kFile.size());
}

// The 1000 bytes on disk are a true start of the file, but the server sends everything from byte
// 0. Appending that answer would give 3146745 bytes, so the task has to start the file over.
TEST_F(HttpTasksTest, ServerIgnoringTheRangeStillYieldsTheRightFile) {
    const std::string file = dir.Write("ignored.bin", kFile.substr(0, 1000));
    Download("/ignores-range", file, ", 1000, 0");
    ASSERT_TRUE(RunUntilResult());
    EXPECT_EQ(Result(), "result=true webRequestResult=1");
    EXPECT_EQ(Ranges(), std::vector<std::string>{"bytes=1000-"});
    EXPECT_EQ(std::filesystem::file_size(file), kFile.size());
    EXPECT_EQ(Framework::MD5Utils::GetFileMD5(file), Framework::MD5Utils::GetMD5(kFile));
    // Progress must not add the 1000 bytes on disk to a body that already contains them.
    for (uint64_t bytes : Progress()) EXPECT_LE(bytes, kFile.size());
}

TEST_F(HttpTasksTest, FailedDownloadsReportTheirResultCode) {
    struct Case {
        const char* path;
        const char* rest;
        const char* result;
        std::optional<std::string> file;  // what the file holds afterwards
    };
    // An HTTP error status gives code 3; a time-out, an endless redirect or a body cut short gives
    // code 2.
    const Case cases[] = {
        // Nothing of a failed answer reaches the file, and the older file is gone.
        {"/missing", "", "result=false webRequestResult=3", std::nullopt},
        {"/slow", ", 0, 500, 1", "result=false webRequestResult=2", std::nullopt},  // 1 s time-out
        {"/loop", "", "result=false webRequestResult=2", std::nullopt},
        // Every byte arrived, but fewer than promised: not a success.
        {"/long-length", "", "result=false webRequestResult=2", kFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        env.DoString("results = {}");
        // Written anew for each case, so that a file missing afterwards was removed by the
        // download.
        const std::string file = dir.Write("failed.bin", "kept");
        Download(c.path, file, c.rest);
        ASSERT_TRUE(RunUntilResult());
        EXPECT_EQ(Result(), c.result);
        EXPECT_EQ(std::filesystem::exists(file), c.file.has_value());
        if (c.file) {
            // A plain comparison rather than EXPECT_EQ, which would print megabytes on a mismatch.
            EXPECT_TRUE(ScratchDir::Read(file) == *c.file);
        }
    }
}

// Had the failed download left the 5000 x's behind, the resume would ask from byte 5000 and
// produce a file of the right length with a wrong start. That is why the digest is checked as well
// as the size.
TEST_F(HttpTasksTest, ResumeAfterAFailedFreshDownloadGivesTheRightFile) {
    const std::string file = dir.Write("stale.bin", std::string(5000, 'x'));
    Download("/broken", file);
    ASSERT_TRUE(RunUntilResult());
    EXPECT_EQ(Result(), "result=false webRequestResult=3");

    // The scripts resume from the size of what is there.
    const uint64_t size = std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0;
    env.DoString("results = {}");
    Download("/file", file, ", " + std::to_string(size) + ", 0");
    ASSERT_TRUE(RunUntilResult());
    EXPECT_EQ(Result(), "result=true webRequestResult=1");
    EXPECT_EQ(std::filesystem::file_size(file), kFile.size());
    EXPECT_EQ(Framework::MD5Utils::GetFileMD5(file), Framework::MD5Utils::GetMD5(kFile));
}

TEST_F(HttpTasksTest, ErrorPageOfAResumeLeavesThePartAlone) {
    const std::string file = dir.Write("part.bin", "first half");
    // Offset 10 is the length of "first half". Unlike a fresh download, a failed resume must keep
    // the file, since it is what the next attempt builds on.
    Download("/missing", file, ", 10");
    ASSERT_TRUE(RunUntilResult());
    EXPECT_EQ(Result(), "result=false webRequestResult=3");
    EXPECT_EQ(ScratchDir::Read(file), "first half");
}

// The closed gate keeps the task alive, so the count is exact: 1 report at the send, 1 in the
// first frame and 9 in the loop make 11.
TEST_F(HttpTasksTest, ZeroIntervalReportsOncePerFrame) {
    Download("/gated", dir / "gated.bin", ", 0, 0");
    Orvel::Engine::RunFrame(0.016f);
    for (int i = 0; i < 9; ++i) Orvel::Engine::RunFrame(0.016f);
    EXPECT_EQ(Progress().size(), 11u);  // one at the send, one in each frame
    http.OpenGate();
    ASSERT_TRUE(RunUntilResult());
    EXPECT_EQ(Result(), "result=true webRequestResult=1");
}

TEST_F(HttpTasksTest, ProgressReachesTheTaskWithoutACallbackToo) {
    Start("Host.TabHttp.TabDownloadFile('" + http.Url("/gated") + "', '" + (dir / "quiet.bin") +
          "', nil, 5, 0)");
    Orvel::Engine::RunFrame(0.016f);
    // One report at the send and one in the frame. Both are 5, the start offset, because nothing
    // has arrived yet.
    EXPECT_EQ(Eval<std::vector<uint64_t>>("return notes"), (std::vector<uint64_t>{5, 5}));
    EXPECT_TRUE(Progress().empty());
    http.OpenGate();
    ASSERT_TRUE(RunUntilResult());
}

// The wait is refused inside Start, so the result is there without a single frame. The report at
// the send comes before the wait, hence exactly one, and code 0 shows that the request had not
// ended.
TEST_F(HttpTasksTest, NegativeIntervalFailsTheTaskAtOnce) {
    Download("/gated", dir / "negative.bin", ", 0, -1");
    ASSERT_EQ(Eval<int>("return #results"), 1);
    EXPECT_EQ(Result(),
              "result=false webRequestResult=0 exception=A wait cannot be negative: -1 ms");
    EXPECT_EQ(Progress().size(), 1u);
    http.OpenGate();
}

// The wait between reports counts game time. The 300 frames add up to 4.8 s and the sleeps to at
// least 0.3 s of real time, both well over the 100 ms interval, yet with the scale at 0 the task
// stays at its first report.
TEST_F(HttpTasksTest, StoppedGameTimeHoldsTheTask) {
    Orvel::Time::SetTimeScale(0);
    Download("/file", dir / "held.bin", ", 0, 100");
    for (int i = 0; i < 300; ++i) {
        Orvel::Engine::RunFrame(0.016f);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(Eval<int>("return #results"), 0);
    EXPECT_EQ(Progress().size(), 1u);
    // Must come before the wait below, or the task would stay held and no result would come.
    Orvel::Time::SetTimeScale(1);
    ASSERT_TRUE(RunUntilResult());
    EXPECT_EQ(Result(), "result=true webRequestResult=1");
}

TEST_F(HttpTasksTest, FailingProgressCallbackEndsTheTaskWithItsError) {
    // Replaced before Download, which passes whatever Report is at that moment. Level 0 stops Lua
    // from putting a source position before the message, so the text can be compared exactly.
    env.DoString("function Report(bytes) error('no room', 0) end");
    Download("/gated", dir / "error.bin");
    ASSERT_EQ(Eval<int>("return #results"), 1);
    EXPECT_EQ(Result(), "result=false webRequestResult=0 exception=no room");
    // The error travels in the result table and is not printed through printCSTabError as well.
    EXPECT_EQ(Eval<int>("return #errors"), 0);
    http.OpenGate();
}

TEST_F(HttpTasksTest, CancelledDownloadAbortsWithoutCallback) {
    const std::string file = dir / "cancelled.bin";
    Download("/gated", file, ", 0, 0");
    Orvel::Engine::RunFrame(0.016f);
    auto tab = env.GetGlobal<std::shared_ptr<CSTab>>("tab");
    // Stopped before the gate opens, so the answer is released only once the task is already
    // cancelled.
    tab->_OnLuaStop();
    http.OpenGate();
    // Real time as well as frames, so that a late answer has a chance to show up wrongly.
    for (int i = 0; i < 50; ++i) {
        Orvel::Engine::RunFrame(0.016f);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(Eval<int>("return #results"), 0);
    EXPECT_EQ(Eval<int>("return stops"), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Both tasks are built but not handed to Start, so stopping them has no request to abort: nothing
// reaches the server and nothing is logged.
TEST_F(HttpTasksTest, CancellingUnstartedTasksDoesNothing) {
    env.DoString("tab = Host.TabHttp.TabDownloadFile('" + http.Url("/file") + "', '" + (dir / "x") +
                 "', nil)\n"
                 "tab:_OnLuaStop()\n"
                 "size = Host.TabHttp.TabGetFileSize('" +
                 http.Url("/file") +
                 "')\n"
                 "size:_OnLuaStop()");
    Orvel::Engine::RunFrame(0.016f);
    EXPECT_TRUE(Ranges().empty());
    EXPECT_EQ(Eval<int>("return #results + stops"), 0);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(HttpTasksTest, FileSizeComesFromContentLength) {
    struct Case {
        std::string url;
        std::string result;
    };
    // /bad-length fails with code 1 because the request itself succeeded and only reading its
    // header did not. The last address has no listener, so the connection fails with code 2.
    const Case cases[] = {
        {http.Url("/file"), "isSuccess=true size=" + std::to_string(kFile.size())},
        {http.Url("/huge"), "isSuccess=true size=1099511627776"},
        {http.Url("/chunked"), "isSuccess=true size=0"},
        {http.Url("/missing"), "isSuccess=false webRequestResult=3"},
        {http.Url("/bad-length"),
         "isSuccess=false webRequestResult=1 exception=Content-Length is not a decimal number: "
         "\"12abc\""},
        {"http://127.0.0.1:1/", "isSuccess=false webRequestResult=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        env.DoString("results = {}");
        Start("Host.TabHttp.TabGetFileSize('" + c.url + "')");
        ASSERT_TRUE(RunUntilResult());
        EXPECT_EQ(Result(), c.result);
    }
    EXPECT_EQ(Ranges(), std::vector<std::string>{""});  // HEAD of /file
}

// Unlike an unstarted query, one in flight logs a single line when stopped. The message ends in a
// space, which belongs to the expected text.
TEST_F(HttpTasksTest, CancelledSizeQueryLogsItsAbort) {
    Start("Host.TabHttp.TabGetFileSize('" + http.Url("/gated") + "')");
    Orvel::Engine::RunFrame(0.016f);
    env.DoString("tab:_OnLuaStop()");
    http.OpenGate();
    for (int i = 0; i < 20; ++i) Orvel::Engine::RunFrame(0.016f);
    EXPECT_EQ(Eval<int>("return #results + stops"), 0);
    const auto lines = log.entries();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "TabHttp abort for request id not done ");
    EXPECT_EQ(lines[0].type, Orvel::LogType::Log);
}

TEST_F(HttpTasksTest, TaskMadeInCppWorksWithoutTheBinding) {
    int reports = 0;
    // The first argument makes the table that the result is written to; the binding supplies it
    // when scripts create the task. `reports` is captured by reference and has to outlive the
    // task.
    auto tab = TabHttp::TabDownloadFile([this] { return env.NewTable(); }, http.Url("/file"),
                                        dir / "cpp.bin", [&reports](uint64_t) { ++reports; });
    // This table has no onCSReturn, so the test watches isStoped and reads the result from
    // outputObj instead of from `results`.
    tab->_OnLuaStart(env.NewTable());
    ASSERT_TRUE(RunFramesUntil([&] { return tab->isStoped; }));
    const auto* table = tab->outputObj.TryGet<Lua::Value>();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->As<Lua::Table>().Get<bool>("result"));
    EXPECT_GE(reports, 1);
}

}  // namespace
