#include "graphics/GameLaunchVideoPlayer.h"

#include <stdexcept>
#include <utility>

#include "core/Singleton.h"
#include "core/tasks/CSTab.h"
#include "engine/Application.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "files/FileSystem.h"
#include "native/PackageReader.h"

namespace {

constexpr float kPollSeconds = 0.01f;

// A pause of wall-clock frame time: the game's time scale must not stretch the
// boot's video waits, nor hold them for good when the game is paused at 0.
Orvel::Task<void> UnscaledDelay(float seconds) {
    float waited = 0;
    do {
        co_await Orvel::NextFrameAsync();
        waited += Orvel::Time::unscaledDeltaTime();
    } while (waited < seconds);
}

// The copy a patch put in the data folder wins over the packaged one.
std::string VideoPath(const std::string& videoUrl) {
    // Scripts arrive by download: a name must not reach outside the content root.
    if (!Native::PackageReader::IsAcceptableName(videoUrl))
        throw std::invalid_argument("invalid video name \"" + videoUrl +
                                    "\": it leaves the content folder");
    const auto fileSystem = Singleton<Framework::FileSystem>::Instance();
    if (fileSystem->IsFileInPatchPersistentData(videoUrl))
        return Framework::FileSystem::GetPathInPersistent(fileSystem->GetPathType(videoUrl),
                                                          videoUrl);
    return Orvel::Application::streamingAssetsPath() + "/" + videoUrl;
}

}  // namespace

void GameLaunchVideoPlayerUpdate::Update() {
    if (UpdateAction) UpdateAction();
}

std::shared_ptr<GameLaunchVideoPlayer> GameLaunchVideoPlayer::Instance() {
    if (!_instance) {
        _instance = std::make_shared<GameLaunchVideoPlayer>();
        _instance->BuildSceneObjects();
    }
    return _instance;
}

void GameLaunchVideoPlayer::StaticQuit() {
    if (auto player = std::exchange(_instance, nullptr)) player->Dispose();
}

void GameLaunchVideoPlayer::StaticInit() {
    Orvel::Application::quitting().Remove(std::exchange(quitSubscription_, 0));
}

void GameLaunchVideoPlayer::PlayVideo(const std::string& videoUrl) {
    // A video whose player someone else destroyed runs no more.
    if (_isVideoStarted && !_videoPlayer.IsNull()) return;
    const std::string path = VideoPath(videoUrl);
    if (_videoPlayer.IsNull()) {
        Dispose();
        BuildSceneObjects();
    }
    _isVideoStarted = true;
    if (!_gameObject->activeSelf()) _gameObject->SetActive(true);

    Orvel::VideoPlayer& player = *_videoPlayer;
    player.url = path;
    player.isLooping = _isLooping;
    player.skipOnDrop = false;
    const std::weak_ptr<GameLaunchVideoPlayer> weak = weak_from_this();
    player.prepareCompleted.Remove(preparedSubscription_);
    preparedSubscription_ = player.prepareCompleted.Add([weak](Orvel::VideoPlayer* p) {
        if (auto self = weak.lock()) self->OnPrepared(p);
    });
    player.loopPointReached.Remove(loopPointSubscription_);
    loopPointSubscription_ = player.loopPointReached.Add([weak](Orvel::VideoPlayer*) {
        if (auto self = weak.lock()) self->LoopPointStep();
    });
    player.Prepare();
}

void GameLaunchVideoPlayer::StopPlayVideo() {
    if (_gameObject.IsNull() || !_isVideoStarted) return;
    _isVideoStarted = false;
    if (auto* player = _videoPlayer.Get()) player->Stop();
    Dispose();
}

void GameLaunchVideoPlayer::SetAbLoopByFrame(bool loop, int32_t fa, int32_t fb) {
    _isLooping = loop;
    if (auto* player = _videoPlayer.Get(); player && player->isLooping != loop)
        player->isLooping = loop;
    if (!loop) {
        abLoopFrameA = abLoopFrameB = -1;
        return;
    }
    if (fa >= 0) abLoopFrameA = fa;
    if (fb >= 0)
        abLoopFrameB = fb;
    else if (abLoopFrameB < 0)
        return;
    if (abLoopFrameB < abLoopFrameA) std::swap(abLoopFrameA, abLoopFrameB);
}

Orvel::Task<void> GameLaunchVideoPlayer::WaitVideoPlay(float timeout) {
    return WaitUntilPlaying(shared_from_this(), timeout);
}

// Static with a share of the player: the wait outlives a StaticQuit that
// forgets the instance.
Orvel::Task<void> GameLaunchVideoPlayer::WaitUntilPlaying(
    std::shared_ptr<GameLaunchVideoPlayer> self, float timeout) {
    float elapsed = 0;
    while (!self->isPlaying() && elapsed < timeout) {
        co_await UnscaledDelay(kPollSeconds);
        // Only the last frame's length counts, so frames shorter than a poll
        // stretch the wait beyond its time-out.
        elapsed += Orvel::Time::unscaledDeltaTime();
    }
}

std::shared_ptr<CSTab> GameLaunchVideoPlayer::TabWaitVideoPlay(float timeout) {
    auto tab = std::make_shared<CSTab>();
    // The token goes unused: the wait is short and ends by itself.
    tab->s1_async = [self = shared_from_this(), timeout](CSTab& task, Orvel::CancellationToken) {
        return WaitThenOutput(self, task.shared_from_this(), timeout);
    };
    return tab;
}

Orvel::Task<void> GameLaunchVideoPlayer::WaitThenOutput(std::shared_ptr<GameLaunchVideoPlayer> self,
                                                        std::shared_ptr<CSTab> tab, float timeout) {
    co_await self->WaitVideoPlay(timeout);
    tab->output(self->isPlaying());
}

bool GameLaunchVideoPlayer::isPlaying() const {
    const auto* player = _videoPlayer.Get();
    return player && player->isPlaying();
}

void GameLaunchVideoPlayer::Update() {
    if (_gameObject.IsNull()) return;
    const auto* player = _videoPlayer.Get();
    if (!player || !player->isPlaying() || !player->isLooping) return;
    const int64_t frame = player->frame();
    // A B at or past the end is left to the end-of-video loop point.
    const bool bInClip =
        abLoopFrameB >= 0 && static_cast<uint64_t>(abLoopFrameB) < player->frameCount();
    if (frame >= 0 && bInClip && frame >= abLoopFrameB) LoopPointStep();
}

void GameLaunchVideoPlayer::Dispose() {
    StaticInit();
    // Disposing stops the video, so a later PlayVideo starts one again.
    _isVideoStarted = false;
    ForgetVideoPlayer();
    if (auto* object = _gameObject.Get()) Orvel::Object::DestroyImmediate(object);
    _gameObject = nullptr;
}

void GameLaunchVideoPlayer::BuildSceneObjects() {
    Orvel::GameObject* root = Orvel::GameObject::Create(kObjectName);
    Orvel::SceneManager::DontDestroyOnLoad(root);
    _gameObject = root;
    auto* update = root->AddComponent<GameLaunchVideoPlayerUpdate>();
    update->UpdateAction = [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->Update();
    };
    auto* player = root->AddComponent<Orvel::VideoPlayer>();
    player->playOnAwake = false;
    player->isLooping = _isLooping;
    _videoPlayer = player;

    // The picture's camera, canvas and image are plain objects for now: the
    // headless engine draws nothing, and nothing is fitted to them yet.
    MakeChild(kCameraName, root->transform(), false);
    Orvel::GameObject* canvas = MakeChild(kCanvasName, root->transform(), true);
    MakeChild(kImageName, canvas->transform(), true);

    StaticInit();
    quitSubscription_ = Orvel::Application::quitting().Add([] { StaticQuit(); });
}

Orvel::GameObject* GameLaunchVideoPlayer::MakeChild(const char* name, Orvel::Transform* parent,
                                                    bool onUILayer) {
    Orvel::GameObject* child = Orvel::GameObject::Create(name);
    if (onUILayer) child->SetLayer(kUILayer);
    child->transform()->SetParent(parent, false);
    return child;
}

void GameLaunchVideoPlayer::OnPrepared(Orvel::VideoPlayer* player) {
    player->prepareCompleted.Remove(std::exchange(preparedSubscription_, 0));
    player->Play();
}

void GameLaunchVideoPlayer::LoopPointStep() {
    auto* player = _videoPlayer.Get();
    if (player && player->isLooping && abLoopFrameA >= 0) player->SetFrame(abLoopFrameA);
}

void GameLaunchVideoPlayer::ForgetVideoPlayer() {
    auto* player = _videoPlayer.Get();
    _videoPlayer = nullptr;
    if (!player) return;
    player->prepareCompleted.Remove(std::exchange(preparedSubscription_, 0));
    player->loopPointReached.Remove(std::exchange(loopPointSubscription_, 0));
    player->Stop();
}
