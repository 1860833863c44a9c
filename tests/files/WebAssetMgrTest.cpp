/*
 * Checks a queue of web asset downloads and the rules that turn a base path and a file name into
 * the path of a local copy, first on a manager made for the test, then through Lua. A download
 * call gives the request the next id, appends it to the queue and then runs the new-request
 * callback. Whoever serves the queue reads a request, calls its callbacks and takes it out. Queue,
 * callbacks and local root live in the manager, so the script tests, which share the process's
 * instance, reset it before and after each test.
 */
#include "files/assets/WebAssetMgr.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/ScriptBindings.h"
#include "engine/Debug.h"
#include "files/ScratchDir.h"
#include "files/ScriptBindings.h"
#include "native/LuaEnv.h"
#include "native/LuaError.h"

namespace {

// A manager of the test's own: the process's instance keeps its ids and
// callbacks for the whole process.
class WebAssetMgrTest : public ::testing::Test {
protected:
    void SetUp() override { Orvel::Debug::SetOutputEnabled(false); }

    // Reads the queue anew at each call and keeps its order, so a comparison checks which requests
    // wait and also which comes first.
    std::vector<int32_t> QueuedIds() const {
        std::vector<int32_t> ids;
        for (const auto& request : *web_->GetPendingDownloadRequests())
            ids.push_back(request->requestId);
        return ids;
    }
    // Turns the outcome into text, so a path accepted by mistake shows up as "no error" in the
    // comparison.
    std::string ErrorOf(const std::string& basePath, const std::string& file) const {
        try {
            web_->GetWebLocalPath(basePath, file);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }

    // gtest builds a new fixture object for each test, so each one starts with an empty queue and
    // with 1 as the next id.
    std::shared_ptr<WebAssetMgr> web_ = std::make_shared<WebAssetMgr>();
};

TEST_F(WebAssetMgrTest, IdsStartAtOneAndKeepGrowingAfterTheQueueIsEmptied) {
    web_->DownloadWithBasePath("base", "a.bin", nullptr);
    web_->DownloadWithBasePath("base", "b.bin", nullptr);
    EXPECT_EQ(QueuedIds(), (std::vector<int32_t>{1, 2}));

    // Clearing takes out requests 1 and 2 but leaves the counter alone. The next id is 3, so an id
    // kept from before cannot name a newer request.
    web_->RemoveAllPendingRequests();
    EXPECT_TRUE(QueuedIds().empty());
    web_->DownloadWithBasePath("base", "c.bin", nullptr);
    EXPECT_EQ(QueuedIds(), (std::vector<int32_t>{3}));
}

TEST_F(WebAssetMgrTest, RequestCarriesFileAndCallbacksButNotTheBasePath) {
    bool ended = false;
    float progress = 0;
    web_->DownloadWithBasePath(
        "web/base", "aabundle", [&](bool ok) { ended = ok; }, [&](float p) { progress = p; });

    const auto& request = web_->GetPendingDownloadRequests()->Get(0);
    EXPECT_EQ(request->file, "aabundle");
    // The test plays the server's part: the manager stored the two functions, and calling them
    // through the request reaches the caller's variables.
    request->endCallback(true);
    request->progressCallback(0.5f);
    EXPECT_TRUE(ended);
    EXPECT_EQ(progress, 0.5f);

    // The same file asked again is a request of its own.
    web_->DownloadWithBasePath("web/base", "aabundle", nullptr);
    EXPECT_EQ(QueuedIds(), (std::vector<int32_t>{1, 2}));
    // The progress argument was left out, so the callback is empty and a server has to test it
    // before calling.
    EXPECT_FALSE(web_->GetPendingDownloadRequests()->Get(1)->progressCallback);
}

TEST_F(WebAssetMgrTest, TheQueueIsLiveNotACopy) {
    const auto queue = web_->GetPendingDownloadRequests();
    web_->DownloadWithBasePath("b", "one", nullptr);
    web_->DownloadWithBasePath("b", "two", nullptr);
    web_->DownloadWithBasePath("b", "three", nullptr);
    ASSERT_EQ(queue->Count(), 3);

    // From ids 1, 2, 3, index 1 takes out id 2, then removing the first entry takes out id 1,
    // which leaves 3. A request that was never queued answers false and changes nothing.
    queue->RemoveAt(1);
    EXPECT_TRUE(queue->Remove(queue->Get(0)));
    EXPECT_FALSE(queue->Remove(std::make_shared<WebAssetDownloadRequest>()));
    EXPECT_EQ(QueuedIds(), (std::vector<int32_t>{3}));
    // One entry is left, so index 1 is the first one past the end; -1 covers the other side.
    EXPECT_THROW(queue->Get(1), std::out_of_range);
    EXPECT_THROW(queue->RemoveAt(-1), std::out_of_range);
}

TEST_F(WebAssetMgrTest, NewRequestsAreAnnouncedAfterTheyAreQueued) {
    std::vector<int32_t> seen;
    web_->DownloadWithBasePath("b", "before", nullptr);
    // The callback reads the last queued id while the download call is still running. It sees 2
    // only if the request was appended before the announcement.
    web_->SetNewRequestCallback([&] { seen.push_back(QueuedIds().back()); });
    EXPECT_TRUE(seen.empty());  // the earlier request is not announced again

    web_->DownloadWithBasePath("b", "after", nullptr);
    EXPECT_EQ(seen, (std::vector<int32_t>{2}));
    EXPECT_EQ(QueuedIds(), (std::vector<int32_t>{1, 2}));

    int replaced = 0;
    // There is one callback slot: setting it again replaces the first function, so `seen` stays at
    // one entry.
    web_->SetNewRequestCallback([&] { ++replaced; });
    web_->DownloadWithBasePath("b", "third", nullptr);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(replaced, 1);
}

TEST_F(WebAssetMgrTest, CancelOnlyForwardsTheId) {
    web_->DownloadWithBasePath("b", "file", nullptr);
    web_->CancelDownload(1);  // no handler: nothing happens

    std::vector<int32_t> cancelled;
    web_->SetCancelCallback([&](int32_t id) { cancelled.push_back(id); });
    web_->CancelDownload(1);
    // Id 42 was never queued and is forwarded all the same, and request 1 stays in the queue.
    // Looking up the id and removing the request is left to the handler.
    web_->CancelDownload(42);
    EXPECT_EQ(cancelled, (std::vector<int32_t>{1, 42}));
    EXPECT_EQ(QueuedIds(), (std::vector<int32_t>{1}));
}

TEST_F(WebAssetMgrTest, LocalPathJoinsRootBasePathAndFile) {
    web_->SetLocalRoot("/data/web");
    EXPECT_EQ(web_->GetLocalRoot(), "/data/web");
    EXPECT_EQ(web_->GetWebLocalPath("cdn/v2", "aa/ui/main.bundle"),
              "/data/web/cdn/v2/aa/ui/main.bundle");
}

TEST_F(WebAssetMgrTest, LocalPathNeedsALocalRoot) {
    EXPECT_EQ(ErrorOf("base", "file"),
              "no local root for web copies is set (WebAssetMgr.SetLocalRoot)");
    std::string path = "untouched";
    // A missing root is an exception here too, not the answer false, so forgotten setup is not
    // taken for a file that still has to be downloaded.
    EXPECT_THROW(web_->IsWebAssetDownloaded("base", "file", path), std::logic_error);
}

TEST_F(WebAssetMgrTest, PartsThatLeaveTheLocalRootAreRefused) {
    web_->SetLocalRoot("/data/web");
    // Each row holds base path, file name and the whole error text. "a/../../etc" goes into a,
    // back to the root and then above it. "aa/.." would stay below the root and is refused as
    // well.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"..", "f", "the web base path \"..\" leaves the folder of web copies"},
        {"a/../../etc", "f", "the web base path \"a/../../etc\" leaves the folder of web copies"},
        {"/etc", "f", "the web base path \"/etc\" leaves the folder of web copies"},
        {"b", "../x", "the web file name \"../x\" leaves the folder of web copies"},
        {"b", "aa/..", "the web file name \"aa/..\" leaves the folder of web copies"},
        {"b", "/etc/passwd", "the web file name \"/etc/passwd\" leaves the folder of web copies"},
    };
    for (const auto& [basePath, file, error] : cases)
        EXPECT_EQ(ErrorOf(basePath, file), error) << basePath << " " << file;

    // Names that only look alike stay allowed.
    EXPECT_EQ(web_->GetWebLocalPath("..a/b..", "x...y"), "/data/web/..a/b../x...y");
    // The path is joined as text and not normalised: the single dot stays in the result.
    EXPECT_EQ(web_->GetWebLocalPath("a/./b", "c"), "/data/web/a/./b/c");
}

TEST_F(WebAssetMgrTest, DownloadedAnswersThePathAlsoForAMissingFile) {
    ScratchDir dir("web-assets");
    web_->SetLocalRoot(dir.path().string());
    std::string path;
    // The path is filled in although the answer is false, which tells the caller where the
    // download belongs.
    EXPECT_FALSE(web_->IsWebAssetDownloaded("base", "aa/x.bundle", path));
    EXPECT_EQ(path, dir / "base/aa/x.bundle");

    dir.Write("base/aa/x.bundle", "bytes");
    // Emptied so that the next check proves the path was written again and is not left over from
    // the first call.
    path.clear();
    EXPECT_TRUE(web_->IsWebAssetDownloaded("base", "aa/x.bundle", path));
    EXPECT_EQ(path, dir / "base/aa/x.bundle");

    // A copy placed elsewhere is not found.
    dir.Write("aa/y.bundle", "bytes");
    EXPECT_FALSE(web_->IsWebAssetDownloaded("base", "aa/y.bundle", path));
}

TEST(WebAssetMgrInstance, IsOneForTheProcess) {
    EXPECT_EQ(WebAssetMgr::Instance(), WebAssetMgr::Instance());
    EXPECT_NE(WebAssetMgr::Instance(), nullptr);
}

// The scripts' side: they serve the queue through Host.WebAssetMgr.Instance.
class WebAssetScriptTest : public ::testing::Test {
protected:
    // The reset comes first because an earlier test may have left requests or a root in the shared
    // manager. The script line needs the Host table, so it follows the registrations.
    void SetUp() override {
        Orvel::Debug::SetOutputEnabled(false);
        Reset();
        env_.Register(RegisterCoreBindings);
        env_.Register(RegisterFilesBindings);
        env_.DoString("web = Host.WebAssetMgr.Instance");
    }
    void TearDown() override {
        // The manager outlives the environment and may hold Lua functions as callbacks or in
        // queued requests. They are dropped while the Lua state still exists.
        Reset();
        env_.Dispose();
    }
    // The id counter is not reset, so script tests must not expect particular ids.
    static void Reset() {
        auto& web = *WebAssetMgr::Instance();
        web.RemoveAllPendingRequests();
        web.SetNewRequestCallback(nullptr);
        web.SetCancelCallback(nullptr);
        web.SetLocalRoot("");
    }
    static WebAssetMgr& Web() { return *WebAssetMgr::Instance(); }

    template <class T>
    T Eval(const std::string& expression) {
        // The text is put behind an assignment, so it has to be an expression; statements need a
        // function called on the spot.
        env_.DoString("result = " + expression);
        return env_.GetGlobal<T>("result");
    }
    std::string ErrorOf(const std::string& code) {
        try {
            env_.DoString(code);
        } catch (const Lua::Error& e) {
            return e.message();
        }
        return "no error";
    }

    Lua::Env env_;
};

TEST_F(WebAssetScriptTest, ScriptsServeAHostRequestAndCallItsEndCallback) {
    // The handler drains the queue from the front until it is empty. It notes two texts per
    // request: "file#id" and whether a progress callback is there.
    env_.DoString(R"(
        served = {}
        web:SetNewRequestCallback(function()
            local queue = web:GetPendingDownloadRequests()
            while queue.Count > 0 do
                local request = queue:Get(0)
                served[#served + 1] = request.file .. "#" .. request.requestId
                local hasProgress = request.progressCallback ~= nil
                served[#served + 1] = tostring(hasProgress)
                request.endCallback(request.file == "aa/ok.bundle")
                queue:RemoveAt(0)
            end
        end)
    )");
    std::vector<bool> ends;
    Web().DownloadWithBasePath("base", "aa/ok.bundle", [&](bool ok) { ends.push_back(ok); });
    EXPECT_EQ(Web().GetPendingDownloadRequests()->Count(), 0);  // served inside the announcement
    Web().DownloadWithBasePath("base", "aa/bad.bundle", [&](bool ok) { ends.push_back(ok); });

    EXPECT_EQ(ends, (std::vector<bool>{true, false}));
    const auto served = env_.GetGlobal<std::vector<std::string>>("served");
    // Two requests give four texts. Index 2 is the second request's name, and 14 characters reach
    // just past the "#", which leaves the id out of the comparison.
    ASSERT_EQ(served.size(), 4u);
    EXPECT_EQ(served[1], "false");
    EXPECT_EQ(served[2].substr(0, 14), "aa/bad.bundle#");
}

TEST_F(WebAssetScriptTest, ScriptRequestsKeepTheirOwnFunctions) {
    // `same` holds only if the script gets its own function back and not a new wrapper. The writes
    // at the end must land in the queued request itself, where the host reads them; nil becomes an
    // empty callback.
    env_.DoString(R"(
        ended, progress = nil, nil
        local function onEnd(ok) ended = ok end
        web:DownloadWithBasePath("base", "file", onEnd, function(p) progress = p end)
        local request = web:GetPendingDownloadRequests():Get(0)
        same = request.endCallback == onEnd
        request.progressCallback(0.25)
        request.endCallback(true)
        request.requestId = 77
        request.file = "renamed"
        request.endCallback = nil
    )");
    EXPECT_TRUE(env_.GetGlobal<bool>("same"));
    EXPECT_TRUE(env_.GetGlobal<bool>("ended"));
    EXPECT_EQ(env_.GetGlobal<double>("progress"), 0.25);
    const auto& request = Web().GetPendingDownloadRequests()->Get(0);
    EXPECT_EQ(request->requestId, 77);
    EXPECT_EQ(request->file, "renamed");
    EXPECT_FALSE(request->endCallback);
}

TEST_F(WebAssetScriptTest, CancelReachesTheScriptsHandler) {
    env_.DoString(R"(
        cancelled = {}
        web:CancelDownload(5)
        web:SetCancelCallback(function(id) cancelled[#cancelled + 1] = id end)
        web:CancelDownload(7)
    )");
    // Id 5 was cancelled before a handler was set; it is dropped and not delivered later.
    EXPECT_EQ(env_.GetGlobal<std::vector<int32_t>>("cancelled"), (std::vector<int32_t>{7}));
}

TEST_F(WebAssetScriptTest, PathsAndTheirErrorsReachTheScripts) {
    EXPECT_EQ(ErrorOf("web:GetWebLocalPath('b', 'f')"),
              "WebAssetMgr.GetWebLocalPath: no local root for web copies is set "
              "(WebAssetMgr.SetLocalRoot)");
    ScratchDir dir("web-script");
    env_.SetGlobal("root", dir.path().string());
    dir.Write("b/there", "x");
    // The host's output parameter becomes a second result for scripts, so one call answers both
    // the flag and the path.
    env_.DoString(R"(
        web:SetLocalRoot(root)
        okThere, pathThere = web:IsWebAssetDownloaded("b", "there")
        okMissing, pathMissing = web:IsWebAssetDownloaded("b", "missing")
    )");
    EXPECT_EQ(Eval<std::string>("web:GetLocalRoot()"), dir.path().string());
    EXPECT_TRUE(env_.GetGlobal<bool>("okThere"));
    EXPECT_EQ(env_.GetGlobal<std::string>("pathThere"), dir / "b/there");
    EXPECT_FALSE(env_.GetGlobal<bool>("okMissing"));
    EXPECT_EQ(env_.GetGlobal<std::string>("pathMissing"), dir / "b/missing");
    EXPECT_NE(ErrorOf("web:GetWebLocalPath('../..', 'f')").find("leaves the folder of web copies"),
              std::string::npos);
    // The queue is empty after the reset in SetUp, so even index 0 is out of range, and the host
    // exception arrives as a script error.
    EXPECT_NE(ErrorOf("web:GetPendingDownloadRequests():Get(0)").find("is outside the pending"),
              std::string::npos);
}

TEST_F(WebAssetScriptTest, WebAssetInfoIsARecordForTheScripts) {
    EXPECT_EQ(Eval<std::string>("(function() local i = Host.WebAssetInfo() i.basePath = 'cdn' "
                                "return i.basePath end)()"),
              "cdn");
}

}  // namespace
