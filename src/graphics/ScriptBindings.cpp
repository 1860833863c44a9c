// Host.GameLaunchVideoPlayer and Host.Framework.AudioManager.
#include "graphics/ScriptBindings.h"

#include <cstdint>
#include <memory>
#include <string>

#include "core/SingletonBinding.h"
#include "core/tasks/CSTab.h"
#include "engine/Task.h"
#include "graphics/AudioManager.h"
#include "graphics/GameLaunchVideoPlayer.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

void BindGameLaunchVideoPlayer(Lua::Env& env) {
    using P = GameLaunchVideoPlayer;
    Lua::Class<P>(env, "GameLaunchVideoPlayer")
        .ctor<>()
        .staticProperty("Instance", [] { return P::Instance(); })
        .method("PlayVideo", &P::PlayVideo)
        .method("StopPlayVideo", &P::StopPlayVideo)
        .method("SetAbLoopByFrame", &P::SetAbLoopByFrame)
        .method("WaitVideoPlay",
                [](P& p, float timeout) {
                    return std::make_shared<Orvel::Task<void>>(p.WaitVideoPlay(timeout));
                })
        .method("TabWaitVideoPlay", &P::TabWaitVideoPlay)
        .method("Update", &P::Update)
        .property("isPlaying", [](const P& p) { return p.isPlaying(); })
        .property("AdaptVideoImageResolutionEnabled", &P::AdaptVideoImageResolutionEnabled)
        .method("Dispose", &P::Dispose);
}

void BindAudioManager(Lua::Env& env) {
    BindSingleton(Lua::Class<Framework::AudioManager>(env, "Framework.AudioManager"));
}

}  // namespace

void RegisterGraphicsBindings(Lua::Env& env) {
    BindGameLaunchVideoPlayer(env);
    BindAudioManager(env);
}
