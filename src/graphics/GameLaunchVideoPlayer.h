#pragma once
// The full-screen video behind the launch and loading screens. The boot starts
// it before any script runs; its scene object survives scene loads and
// restarts, so the video keeps running until the scripts stop it.
//
//     auto player = GameLaunchVideoPlayer::Instance();
//     player->SetAbLoopByFrame(true, -1, -1);        // loop the whole video
//     player->PlayVideo("Movie/Launch/launch_bg_001.mp4");
//     co_await player->WaitVideoPlay(1);             // at most about 1 s
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/VideoPlayer.h"

class CSTab;

// Runs the launch player's per-frame step from the engine's update.
class GameLaunchVideoPlayerUpdate : public Orvel::Behaviour {
public:
    std::function<void()> UpdateAction;

protected:
    void Update() override;
};

class GameLaunchVideoPlayer : public std::enable_shared_from_this<GameLaunchVideoPlayer> {
public:
    static constexpr const char* kObjectName = "GameLaunchVideoPlayer";
    static constexpr const char* kCameraName = "gameLaunchVideo_Camera";
    static constexpr const char* kCanvasName = "gameLaunchVideo_Canvas";
    static constexpr const char* kImageName = "gameLaunchVideo_Image";
    // The engine's interface layer, which the canvas and the image draw on.
    static constexpr int32_t kUILayer = 5;

    // The one player, made with its scene objects on first use.
    static std::shared_ptr<GameLaunchVideoPlayer> Instance();
    // Disposes the one player and forgets it; runs when the application quits.
    static void StaticQuit();
    // Only takes StaticQuit off the application's quitting event.
    static void StaticInit();

    // Plays the patched copy of the file (a name relative to the content root)
    // when there is one, else the packaged copy. Ignored while a video it
    // started runs, also for another name; one whose player was destroyed
    // elsewhere no longer runs. A name that would leave the content root
    // throws std::invalid_argument and starts nothing.
    void PlayVideo(const std::string& videoUrl);
    // Stops a started video and disposes the scene objects.
    void StopPlayVideo();
    // Looping on or off, with the A-B loop frames: a negative frame keeps the
    // earlier one, A and B are swapped when B < A, looping off unsets both.
    void SetAbLoopByFrame(bool loop, int32_t fa, int32_t fb);
    // Completes once the video plays, or once the frame times seen at its polls
    // (every 10 ms) add up to timeout seconds; all of it unscaled time, so a
    // paused game still gets to the end.
    Orvel::Task<void> WaitVideoPlay(float timeout);
    // An unstarted task that waits as WaitVideoPlay does, then outputs isPlaying.
    std::shared_ptr<CSTab> TabWaitVideoPlay(float timeout);
    bool isPlaying() const;
    // The per-frame step: the A-B jump once the video reaches frame B.
    void Update();
    // Drops the quit handler, stops the video and destroys the scene objects;
    // the player stays, and a later PlayVideo builds them again.
    void Dispose();

    // Scale the picture to cover the canvas.
    bool AdaptVideoImageResolutionEnabled = true;

    // The A-B loop frames, -1 when unset.
    int32_t abLoopFrameA = -1;
    int32_t abLoopFrameB = -1;

    // The keep-alive object and its video player; null before they are built
    // and after Dispose.
    Orvel::GameObject* gameObject() const { return _gameObject.Get(); }
    Orvel::VideoPlayer* videoPlayer() const { return _videoPlayer.Get(); }

private:
    static Orvel::Task<void> WaitUntilPlaying(std::shared_ptr<GameLaunchVideoPlayer> self,
                                              float timeout);
    static Orvel::Task<void> WaitThenOutput(std::shared_ptr<GameLaunchVideoPlayer> self,
                                            std::shared_ptr<CSTab> tab, float timeout);

    void BuildSceneObjects();
    Orvel::GameObject* MakeChild(const char* name, Orvel::Transform* parent, bool onUILayer);
    void OnPrepared(Orvel::VideoPlayer* player);
    void LoopPointStep();
    void ForgetVideoPlayer();

    static inline std::shared_ptr<GameLaunchVideoPlayer> _instance;
    static inline int32_t quitSubscription_ = 0;

    Orvel::Ref<Orvel::GameObject> _gameObject;
    Orvel::Ref<Orvel::VideoPlayer> _videoPlayer;
    bool _isVideoStarted = false;
    bool _isLooping = false;
    int32_t preparedSubscription_ = 0;
    int32_t loopPointSubscription_ = 0;
};
