/*
 * Runs the launch video player through simulated engine frames and checks its scene object, loop
 * points, choice of file, waiting and shutdown. The fixture drops the shared instance around a
 * test, so the first Player() call builds a new one; tests with several rows drop it again between
 * rows. Frame tests start a clip at 10 fps, step the engine by 0.1 s and compare the frames seen.
 * Wait tests count the frames until a task completes. The script fixture repeats the main paths
 * through Lua, where a small task class logs each callback into a global table that the tests read
 * back.
 */
#include "graphics/GameLaunchVideoPlayer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/ScriptBindings.h"
#include "core/SingletonPool.h"
#include "engine/Engine.h"
#include "engine/EngineFixture.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "files/FileSystemFixture.h"
#include "graphics/ScriptBindings.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"

namespace {

using Orvel::VideoPlayer;

constexpr const char* kVideo = "Movie/Launch/launch_bg_001.mp4";

class LaunchVideoTest : public EngineTest {
protected:
    // The engine has to be up first. StaticQuit then drops a player left by earlier code, so a
    // test starts from default loop frames and no url.
    void SetUp() override {
        EngineTest::SetUp();
        GameLaunchVideoPlayer::StaticQuit();
    }
    // Undoes the set-up in reverse: the player goes while the engine that holds its objects still
    // runs, and the engine goes last.
    void TearDown() override {
        GameLaunchVideoPlayer::StaticQuit();
        SingletonPool::PurgeAllInstances();
        EngineTest::TearDown();
    }

    // Asks for the instance anew on each call. A pointer kept by a test would still name the old
    // player after StaticQuit.
    static std::shared_ptr<GameLaunchVideoPlayer> Player() {
        return GameLaunchVideoPlayer::Instance();
    }
    // Returns the full path of the written file, which tests compare with the player's url. The
    // content is plain text, so frame count and rate come from SetClipFormatForTests where a test
    // depends on them.
    std::string PackageVideo(const std::string& name = kVideo) const {
        return FileSystemFixture::Write(files.package(), name, "launch video");
    }
    // Frames (dt) until the task completes; -1 when it has not after `limit`.
    static int FramesUntil(const Orvel::Task<void>& task, float dt, int limit = 2000) {
        // The check comes before the frame, so the result is the number of frames run: 0 for a
        // task that is already complete. The limit keeps a wait that never ends from hanging the
        // run, and its -1 fails the callers' lower bounds.
        for (int n = 0; n < limit; ++n) {
            if (task.IsCompleted()) return n;
            Orvel::Engine::RunFrame(dt);
        }
        return -1;
    }
    // Starts the packaged launch video of a clip of `frames` frames at 10 fps,
    // so each frame of 0.1 s moves it by one, and waits until it plays.
    void PlayTenFramesPerSecond(uint64_t frames) {
        PackageVideo();
        // Set before PlayVideo, so the clip has this length and rate from its first frame.
        Player()->videoPlayer()->SetClipFormatForTests(frames, 10, 640, 360);
        Player()->PlayVideo(kVideo);
        Frames(1);  // prepared, and playing from frame 0
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(Player()->isPlaying());
        ASSERT_EQ(Player()->videoPlayer()->frame(), 0);
    }
    // The video's frame after each of n frames of 0.1 s.
    static std::vector<int64_t> FramesSeen(int n) {
        // Samples after the frame has run: seen[0] is the state after one frame, seen[i] after i +
        // 1.
        std::vector<int64_t> seen;
        for (int i = 0; i < n; ++i) {
            Orvel::Engine::RunFrame(0.1f);
            seen.push_back(Player()->videoPlayer()->frame());
        }
        return seen;
    }
    static int RootsNamed(const std::string& name) {
        int n = 0;
        for (auto* root : Orvel::SceneManager::GetPersistentScene().GetRootGameObjects())
            n += root->GetName() == name;
        return n;
    }

    // As a member it exists before SetUp and is destroyed after TearDown, so its folders are there
    // for the whole test.
    FileSystemFixture files;
};

// Nothing is played here: the first access to the instance alone builds the object tree, and a
// second access must not add another root.
TEST_F(LaunchVideoTest, InstanceBuildsOnePersistentObjectWithAStillPlayerAndItsChildren) {
    const auto player = Player();
    EXPECT_EQ(Player(), player);
    Orvel::GameObject* root = player->gameObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "GameLaunchVideoPlayer");
    EXPECT_EQ(root->scene(), &Orvel::SceneManager::GetPersistentScene());
    EXPECT_EQ(RootsNamed("GameLaunchVideoPlayer"), 1);
    EXPECT_NE(root->GetComponent<GameLaunchVideoPlayerUpdate>(), nullptr);
    ASSERT_EQ(root->GetComponent<VideoPlayer>(), player->videoPlayer());
    EXPECT_FALSE(player->videoPlayer()->playOnAwake);
    EXPECT_FALSE(player->isPlaying());

    // The camera is a direct child of the root. The image lies one level deeper, so its path has
    // two parts and its parent is the canvas, whose layer is checked as well.
    Orvel::Transform* camera = root->transform()->Find("gameLaunchVideo_Camera");
    Orvel::Transform* image =
        root->transform()->Find("gameLaunchVideo_Canvas/gameLaunchVideo_Image");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->parent()->gameObject()->layer(), GameLaunchVideoPlayer::kUILayer);
    EXPECT_EQ(image->gameObject()->layer(), GameLaunchVideoPlayer::kUILayer);
    EXPECT_TRUE(player->AdaptVideoImageResolutionEnabled);
    // -1 stands for a loop frame that is not set.
    EXPECT_EQ(player->abLoopFrameA, -1);
    EXPECT_EQ(player->abLoopFrameB, -1);
}

// A frame of -1 keeps the stored value, and the pair is sorted once both are set. In the second
// row 120, 30 is stored as 30, 120; then -1, 10 keeps A at 30 and sets B to 10, which is sorted to
// 10, 30.
TEST_F(LaunchVideoTest, SetAbLoopByFrameKeepsUnsetFramesAndOrdersThem) {
    struct Call {
        bool loop;
        int32_t fa, fb;
    };
    // The calls run in order on one player; a and b are the frames expected after the last of
    // them.
    struct Row {
        std::vector<Call> calls;
        int32_t a, b;
    };
    // The last row turns the loop off: both frames are cleared, and the 30 and 40 passed along
    // with it are not stored.
    const std::vector<Row> rows = {
        {{{true, 120, 30}}, 30, 120},
        {{{true, 120, 30}, {true, -1, 10}}, 10, 30},
        {{{true, -1, -1}}, -1, -1},
        {{{true, 50, -1}}, 50, -1},  // B still unset: no ordering
        {{{true, -1, 20}, {true, 50, -1}}, 20, 50},
        {{{true, 5, 5}}, 5, 5},
        {{{true, 10, 20}, {false, 30, 40}}, -1, -1},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Needed because -1 keeps old values: frames left by the previous row would show up in
        // this one.
        GameLaunchVideoPlayer::StaticQuit();
        const auto player = Player();
        for (const Call& c : rows[i].calls) player->SetAbLoopByFrame(c.loop, c.fa, c.fb);
        EXPECT_EQ(player->abLoopFrameA, rows[i].a);
        EXPECT_EQ(player->abLoopFrameB, rows[i].b);
        // The player's own looping flag follows the last call, whether or not any frame is set.
        EXPECT_EQ(player->videoPlayer()->isLooping, rows[i].calls.back().loop);
    }
}

// The first 20 frames lead up to B. After that a round takes B - A = 10 frames, so 40 frames hold
// two full rounds. Frame 10 is not seen again after a jump, because the video moves on to 11
// within the same engine frame.
TEST_F(LaunchVideoTest, ReachingFrameBJumpsBackToFrameA) {
    // With 100 frames the end of the clip is far behind B, so only the loop points can send the
    // video back.
    PlayTenFramesPerSecond(100);
    Player()->SetAbLoopByFrame(true, 10, 20);
    const std::vector<int64_t> seen = FramesSeen(40);
    // The step sees frame 20 in the frame after it was reached, jumps to 10,
    // and the video moves on from there.
    const std::vector<int64_t> expected = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                           15, 16, 17, 18, 19, 20, 11, 12, 13, 14, 15, 16, 17, 18,
                                           19, 20, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    EXPECT_EQ(seen, expected);
}

// A clip of 30 frames has the frames 0 to 29, so a B of 30 or more is never reached. The end of
// the clip then does the jump, and it goes to A instead of 0.
TEST_F(LaunchVideoTest, WithBAtOrPastTheEndOnlyTheEndOfTheVideoJumpsToA) {
    for (const int32_t b : {30, 31, 500}) {
        SCOPED_TRACE(b);
        GameLaunchVideoPlayer::StaticQuit();
        PlayTenFramesPerSecond(30);
        Player()->SetAbLoopByFrame(true, 12, b);
        const std::vector<int64_t> seen = FramesSeen(33);
        std::vector<int64_t> expected;
        // 29 frames up to the last one, then four after the jump, make the 33 sampled. Here frame
        // 12 itself is seen, unlike after a jump at B, which first shows A + 1.
        for (int64_t f = 1; f <= 29; ++f) expected.push_back(f);
        expected.insert(expected.end(), {12, 13, 14, 15});
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(Player()->isPlaying());
    }
}

// With both loop frames unset the end leads back to frame 0. Since seen[i] is the state after i +
// 1 frames, seen[28] is the last frame, 29, and seen[29] is the restart.
TEST_F(LaunchVideoTest, TheBootsWholeVideoLoopStartsOverAtTheEnd) {
    PlayTenFramesPerSecond(30);
    Player()->SetAbLoopByFrame(true, -1, -1);
    const std::vector<int64_t> seen = FramesSeen(31);
    EXPECT_EQ(seen[28], 29);
    EXPECT_EQ(seen[29], 0);
    EXPECT_EQ(seen[30], 1);
}

TEST_F(LaunchVideoTest, ASecondPlayVideoIsIgnoredAlsoWithAnotherName) {
    const std::string path = PackageVideo();
    PackageVideo("Movie/other.mp4");
    // Looping the whole video keeps it playing however short the clip is.
    Player()->SetAbLoopByFrame(true, -1, -1);
    Player()->PlayVideo(kVideo);
    Frames(5);
    ASSERT_TRUE(Player()->isPlaying());
    VideoPlayer* video = Player()->videoPlayer();
    // No engine frame runs between here and the checks, so a restart or a seek by the second call
    // would show as a changed frame number.
    const int64_t frame = video->frame();
    for (const char* again : {kVideo, "Movie/other.mp4"}) {
        Player()->PlayVideo(again);
        EXPECT_EQ(video->url, path) << again;
        EXPECT_EQ(video->frame(), frame) << again;
        EXPECT_TRUE(Player()->isPlaying()) << again;
    }
    EXPECT_EQ(RootsNamed("GameLaunchVideoPlayer"), 1);
}

TEST_F(LaunchVideoTest, PlayVideoAfterStopBuildsANewObjectAndPlays) {
    PackageVideo();
    Player()->PlayVideo(kVideo);
    Frames(2);
    ASSERT_TRUE(Player()->isPlaying());
    // A Ref turns null when its object is destroyed, so the old object can be tested after the
    // stop without touching freed memory.
    const Orvel::Ref<Orvel::GameObject> first = Player()->gameObject();

    // The checks follow without a frame in between: the object has to be gone when StopPlayVideo
    // returns. The player instance itself stays and merely has no object until the next PlayVideo.
    Player()->StopPlayVideo();
    EXPECT_TRUE(first.IsNull());
    EXPECT_EQ(Player()->gameObject(), nullptr);
    EXPECT_FALSE(Player()->isPlaying());
    EXPECT_EQ(RootsNamed("GameLaunchVideoPlayer"), 0);

    Player()->PlayVideo(kVideo);
    ASSERT_NE(Player()->gameObject(), nullptr);
    EXPECT_EQ(RootsNamed("GameLaunchVideoPlayer"), 1);
    Frames(2);
    EXPECT_TRUE(Player()->isPlaying());
}

// Neither leaves the player stuck as started with nothing to play.
TEST_F(LaunchVideoTest, PlayVideoAfterDisposeOrAnOutsideDestructionBuildsAgainAndPlays) {
    PackageVideo();
    // Each function calls Player() when it runs, so it acts on the instance of its own row. The
    // last one destroys just the component and leaves the root object standing.
    const std::vector<std::pair<const char*, std::function<void()>>> ends = {
        {"Dispose", [] { Player()->Dispose(); }},
        {"destroyed elsewhere", [] { Orvel::Object::DestroyImmediate(Player()->gameObject()); }},
        {"only the video player destroyed",
         [] { Orvel::Object::DestroyImmediate(Player()->videoPlayer()); }},
    };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        GameLaunchVideoPlayer::StaticQuit();
        Player()->PlayVideo(kVideo);
        Frames(2);
        end();
        // Asked before another frame runs, so isPlaying has to cope with a destroyed object or
        // component at once.
        EXPECT_FALSE(Player()->isPlaying());
        Player()->PlayVideo(kVideo);
        Frames(2);
        EXPECT_TRUE(Player()->isPlaying());
        // When only the component was destroyed the old root was still there; one root means that
        // it was not left beside a second one.
        EXPECT_EQ(RootsNamed("GameLaunchVideoPlayer"), 1);
    }
}

// The object is switched off before the first play. PlayVideo has to switch it on itself, and the
// check on activeSelf comes before any frame runs.
TEST_F(LaunchVideoTest, PlayVideoActivatesAnInactiveObject) {
    PackageVideo();
    Player()->gameObject()->SetActive(false);
    Player()->PlayVideo(kVideo);
    EXPECT_TRUE(Player()->gameObject()->activeSelf());
    Frames(2);
    EXPECT_TRUE(Player()->isPlaying());
}

TEST_F(LaunchVideoTest, APatchedCopyIsPreferredOverThePackagedOne) {
    // Both catalogues list the video but only the patch folder gets the file. They are written
    // before Initialize, so the file system starts with them in place.
    FileSystemFixture::WriteCatalogue(files.package(), {{.name = kVideo}});
    FileSystemFixture::WriteCatalogue(files.patch(), {{.name = kVideo}}, true);
    const std::string patched = FileSystemFixture::Write(files.patch(), kVideo, "patched");
    ASSERT_TRUE(Singleton<Framework::FileSystem>::Instance()->Initialize());
    Player()->PlayVideo(kVideo);
    EXPECT_EQ(Player()->videoPlayer()->url, patched);
    Frames(2);
    // Only the patched copy exists: the player opened it.
    EXPECT_TRUE(Player()->isPlaying());
}

TEST_F(LaunchVideoTest, WithoutAPatchedCopyThePackagedOneIsPlayed) {
    FileSystemFixture::WriteCatalogue(files.package(), {{.name = kVideo}});
    PackageVideo();
    ASSERT_TRUE(Singleton<Framework::FileSystem>::Instance()->Initialize());
    Player()->PlayVideo(kVideo);
    // Without an entry in the patch folder the url is the streaming assets folder plus the name.
    EXPECT_EQ(Player()->videoPlayer()->url,
              Orvel::Application::streamingAssetsPath() + "/" + kVideo);
    Frames(2);
    EXPECT_TRUE(Player()->isPlaying());
}

// The name is checked before anything is stored, so the url stays empty after the exception.
// "Movie/../../x.mp4" goes down one folder and up two, which ends above the content folder. The
// same player then plays a valid name, so a refused one does not count as started.
TEST_F(LaunchVideoTest, ANameLeavingTheContentFolderStartsNothing) {
    for (const char* name :
         {"../secret.mp4", "/etc/passwd", "Movie/../../x.mp4", "Movie\\a.mp4", ""}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Player()->PlayVideo(name), std::invalid_argument);
        EXPECT_TRUE(Player()->videoPlayer()->url.empty());
    }
    PackageVideo();
    Player()->PlayVideo(kVideo);
    Frames(2);
    EXPECT_TRUE(Player()->isPlaying());
}

TEST_F(LaunchVideoTest, WaitVideoPlayEndsAsSoonAsTheVideoPlays) {
    PackageVideo();
    Player()->PlayVideo(kVideo);
    // The time-out of 3 would take about 300 frames of 0.01 s, so ending within 3 frames shows
    // that the playing video ended the wait.
    const Orvel::Task<void> wait = Player()->WaitVideoPlay(3);
    const int frames = FramesUntil(wait, 0.01f);
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 3);
    EXPECT_TRUE(Player()->isPlaying());
}

// Only the length of the frame before each 10 ms poll is counted, in unscaled
// time: frames shorter than a poll stretch the wait. The time scale changes
// neither the polls nor what is counted; a game paused at scale 0 still gets
// to the end of the wait.
TEST_F(LaunchVideoTest, AMissingVideoNeverPlaysAndTheWaitEndsAtItsTimeOutInFrameTime) {
    struct Row {
        float dt;
        float timeScale;
        int minFrames, maxFrames;
    };
    // At 10 ms a frame, 1 s is reached after 1 / 0.010 = 100 polls, one a frame. At 5 ms each poll
    // needs two frames but counts only one of them: 1 / 0.005 = 200 polls, or 400 frames. The
    // bounds leave a small margin around 100 and 400.
    const std::vector<Row> rows = {
        {0.010f, 1.0f, 99, 102},   // one poll a frame, 10 ms each
        {0.005f, 1.0f, 398, 404},  // one poll every two frames, 5 ms each
        {0.010f, 2.0f, 99, 102},   // still 10 ms counted per poll
        {0.010f, 0.5f, 99, 102},   // still one poll a frame
        {0.010f, 0.0f, 99, 102},   // paused
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dt << " x" << row.timeScale);
        GameLaunchVideoPlayer::StaticQuit();
        Orvel::Time::SetTimeScale(row.timeScale);
        Player()->PlayVideo("Movie/missing.mp4");
        const Orvel::Task<void> wait = Player()->WaitVideoPlay(1);
        const int frames = FramesUntil(wait, row.dt);
        EXPECT_GE(frames, row.minFrames);
        EXPECT_LE(frames, row.maxFrames);
        EXPECT_FALSE(Player()->isPlaying());
    }
}

TEST_F(LaunchVideoTest, QuittingDisposesAndForgetsTheInstance) {
    PackageVideo();
    // Holding the old player keeps it alive after it is forgotten, so its cleared members can be
    // read. It also keeps its address in use, so the comparison at the end cannot match by chance.
    const auto player = Player();
    player->PlayVideo(kVideo);
    Frames(2);
    const Orvel::Ref<Orvel::GameObject> object = player->gameObject();
    Orvel::Engine::Quit();
    EXPECT_TRUE(object.IsNull());
    EXPECT_EQ(player->gameObject(), nullptr);
    EXPECT_EQ(player->videoPlayer(), nullptr);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NE(Player(), player);
}

// StaticInit neither builds nor drops a player. With the handler off, Quit leaves the instance and
// its object alone, and StaticQuit in TearDown is what drops them.
TEST_F(LaunchVideoTest, StaticInitOnlyTakesTheQuitHandlerOff) {
    const auto player = Player();
    GameLaunchVideoPlayer::StaticInit();
    EXPECT_NE(player->gameObject(), nullptr);
    Orvel::Engine::Quit();
    EXPECT_EQ(Player(), player);
}

// --- Script-facing members ---------------------------------------------------

constexpr const char* kTaskClass = R"(
calls = {}
TaskClass = {}
TaskClass.__index = TaskClass
function TaskClass:onCSReturn(result) calls[#calls + 1] = 'return ' .. tostring(result) end
function TaskClass:onCSStop() calls[#calls + 1] = 'stop' end
function TaskClass:printCSTabError(text) calls[#calls + 1] = 'error ' .. text end
function NewTask() return setmetatable({}, TaskClass) end
)";

// Adds a Lua environment with the player's bindings and a task class whose callbacks are logged by
// name in the global calls table.
class LaunchVideoScriptTest : public LaunchVideoTest {
protected:
    void SetUp() override {
        LaunchVideoTest::SetUp();
        env_.Register(RegisterCoreBindings).Register(RegisterGraphicsBindings);
        env_.DoString(kTaskClass);
    }
    // The environment goes last, so it outlives the player and the engine objects that scripts
    // have used.
    void TearDown() override {
        LaunchVideoTest::TearDown();
        env_.Dispose();
    }
    // An empty result means that no callback has come yet, which the wait loop uses as its
    // condition.
    std::string Calls() {
        return LuaTest::Eval<std::string>(env_, "return table.concat(calls, ', ')");
    }

    Lua::Env env_;
};

// The wait object is created before PlayVideo and started after it with a script task. Its outcome
// arrives through onCSReturn: false after about 1 s, or 100 frames of 10 ms, for the missing file,
// and true within a few frames for the real one.
TEST_F(LaunchVideoScriptTest, TabWaitVideoPlayOutputsWhetherTheVideoPlays) {
    struct Row {
        const char* video;
        int minFrames, maxFrames;
        const char* calls;
    };
    PackageVideo();
    const std::vector<Row> rows = {
        {"Movie/missing.mp4", 99, 102, "return false"},
        {kVideo, 1, 3, "return true"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.video);
        GameLaunchVideoPlayer::StaticQuit();
        env_.DoString(std::string(R"(
            calls = {}
            local player = Host.GameLaunchVideoPlayer.Instance
            local tab = player:TabWaitVideoPlay(1)
            player:PlayVideo(')") +
                      row.video + R"(')
            tab:_OnLuaStart(NewTask())
        )");
        int frames = 0;
        // The cap ends the loop if no callback ever comes; the frame count then fails the upper
        // bound.
        while (Calls().empty() && frames < 2000) {
            Orvel::Engine::RunFrame(0.01f);
            ++frames;
        }
        EXPECT_GE(frames, row.minFrames);
        EXPECT_LE(frames, row.maxFrames);
        // Comparing the whole log also shows that the task returned just once, with no stop or
        // error.
        EXPECT_EQ(Calls(), row.calls);
    }
}

TEST_F(LaunchVideoScriptTest, ScriptsDriveThePlayer) {
    PackageVideo();
    env_.DoString(R"(
        local player = Host.GameLaunchVideoPlayer.Instance
        player:SetAbLoopByFrame(true, 120, 30)
        player.AdaptVideoImageResolutionEnabled = false
        player:PlayVideo('Movie/Launch/launch_bg_001.mp4')
    )");
    // The script passed 120, 30; the frames are sorted just as for a call from C++.
    EXPECT_EQ(Player()->abLoopFrameA, 30);
    EXPECT_EQ(Player()->abLoopFrameB, 120);
    EXPECT_FALSE(Player()->AdaptVideoImageResolutionEnabled);
    Frames(2);
    EXPECT_TRUE(LuaTest::Eval<bool>(env_, "return Host.GameLaunchVideoPlayer.Instance.isPlaying"));
    env_.DoString("Host.GameLaunchVideoPlayer.Instance:StopPlayVideo()");
    EXPECT_FALSE(LuaTest::Eval<bool>(env_, "return Host.GameLaunchVideoPlayer.Instance.isPlaying"));
    EXPECT_EQ(Player()->gameObject(), nullptr);
    // Dispose runs here on a player that StopPlayVideo has already left without an object.
    env_.DoString("Host.GameLaunchVideoPlayer.Instance:Dispose()");
    // The exception PlayVideo throws for a bad name has to reach the script as a Lua error that
    // carries its message.
    EXPECT_NE(LuaTest::ErrorOf(env_, "Host.GameLaunchVideoPlayer.Instance:PlayVideo('../x.mp4')")
                  .find("invalid video name"),
              std::string::npos);
}

}  // namespace
