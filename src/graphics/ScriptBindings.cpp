// Host.GameLaunchVideoPlayer and Host.Framework.AudioManager.
#include "graphics/ScriptBindings.h"

#include <cstdint>
#include <string>

#include "core/Singleton.h"
#include "core/tasks/CSTab.h"
#include "graphics/AudioManager.h"
#include "graphics/GameLaunchVideoPlayer.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

void BindGameLaunchVideoPlayer(Lua::Env& env) {
    using P = GameLaunchVideoPlayer;
    Lua::Class<P>(env, "GameLaunchVideoPlayer")
        .staticProperty("Instance", [] { return P::Instance(); })
        .method("PlayVideo", &P::PlayVideo)
        .method("StopPlayVideo", &P::StopPlayVideo)
        .method("SetAbLoopByFrame", &P::SetAbLoopByFrame)
        .method("TabWaitVideoPlay", &P::TabWaitVideoPlay)
        .property("isPlaying", [](const P& p) { return p.isPlaying(); })
        .property("AdaptVideoImageResolutionEnabled", &P::AdaptVideoImageResolutionEnabled)
        .method("Dispose", &P::Dispose);
}

void BindAudioManager(Lua::Env& env) {
    using M = Framework::AudioManager;
    using Base = Singleton<M>;
    Lua::Class<M>(env, "Framework.AudioManager")
        .staticProperty("Instance", [] { return Base::Instance(); })
        .staticFunction("GetInstance", [] { return Base::GetInstance(); })
        .staticFunction("HasInstance", [] { return Base::HasInstance(); })
        .staticFunction("CreateInstance", [] { Base::CreateInstance(); })
        .staticFunction("DestroyInstance", [] { Base::DestroyInstance(); })
        .method("UnInit", &M::UnInit);
}

}  // namespace

void RegisterGraphicsBindings(Lua::Env& env) {
    BindGameLaunchVideoPlayer(env);
    BindAudioManager(env);
}
