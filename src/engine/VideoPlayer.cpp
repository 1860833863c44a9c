/*
 * Simulates playback as a small state machine that Update moves on. Prepare only notes the url and
 * the frame; a later Update tests whether the file can be read and settles on Prepared or
 * Unreadable. Once prepared and playing, Update moves a position counted in frames. A Play that
 * comes too early is remembered in playWhenPrepared_, which Pause and Stop withdraw. Both events
 * are raised last, so a listener sees the new state.
 */
#include "engine/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/Debug.h"
#include "engine/Time.h"

namespace Orvel {

namespace {

bool IsReadableFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    return std::ifstream(path, std::ios::binary).is_open();
}

}  // namespace

void VideoPlayer::Prepare() {
    if (state_ == State::Preparing) return;
    // Comparing with openedUrl_ lets a changed url prepare anew; after Stop or a failed opening
    // the same url is tried again too.
    if (state_ == State::Prepared && openedUrl_ == url) return;
    state_ = State::Preparing;
    openedUrl_ = url;
    prepareFrame_ = Time::frameCount();
    playing_ = false;
    position_ = 0;
}

void VideoPlayer::Play() {
    if (isPrepared()) {
        playing_ = true;
        return;
    }
    playWhenPrepared_ = true;
    Prepare();
}

void VideoPlayer::Pause() {
    playing_ = false;
    playWhenPrepared_ = false;
}

void VideoPlayer::Stop() {
    state_ = State::Closed;
    playing_ = false;
    playWhenPrepared_ = false;
    position_ = 0;
}

int64_t VideoPlayer::frame() const {
    return isPrepared() ? static_cast<int64_t>(position_) : -1;
}

void VideoPlayer::SetFrame(int64_t frame) {
    if (!isPrepared()) return;
    const auto last = static_cast<int64_t>(format_.frameCount) - 1;
    position_ = static_cast<double>(std::clamp<int64_t>(frame, 0, last));
}

void VideoPlayer::SetClipFormatForTests(uint64_t frameCount, float frameRate, uint32_t width,
                                        uint32_t height) {
    // SetFrame clamps to frameCount - 1, so a count of 0 would give it a range that ends before it
    // starts.
    if (frameCount == 0) throw std::invalid_argument("a clip has at least one frame");
    if (!std::isfinite(frameRate) || frameRate <= 0)
        throw std::invalid_argument("a clip's frame rate must be a positive number");
    format_ = {frameCount, frameRate, width, height};
}

void VideoPlayer::Start() {
    // Not in Awake: the one who adds the player sets url and playOnAwake after
    // AddComponent has already woken it.
    if (playOnAwake && !url.empty()) Play();
}

void VideoPlayer::Update() {
    if (state_ == State::Preparing) {
        // Strictly greater: a Prepare in frame 7 finishes in frame 8 at the earliest, even if
        // Update still runs in frame 7.
        if (Time::frameCount() > prepareFrame_) FinishPreparing();
        return;
    }
    // The video's clock is the wall clock, not the game's scaled time.
    if (playing_) Advance(Time::unscaledDeltaTime());
}

void VideoPlayer::FinishPreparing() {
    if (!IsReadableFile(openedUrl_)) {
        state_ = State::Unreadable;
        playWhenPrepared_ = false;
        Debug::LogWarning("VideoPlayer cannot open \"" + openedUrl_ + "\"", this);
        return;
    }
    state_ = State::Prepared;
    position_ = 0;
    playing_ = std::exchange(playWhenPrepared_, false);
    prepareCompleted.Raise(this);
}

void VideoPlayer::Advance(float seconds) {
    // Fractions of a frame are kept, so short steps add up: at 30 frames per second, 0.01 s adds
    // 0.3.
    position_ += static_cast<double>(seconds) * format_.frameRate;
    if (position_ < static_cast<double>(format_.frameCount)) return;
    if (isLooping)
        position_ = 0;
    else
        Stop();
    loopPointReached.Raise(this);
}

}  // namespace Orvel
