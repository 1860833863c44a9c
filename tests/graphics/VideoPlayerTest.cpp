#include "engine/VideoPlayer.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "files/ScratchDir.h"

namespace {

using Orvel::VideoPlayer;

class VideoPlayerTest : public EngineTest {
protected:
    // A player on a fresh object, not playing by itself, with url set.
    VideoPlayer* MakePlayer(const std::string& url) {
        auto* player = Orvel::GameObject::Create("video")->AddComponent<VideoPlayer>();
        player->playOnAwake = false;
        player->url = url;
        return player;
    }
    std::string Clip() const { return dir_.Write("clip.mp4", "not decoded"); }
    size_t Warnings() const {
        size_t n = 0;
        for (const auto& e : log.entries()) n += e.type == Orvel::LogType::Warning;
        return n;
    }

    ScratchDir dir_{"video-player"};
};

TEST_F(VideoPlayerTest, PreparesInTheNextFrameAndOnlyThenReportsTheClip) {
    VideoPlayer* player = MakePlayer(Clip());
    std::vector<VideoPlayer*> prepared;
    player->prepareCompleted.Add([&](VideoPlayer* p) { prepared.push_back(p); });
    player->Prepare();
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(player->frame(), -1);
    EXPECT_EQ(player->frameCount(), 0u);
    Frames(1);
    ASSERT_EQ(prepared, std::vector<VideoPlayer*>{player});
    EXPECT_EQ(player->frame(), 0);
    EXPECT_EQ(player->frameCount(), VideoPlayer::kDefaultFrameCount);
    EXPECT_EQ(player->frameRate(), VideoPlayer::kDefaultFrameRate);
    EXPECT_EQ(player->width(), 1920u);
    EXPECT_EQ(player->height(), 1080u);
    // Prepared, not playing; preparing the same file again raises nothing.
    EXPECT_FALSE(player->isPlaying());
    player->Prepare();
    Frames(3);
    EXPECT_EQ(prepared.size(), 1u);
    EXPECT_EQ(player->frame(), 0);
}

TEST_F(VideoPlayerTest, AFileThatCannotBeOpenedNeverPreparesAndWarnsOnce) {
    std::filesystem::create_directories(dir_ / "folder.mp4");
    for (const std::string& url : {dir_ / "missing.mp4", dir_ / "folder.mp4", std::string()}) {
        SCOPED_TRACE(url);
        const size_t before = Warnings();
        VideoPlayer* player = MakePlayer(url);
        int raised = 0;
        player->prepareCompleted.Add([&](VideoPlayer*) { ++raised; });
        player->Play();
        Frames(20);
        EXPECT_FALSE(player->isPrepared());
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(player->frame(), -1);
        EXPECT_EQ(raised, 0);
        EXPECT_EQ(Warnings() - before, 1u);
    }
}

TEST_F(VideoPlayerTest, PlayingFollowsTheUnscaledFrameTime) {
    VideoPlayer* player = MakePlayer(Clip());
    player->SetClipFormatForTests(100, 10, 64, 32);
    player->Play();
    Frames(1);  // prepared and playing from frame 0
    ASSERT_TRUE(player->isPlaying());
    Orvel::Time::SetTimeScale(0);
    Frames(5, 0.1f);
    EXPECT_EQ(player->frame(), 5);
    player->Pause();
    Frames(5, 0.1f);
    EXPECT_EQ(player->frame(), 5);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoPlayerTest, AtTheEndItStartsOverWhenLoopingElseStops) {
    for (const bool looping : {true, false}) {
        SCOPED_TRACE(looping);
        VideoPlayer* player = MakePlayer(Clip());
        player->SetClipFormatForTests(10, 10, 64, 32);
        player->isLooping = looping;
        std::vector<int64_t> atLoopPoint;
        player->loopPointReached.Add([&](VideoPlayer* p) { atLoopPoint.push_back(p->frame()); });
        player->Play();
        Frames(1);
        Frames(9, 0.1f);
        EXPECT_EQ(player->frame(), 9);
        EXPECT_TRUE(atLoopPoint.empty());
        Frames(1, 0.1f);
        // The listener hears of the end after the restart or the stop.
        EXPECT_EQ(atLoopPoint, std::vector<int64_t>{looping ? 0 : -1});
        EXPECT_EQ(player->isPlaying(), looping);
        EXPECT_EQ(player->frame(), looping ? 0 : -1);
        Orvel::Object::DestroyImmediate(player->gameObject());
    }
}

TEST_F(VideoPlayerTest, AJumpFromTheLoopPointListenerWins) {
    VideoPlayer* player = MakePlayer(Clip());
    player->SetClipFormatForTests(10, 10, 64, 32);
    player->isLooping = true;
    player->loopPointReached.Add([](VideoPlayer* p) { p->SetFrame(4); });
    player->Play();
    Frames(1);
    Frames(10, 0.1f);
    EXPECT_EQ(player->frame(), 4);
    Frames(1, 0.1f);
    EXPECT_EQ(player->frame(), 5);
}

TEST_F(VideoPlayerTest, JumpsAreClampedIntoTheClipAndIgnoredUntilPrepared) {
    VideoPlayer* player = MakePlayer(Clip());
    player->SetClipFormatForTests(50, 10, 64, 32);
    player->SetFrame(7);
    EXPECT_EQ(player->frame(), -1);
    player->Prepare();
    Frames(1);
    struct Row {
        int64_t to;
        int64_t lands;
    };
    for (const Row row : {Row{7, 7}, Row{-5, 0}, Row{49, 49}, Row{50, 49}, Row{INT64_MAX, 49}}) {
        player->SetFrame(row.to);
        EXPECT_EQ(player->frame(), row.lands) << row.to;
    }
}

TEST_F(VideoPlayerTest, StopClosesTheClipAndTheNextPlayPreparesAgain) {
    VideoPlayer* player = MakePlayer(Clip());
    int prepared = 0;
    player->prepareCompleted.Add([&](VideoPlayer*) { ++prepared; });
    player->Play();
    Frames(3);
    player->Stop();
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(player->frame(), -1);
    player->Play();
    EXPECT_FALSE(player->isPlaying());
    Frames(1);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(prepared, 2);
}

TEST_F(VideoPlayerTest, PlayOnAwakePlaysFromTheFirstFrameWhenAUrlIsSet) {
    for (const bool playOnAwake : {true, false}) {
        auto* player = Orvel::GameObject::Create("video")->AddComponent<VideoPlayer>();
        player->url = Clip();
        player->playOnAwake = playOnAwake;
        Frames(2);
        EXPECT_EQ(player->isPlaying(), playOnAwake) << playOnAwake;
    }
}

TEST_F(VideoPlayerTest, AnEmptyClipOrABadFrameRateIsRefused) {
    VideoPlayer* player = MakePlayer(Clip());
    EXPECT_THROW(player->SetClipFormatForTests(0, 30, 1, 1), std::invalid_argument);
    for (const float rate : {0.0f, -1.0f, NAN, INFINITY})
        EXPECT_THROW(player->SetClipFormatForTests(10, rate, 1, 1), std::invalid_argument) << rate;
}

}  // namespace
