#pragma once
// The engine's video player, headless: it decodes nothing. A Prepare opens the
// file in a later frame; every clip then reports the stand-in's format, since
// no container is read. While playing, the clock advances by the frame time
// and the current frame follows it; at the end the clip starts over or stops.
//
//     VideoPlayer* player = object->AddComponent<Orvel::VideoPlayer>();
//     player->playOnAwake = false;
//     player->url = path;
//     player->prepareCompleted.Add([](Orvel::VideoPlayer* p) { p->Play(); });
//     player->Prepare();
#include <cstdint>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Event.h"

namespace Orvel {

class VideoPlayer final : public Behaviour {
public:
    static constexpr float kDefaultFrameRate = 30;
    static constexpr uint64_t kDefaultFrameCount = 300;
    static constexpr uint32_t kDefaultWidth = 1920;
    static constexpr uint32_t kDefaultHeight = 1080;

    // The file the next Prepare opens.
    std::string url;
    // At the end of the clip: start over at frame 0, or stop.
    bool isLooping = false;
    // Plays from the player's first frame (its Start) when a url is set by then.
    bool playOnAwake = true;
    // Kept for the real player's pacing; a headless player never drops frames.
    bool skipOnDrop = true;

    // Raised in the frame after Prepare when the file could be opened.
    Event<VideoPlayer*> prepareCompleted{"VideoPlayer.prepareCompleted"};
    // Raised whenever playback reaches the end, after the clip has started over
    // (looping) or stopped, so a listener may still jump elsewhere.
    Event<VideoPlayer*> loopPointReached{"VideoPlayer.loopPointReached"};

    // Opens url in a later frame. A file that cannot be opened never prepares
    // (one warning on the log); preparing the url already prepared does nothing.
    void Prepare();
    // Plays now when prepared, else prepares and plays once prepared.
    void Play();
    void Pause();
    // Stops and closes the clip: the next Play prepares again.
    void Stop();

    bool isPrepared() const { return state_ == State::Prepared; }
    bool isPlaying() const { return playing_; }
    // The current frame; -1 until prepared.
    int64_t frame() const;
    // Jumps to a frame, clamped into the clip; ignored until prepared.
    void SetFrame(int64_t frame);
    // The clip's format; 0 until prepared.
    uint64_t frameCount() const { return isPrepared() ? format_.frameCount : 0; }
    float frameRate() const { return isPrepared() ? format_.frameRate : 0; }
    uint32_t width() const { return isPrepared() ? format_.width : 0; }
    uint32_t height() const { return isPrepared() ? format_.height : 0; }

    // Stand-in only: what the preparations report, in place of what a decoder
    // would read from the file. Throws std::invalid_argument for an empty clip
    // or a frame rate that is not a positive number.
    void SetClipFormatForTests(uint64_t frameCount, float frameRate, uint32_t width,
                               uint32_t height);

protected:
    void Start() override;
    void Update() override;

private:
    enum class State { Closed, Preparing, Unreadable, Prepared };
    struct ClipFormat {
        uint64_t frameCount = kDefaultFrameCount;
        float frameRate = kDefaultFrameRate;
        uint32_t width = kDefaultWidth;
        uint32_t height = kDefaultHeight;
    };

    void FinishPreparing();
    void Advance(float seconds);

    State state_ = State::Closed;
    std::string openedUrl_;
    int32_t prepareFrame_ = 0;
    bool playing_ = false;
    bool playWhenPrepared_ = false;
    // In frames, so that a jump lands exactly on its frame.
    double position_ = 0;
    ClipFormat format_;
};

}  // namespace Orvel
