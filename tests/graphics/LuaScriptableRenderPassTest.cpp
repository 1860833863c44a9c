// A script's render pass on a renderer asset: every hook reaches the script
// with its arguments at its point of the frame.
#include "graphics/passes/LuaScriptableRenderPass.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ScriptBindings.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/rendering/UniversalAdditionalCameraData.h"
#include "engine/rendering/UniversalRenderPipeline.h"
#include "graphics/ScriptBindings.h"
#include "graphics/passes/LuaScriptableRenderFeature.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"

namespace {

using Orvel::UniversalRenderPipeline;

// A pass of C++ that marks its point in the script's log.
class MarkPass : public Orvel::ScriptableRenderPass {
public:
    // The event decides where in the frame the renderer runs the pass. The environment is kept by
    // reference, so it must outlive the pass.
    MarkPass(Lua::Env& env, int32_t event, std::string mark) : env_(env), mark_(std::move(mark)) {
        renderPassEvent = event;
    }
    void Execute(Orvel::ScriptableRenderContext&, Orvel::RenderingData&) override {
        // The mark is pasted into a Lua string, so it must not contain a quote. The global calls
        // table has to exist before a frame is rendered, which is why each test creates it first.
        env_.DoString("calls[#calls + 1] = '" + mark_ + "'");
    }

private:
    Lua::Env& env_;
    std::string mark_;
};

class MarkFeature : public Orvel::ScriptableRendererFeature {
public:
    explicit MarkFeature(std::vector<std::unique_ptr<MarkPass>> passes)
        : passes_(std::move(passes)) {}
    void Create() override {}
    void AddRenderPasses(Orvel::ScriptableRenderer& renderer, Orvel::RenderingData&) override {
        // The renderer gets plain pointers while the feature keeps ownership, so the feature has
        // to live as long as the frame that uses them.
        for (auto& pass : passes_) renderer.EnqueuePass(pass.get());
    }

private:
    std::vector<std::unique_ptr<MarkPass>> passes_;
};

// The chunk returns a function that builds the pass and puts it on the feature it is given. The
// hooks are set in a different order from the one they run in, and the execute function is set
// twice, so "old execute" must not show up in the log. keptContext saves the context beyond its
// hook on purpose, for a check after the frame.
constexpr const char* kScript = R"lua(
calls = {}
local function log(s) calls[#calls + 1] = s end
return function(feature)
    local pass = Host.LuaScriptableRenderPass(300)
    pass:SetOnCameraSetupFunction(function(cmd, data)
        log("setup " .. cmd.name .. " " .. data.cameraName .. " " .. data.renderType)
    end)
    pass:SetOnConfigureFunction(function(cmd, desc)
        log("configure " .. desc.width .. "x" .. desc.height)
        cmd:SetGlobalFloat("_ScriptValue", 2.5)
    end)
    pass:SetExecuteFunction(function(context, renderer, data)
        log("old execute")
    end)
    pass:SetOnCameraCleanupFunction(function(cmd) log("cleanup " .. cmd.name) end)
    pass:SetOnFinishCameraStackRenderingFunction(function(cmd) log("finish") end)
    pass:SetExecuteFunction(function(context, renderer, data)
        log("execute " .. renderer.name .. " " .. data.cameraName .. " " .. data.width)
        local own = Host.Orvel.Rendering.CommandBuffer("ScriptDraw")
        own:BeginSample("ScriptDraw")
        context:ExecuteCommandBuffer(own)
        keptContext = context
    end)
    feature.ScriptablePass = pass
    scriptPass = pass
end
)lua";

// Renders one camera with a renderer that has three C++ mark passes and a script feature. Marks
// and script hooks write to the same Lua table, so its order is the order of the frame.
class LuaScriptableRenderPassTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Pipeline and screen are global state, so they are set to known values here and put back
        // in TearDown.
        UniversalRenderPipeline::Reset();
        // This size returns in the log as "configure 64x32" and as the width 64 in the execute
        // line.
        Orvel::Screen::SetSize(64, 32);
        env.Register(RegisterCoreBindings).Register(RegisterGraphicsBindings);
        renderer = std::make_shared<Orvel::ScriptableRenderer>("ScriptRenderer");
        std::vector<std::unique_ptr<MarkPass>> marks;
        // The events lie before, at and after the script pass's 300. "beside" shares 300 with it,
        // and since the marks' feature is added first, it runs before the script.
        marks.push_back(std::make_unique<MarkPass>(env, 250, "before"));
        marks.push_back(std::make_unique<MarkPass>(env, 300, "beside"));
        marks.push_back(std::make_unique<MarkPass>(env, 500, "after"));
        renderer->AddFeature(std::make_shared<MarkFeature>(std::move(marks)));
        feature = std::make_shared<LuaScriptableRenderFeature>();
        renderer->AddFeature(feature);
        auto* object = Orvel::GameObject::Create("Main");
        object->AddComponent<Orvel::Camera>();
        // The camera takes its renderer from this component, which is how the features above take
        // part in the frame.
        object->AddComponent<Orvel::UniversalAdditionalCameraData>()->renderer = renderer;
        // The callback captures the fixture, so it must not be called after the test; TearDown
        // resets the pipeline while the fixture still exists.
        UniversalRenderPipeline::AddEndCameraRendering(
            [this](Orvel::ScriptableRenderContext&, Orvel::Camera&) {
                env.DoString("calls[#calls + 1] = 'end of camera'");
            });
    }
    void TearDown() override {
        UniversalRenderPipeline::Reset();
        Orvel::Screen::SetSize(Orvel::Screen::kDefaultWidth, Orvel::Screen::kDefaultHeight);
        EngineTest::TearDown();
    }
    // Reads the log and empties it, so each call returns just the entries since the last one.
    // Replacing the table works because the scripts look up the global calls each time they log.
    std::vector<std::string> Calls() {
        std::vector<std::string> calls;
        env.GetGlobal<Lua::Table>("calls").ForEach(
            [&](int, const std::string& call) { calls.push_back(call); });
        env.DoString("calls = {}");
        return calls;
    }

    // Declared before the renderer and the feature, so it is destroyed after them: their passes
    // refer to this environment or hold functions from it.
    Lua::Env env;
    std::shared_ptr<Orvel::ScriptableRenderer> renderer;
    std::shared_ptr<LuaScriptableRenderFeature> feature;
};

TEST_F(LuaScriptableRenderPassTest, EveryHookReachesTheScriptAtItsPointOfTheFrame) {
    // at(0) is the chunk's first return value, the function that takes the feature.
    env.DoString(kScript).at(0).As<Lua::Function>().Call(feature);
    UniversalRenderPipeline::Render();
    // Setup and configure come before any pass executes, even the mark at 250 that sorts ahead of
    // the script pass. Cleanup waits until the last pass, at 500, has executed; finish follows,
    // and the camera's end callback comes last.
    const std::vector<std::string> expected = {"setup RenderPassHook Main 0",
                                               "configure 64x32",
                                               "before",
                                               "beside",
                                               "execute ScriptRenderer Main 64",
                                               "after",
                                               "cleanup RenderPassHook",
                                               "finish",
                                               "end of camera"};
    EXPECT_EQ(Calls(), expected);
    const auto& log = UniversalRenderPipeline::lastFrame()[0];
    // The buffer the script made itself was submitted through the context, exactly once.
    EXPECT_EQ(log.BuffersNamed("ScriptDraw").size(), 1u);
    // The value was set on the command buffer of the configure hook, so finding it here shows that
    // this buffer was executed too.
    EXPECT_FLOAT_EQ(Orvel::RenderTargets::GlobalFloat("_ScriptValue"), 2.5f);
    // The context lent to the execute hook is gone after it.
    EXPECT_NE(LuaTest::ErrorOf(env,
                               "keptContext:ExecuteCommandBuffer("
                               "Host.Orvel.Rendering.CommandBuffer('late'))")
                  .find("used after its render hook"),
              std::string::npos);
}

TEST_F(LuaScriptableRenderPassTest, AReplacedFunctionIsDisposedAtOnceAndNeverCalled) {
    env.DoString(R"lua(
        calls = {}
        local function log(s) calls[#calls + 1] = s end
        return function(feature)
            local pass = Host.LuaScriptableRenderPass(300)
            pass:SetExecuteFunction(function() log("first") end)
            pass:SetExecuteFunction(function() log("second") end)
            feature.ScriptablePass = pass
            scriptPass = pass
        end)lua")
        .at(0)
        .As<Lua::Function>()
        .Call(feature);
    // Counted before any frame runs, so the setter itself must have let go of the first function.
    // The temporary that held the chunk's returned function ended with the statement above, which
    // leaves just the second one.
    EXPECT_EQ(env.ReferencedFunctions().size(), 1u) << "the first function is no longer held";
    UniversalRenderPipeline::Render();
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"before", "beside", "second", "after", "end of camera"}));
    // The disposed pass is still set on the feature. The next frame has to run without its
    // function and with the marks unchanged.
    env.DoString("scriptPass:Dispose()");
    UniversalRenderPipeline::Render();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"before", "beside", "after", "end of camera"}));
}

TEST_F(LuaScriptableRenderPassTest, AfterTheEnvironmentEndsTheHooksDoNothing) {
    // Created from C++ and held here, so the pass survives the environment its functions come
    // from.
    auto pass = std::make_shared<LuaScriptableRenderPass>(300);
    int calls = 0;
    {
        env.DoString("calls = {}");
        // A second environment, because the one of the fixture has to stay alive for the marks.
        Lua::Env other;
        other.Register(RegisterCoreBindings).Register(RegisterGraphicsBindings);
        other.Bind("Count", [&calls] { ++calls; });
        pass->SetExecuteFunction(
            other.DoString("return function() Count() end").at(0).As<Lua::Function>());
        pass->SetOnCameraSetupFunction(
            other.DoString("return function() Count() end").at(0).As<Lua::Function>());
        feature->SetScriptablePass(pass);
        UniversalRenderPipeline::Render();
        // One call from the setup hook and one from the execute hook.
        EXPECT_EQ(calls, 2);
        // Ends the environment while the pass still holds two of its functions, which is the state
        // the next frames are rendered in.
        other.Dispose();
    }
    UniversalRenderPipeline::Render();
    UniversalRenderPipeline::Render();
    EXPECT_EQ(calls, 2) << "no call into the ended environment";
    // The hooks must also stay quiet: an error raised and logged in each frame would fail the test
    // even with the count unchanged.
    for (const auto& e : log.errors()) ADD_FAILURE() << e;
}

TEST_F(LuaScriptableRenderPassTest, AFeatureWithoutAPassAndAPassWithoutFunctionsDrawNothing) {
    env.DoString("calls = {}");
    UniversalRenderPipeline::Render();
    // A feature with no pass set enqueues nothing, so only the marks at 250, 300 and 500 are
    // active.
    EXPECT_EQ(renderer->activePasses().size(), 3u) << "only the marks";
    feature->SetScriptablePass(std::make_shared<LuaScriptableRenderPass>(300));
    UniversalRenderPipeline::Render();
    // A pass without functions is still enqueued, as the fourth, but leaves no command buffer in
    // the frame's log.
    EXPECT_EQ(renderer->activePasses().size(), 4u);
    EXPECT_TRUE(UniversalRenderPipeline::lastFrame()[0].buffers().empty());
}

}  // namespace
