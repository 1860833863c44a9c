// Host.GameLaunchVideoPlayer, Host.Framework.AudioManager, Host.GraphicQuality
// with its Host.DynamicCameraResolution, Host.ResolutionMethod, and the
// script render pass: Host.LuaScriptableRenderFeature, Host.LuaScriptableRenderPass
// and the Host.Orvel.Rendering objects their hooks are handed.
#include "graphics/ScriptBindings.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/SingletonBinding.h"
#include "core/tasks/CSTab.h"
#include "engine/Task.h"
#include "graphics/AudioManager.h"
#include "graphics/DynamicCameraResolution.h"
#include "graphics/GameLaunchVideoPlayer.h"
#include "graphics/GraphicQuality.h"
#include "graphics/passes/LuaScriptableRenderFeature.h"
#include "graphics/passes/LuaScriptableRenderPass.h"
#include "graphics/passes/ScriptRenderObjects.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

// Scripts can build a player through the constructor as well as ask for the static Instance.
// Members bound by pointer keep the C++ signature, and lambdas stand in where the result needs
// converting.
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
                    // WaitVideoPlay's result is a temporary, so a shared Orvel::Task<void> is
                    // built from it, which the script can hold after this lambda has returned.
                    return std::make_shared<Orvel::Task<void>>(p.WaitVideoPlay(timeout));
                })
        .method("TabWaitVideoPlay", &P::TabWaitVideoPlay)
        .method("Update", &P::Update)
        .property("isPlaying", [](const P& p) { return p.isPlaying(); })
        .property("AdaptVideoImageResolutionEnabled", &P::AdaptVideoImageResolutionEnabled)
        .method("Dispose", &P::Dispose);
}

// Nothing is chained after BindSingleton, so scripts see just what that helper adds to the class.
// A method of AudioManager needs its own entry here to become reachable.
void BindAudioManager(Lua::Env& env) {
    BindSingleton(Lua::Class<Framework::AudioManager>(env, "Framework.AudioManager"));
}

// What the scripts reach of the render scale: its switch, and the method and
// factor the camera conversions read.
void BindGraphicQuality(Lua::Env& env) {
    // Registered ahead of the class below, whose ResolutionMethod property hands out these values.
    Lua::Enum(env, "ResolutionMethod")
        .value("None", ResolutionMethod::None)
        .value("CameraRT", ResolutionMethod::CameraRT)
        .value("Pipeline", ResolutionMethod::Pipeline);
    using D = DynamicCameraResolution;
    // No constructor is bound: scripts reach the control through GraphicQuality's property below
    // instead of making one that the camera conversions would not read.
    Lua::Class<D>(env, "DynamicCameraResolution")
        .property("Enable", &D::Enable)
        .property("ResolutionMethod", &D::GetResolutionMethod)
        .property("ScaleFactor", &D::ScaleFactor);
    // The getter yields the manager's shared pointer, which is empty until GraphicQuality::Init
    // has made the control. After UnInit it still points at the disposed control, because the
    // member is not reset.
    BindSingleton(Lua::Class<GraphicQuality>(env, "GraphicQuality"))
        .property("DynamicCameraResolution", &GraphicQuality::DynamicCameraResolution);
}

// The pipeline objects the script render hooks are handed, and the script
// feature and pass.
void BindRenderObjects(Lua::Env& env) {
    using B = ScriptCommandBuffer;
    // Scripts may construct buffers of their own, named or not, while the pass hooks are handed
    // lent ones; both are this one type. The engine buffer is fetched through Get() inside every
    // call, so nothing here holds on to it between calls.
    Lua::Class<B>(env, "Orvel.Rendering.CommandBuffer")
        .ctor<>()
        .ctor<std::string>()
        .property("name", [](const B& b) { return b.Get().name(); })
        .method("BeginSample", [](B& b, const std::string& name) { b.Get().BeginSample(name); })
        .method("EndSample", [](B& b, const std::string& name) { b.Get().EndSample(name); })
        .method("SetGlobalFloat", [](B& b, const std::string& name,
                                     float value) { b.Get().SetGlobalFloat(name, value); })
        .method("GetTemporaryRT",
                [](B& b, const std::string& name, int32_t width, int32_t height) {
                    b.Get().GetTemporaryRT(name, width, height);
                })
        .method("ReleaseTemporaryRT",
                [](B& b, const std::string& name) { b.Get().ReleaseTemporaryRT(name); })
        .method("Blit", [](B& b, const std::string& source, const std::string& destination) {
            b.Get().Blit(source, destination);
        });
    // Has no constructor, since a context comes on loan from the pass's Execute hook.
    Lua::Class<ScriptRenderContext>(env, "Orvel.Rendering.ScriptableRenderContext")
        .method("ExecuteCommandBuffer", [](ScriptRenderContext& c, const B& cmd) {
            // Both sides are script wrappers and are unwrapped here. The buffer may therefore be
            // one the script constructed itself.
            c.Get().ExecuteCommandBuffer(cmd.Get());
        });
    // A script gets this from the Execute hook and can pass it back to Setup or AddRenderPasses,
    // which unwrap it to the engine's renderer.
    Lua::Class<ScriptRenderer>(env, "Orvel.Rendering.ScriptableRenderer")
        .property("name", [](const ScriptRenderer& r) { return r.Get()->name(); });
    using D = Orvel::RenderingData;
    // Getters without setters, over the copies the pass makes for its hooks, so a script cannot
    // change the camera's data through them. renderType is cast to int32_t and reaches the script
    // as a plain number.
    Lua::Class<D>(env, "Orvel.Rendering.RenderingData")
        .property("renderType",
                  [](const D& d) { return static_cast<int32_t>(d.cameraData.renderType); })
        .property("postProcessingEnabled", [](const D& d) { return d.postProcessingEnabled; })
        .property("width", [](const D& d) { return d.cameraData.cameraTargetDescriptor.width; })
        .property("height", [](const D& d) { return d.cameraData.cameraTargetDescriptor.height; })
        .property("cameraName", [](const D& d) {
            // The camera reference can be empty, and then the name is an empty string instead of a
            // null dereference.
            Orvel::Camera* camera = d.cameraData.camera.Get();
            return camera ? camera->GetName() : std::string();
        });
    using T = Orvel::RenderTextureDescriptor;
    // Handed to the Configure hook as a copy, which the script may keep after the hook returns.
    Lua::Class<T>(env, "Orvel.Rendering.RenderTextureDescriptor")
        .property("width", [](const T& t) { return t.width; })
        .property("height", [](const T& t) { return t.height; })
        .property("depthBufferBits", [](const T& t) { return t.depthBufferBits; });
}

// The pass's own methods take engine types, so the lambdas unwrap the script objects first. This
// lets a script drive a pass by hand with the objects its hooks received.
void BindLuaRenderFeature(Lua::Env& env) {
    using P = LuaScriptableRenderPass;
    // The constructor's number becomes renderPassEvent, and nil given to one of the setters clears
    // that hook.
    Lua::Class<P>(env, "LuaScriptableRenderPass")
        .ctor<int32_t>()
        .method("SetExecuteFunction", &P::SetExecuteFunction)
        .method("SetOnCameraSetupFunction", &P::SetOnCameraSetupFunction)
        .method("SetOnConfigureFunction", &P::SetOnConfigureFunction)
        .method("SetOnCameraCleanupFunction", &P::SetOnCameraCleanupFunction)
        .method("SetOnFinishCameraStackRenderingFunction",
                &P::SetOnFinishCameraStackRenderingFunction)
        .method("Setup", [](P& p, const ScriptRenderer& renderer,
                            const Orvel::RenderingData& data) { p.Setup(*renderer.Get(), data); })
        .method("OnCameraSetup",
                [](P& p, const ScriptCommandBuffer& cmd, Orvel::RenderingData& data) {
                    // The pass lends the buffer anew and copies the data for its hook, so changes
                    // made by the hook do not reach the data object passed in here.
                    p.OnCameraSetup(cmd.Get(), data);
                })
        .method("Configure",
                [](P& p, const ScriptCommandBuffer& cmd, const Orvel::RenderTextureDescriptor& d) {
                    p.Configure(cmd.Get(), d);
                })
        .method("OnCameraCleanup",
                [](P& p, const ScriptCommandBuffer& cmd) { p.OnCameraCleanup(cmd.Get()); })
        .method(
            "OnFinishCameraStackRendering",
            [](P& p, const ScriptCommandBuffer& cmd) { p.OnFinishCameraStackRendering(cmd.Get()); })
        .method("Execute", [](P& p, const ScriptRenderContext& context,
                              Orvel::RenderingData& data) { p.Execute(context.Get(), data); })
        .method("Dispose", &P::Dispose);
    using F = LuaScriptableRenderFeature;
    // The feature holds the pass by shared pointer, so a script may drop its own reference after
    // setting ScriptablePass.
    Lua::Class<F>(env, "LuaScriptableRenderFeature")
        .ctor<>()
        .method("Create", &F::Create)
        .method("AddRenderPasses",
                [](F& f, const ScriptRenderer& renderer, Orvel::RenderingData& data) {
                    // Must not be AddRenderPasses, which empties the list of enqueued passes
                    // first. If the pipeline has enqueued pass A for this camera and a script then
                    // sets and adds B, clearing would drop the feature's hold on A while the
                    // renderer still has its raw pointer. This call appends, so the list holds A
                    // and B.
                    f.AddRenderPassesFromScript(*renderer.Get(), data);
                })
        .property(
            "ScriptablePass",
            [](const F&) -> std::shared_ptr<P> {
                // Reading raises an error, so it cannot be mistaken for a pass that is unset. The
                // return type is spelled out because a body that only throws would deduce void.
                throw std::logic_error("ScriptablePass can only be set");
            },
            &F::SetScriptablePass);
}

}  // namespace

// Binds into the given environment, the pipeline objects ahead of the feature and pass whose
// methods take them.
void RegisterGraphicsBindings(Lua::Env& env) {
    BindRenderObjects(env);
    BindLuaRenderFeature(env);
    BindGameLaunchVideoPlayer(env);
    BindAudioManager(env);
    BindGraphicQuality(env);
}
