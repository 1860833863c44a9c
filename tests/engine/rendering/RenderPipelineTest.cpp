// The headless render pipeline: cameras and stacks, pass order and hooks,
// the buffer pool, CPU targets, blits, renderer draws and the volume stack.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/MeshRenderer.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"
#include "engine/rendering/CommandBufferPool.h"
#include "engine/rendering/UniversalAdditionalCameraData.h"
#include "engine/rendering/UniversalRenderPipeline.h"
#include "engine/rendering/Volume.h"

using namespace Orvel;

namespace {

using Trace = std::vector<std::string>;

// Writes every hook it gets into the trace, with its camera.
class TracePass : public ScriptableRenderPass {
public:
    // The trace is held by reference and must outlive the pass. The event number is what the
    // renderer sorts by.
    TracePass(Trace& trace, std::string name, int32_t event)
        : trace_(trace), name_(std::move(name)) {
        renderPassEvent = event;
    }
    void FrameCleanup(CommandBuffer&) override { Add("frame-cleanup"); }
    // Several later hooks receive only a command buffer, so the camera's name is remembered here
    // for them. A pass shared by a stack has the name overwritten at each camera's setup, which is
    // why the stack-finished lines carry the last camera's name.
    void OnCameraSetup(CommandBuffer&, RenderingData& data) override {
        camera_ = data.cameraData.camera->GetName();
        Add("setup");
    }
    void Configure(CommandBuffer&, const RenderTextureDescriptor& d) override {
        Add("configure " + std::to_string(d.width) + "x" + std::to_string(d.height));
    }
    void Execute(ScriptableRenderContext& context, RenderingData&) override {
        Add("execute");
        // The pooled buffer takes the pass's name, so the frame log can be checked for which
        // passes ran and in what order.
        CommandBuffer* cmd = CommandBufferPool::Get(name_);
        cmd->BeginSample(name_);
        cmd->EndSample(name_);
        context.ExecuteCommandBuffer(*cmd);
        // The buffer goes back to the pool straight after execution, yet the test reads the log
        // later, so the log has to hold its own copy of the commands.
        CommandBufferPool::Release(cmd);
    }
    void OnCameraCleanup(CommandBuffer&) override { Add("cleanup"); }
    void OnFinishCameraStackRendering(CommandBuffer&) override { Add("stack-finished"); }

private:
    // Builds lines such as "Base b250 setup"; the expected traces spell out the same three parts.
    void Add(const std::string& hook) { trace_.push_back(camera_ + " " + name_ + " " + hook); }
    Trace& trace_;
    std::string name_;
    std::string camera_;
};

// Owns its passes and lends raw pointers to the renderer. The specs are kept so that Create can
// build the same passes again whenever it is called.
class TraceFeature : public ScriptableRendererFeature {
public:
    TraceFeature(Trace& trace, std::vector<std::pair<std::string, int32_t>> passes)
        : trace_(trace), specs_(std::move(passes)) {}
    void Create() override {
        ++creations;
        // Clearing destroys the earlier passes, so a pointer enqueued before this call must not be
        // used after it.
        passes_.clear();
        for (const auto& [name, event] : specs_)
            passes_.push_back(std::make_unique<TracePass>(trace_, name, event));
    }
    void AddRenderPasses(ScriptableRenderer& renderer, RenderingData& data) override {
        // One line per feature and camera records the render type and the post-processing flag as
        // the renderer passed them, for example "enqueue Base base post".
        trace_.push_back(
            "enqueue " + data.cameraData.camera->GetName() + " " +
            (data.cameraData.renderType == CameraRenderType::Base ? "base" : "overlay") +
            (data.postProcessingEnabled ? " post" : ""));
        // Passes are handed over in the order of the specs, not of their events; sorting them is
        // left to the renderer.
        for (auto& pass : passes_) renderer.EnqueuePass(pass.get());
    }
    int creations = 0;

private:
    Trace& trace_;
    std::vector<std::pair<std::string, int32_t>> specs_;
    std::vector<std::unique_ptr<TracePass>> passes_;
};

// The pipeline, the volume manager and the screen size are static state shared by the whole
// process. They are put back both before and after each test, so that no callback, stack or size
// carries over.
class RenderPipelineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        UniversalRenderPipeline::Reset();
        VolumeManager::Reset();
        // The small size is the one the tests expect in "configure 40x20" and in the camera
        // target's width.
        Screen::SetSize(40, 20);
    }
    void TearDown() override {
        UniversalRenderPipeline::Reset();
        VolumeManager::Reset();
        Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
        EngineTest::TearDown();
    }
    // Creates an enabled camera together with its pipeline data. An overlay made here belongs to
    // no stack until a test adds it to a base camera's cameraStack.
    static Camera* MakeCamera(const std::string& name, std::shared_ptr<ScriptableRenderer> renderer,
                              CameraRenderType type = CameraRenderType::Base) {
        auto* object = GameObject::Create(name);
        auto* camera = object->AddComponent<Camera>();
        auto* data = object->AddComponent<UniversalAdditionalCameraData>();
        data->renderer = std::move(renderer);
        data->renderType = type;
        return camera;
    }
    // Runs one buffer on a context of the camera, outside any pass.
    static void Run(Camera& camera, const CommandBuffer& cmd) {
        // The log is dropped on return, so what remains of a run is its effect on the shared
        // RenderTargets state. A test that needs the log makes its own context.
        CameraFrameLog log;
        ScriptableRenderContext context(&camera, log);
        context.ExecuteCommandBuffer(cmd);
    }
    Trace trace;
};

// Passes run by ascending event, and equal events keep their enqueue order: b250 comes first, then
// a300 and c300, both at 300, in the order their features were added.
TEST_F(RenderPipelineTest, EachCameraOfAStackEnqueuesAndRunsItsPassesInStableEventOrder) {
    auto renderer = std::make_shared<ScriptableRenderer>("R");
    auto first = std::make_shared<TraceFeature>(
        trace, std::vector<std::pair<std::string, int32_t>>{{"a300", 300}, {"b250", 250}});
    renderer->AddFeature(first);
    renderer->AddFeature(std::make_shared<TraceFeature>(
        trace, std::vector<std::pair<std::string, int32_t>>{{"c300", 300}}));
    Camera* base = MakeCamera("Base", renderer);
    Camera* overlay = MakeCamera("Over", renderer, CameraRenderType::Overlay);
    auto* baseData = base->gameObject()->GetComponent<UniversalAdditionalCameraData>();
    baseData->cameraStack.emplace_back(overlay);
    // The flag is set on the base camera alone, so the overlay's enqueue lines must come without "
    // post".
    baseData->renderPostProcessing = true;
    std::vector<std::string> ends;
    UniversalRenderPipeline::AddEndCameraRendering([&](ScriptableRenderContext&, Camera& camera) {
        trace.push_back("end " + camera.GetName());
        ends.push_back(camera.GetName());
    });
    UniversalRenderPipeline::Render();
    Trace expected;
    for (const std::string camera : {"Base", "Over"}) {
        // The line is pushed twice because each of the two features writes its own before any pass
        // runs.
        expected.push_back("enqueue " + camera + (camera == "Base" ? " base post" : " overlay"));
        expected.push_back("enqueue " + camera + (camera == "Base" ? " base post" : " overlay"));
        // A hook runs for all three passes before the next hook starts. Cleanup is the exception:
        // each pass gets its cleanup and its frame-cleanup back to back before the next pass is
        // cleaned up.
        for (const char* hook : {"setup", "configure 40x20", "execute", "cleanup"})
            for (const char* pass : {"b250", "a300", "c300"}) {
                expected.push_back(camera + " " + pass + " " + hook);
                if (std::string(hook) == "cleanup")
                    expected.push_back(camera + " " + pass + " frame-cleanup");
            }
        // The stack-finished hooks come once per stack, after the last camera's cleanup and before
        // that camera's end callback.
        if (camera == "Over")
            for (const char* pass : {"b250", "a300", "c300"})
                expected.push_back(camera + " " + pass + " stack-finished");
        expected.push_back("end " + camera);
    }
    EXPECT_EQ(trace, expected);
    const auto frame = UniversalRenderPipeline::lastFrame();
    ASSERT_EQ(frame.size(), 2u);
    std::vector<std::string> names;
    // Entry 1 is the overlay's log, since the base camera is drawn first.
    for (const auto& buffer : frame[1].buffers()) names.push_back(buffer.commands.name());
    EXPECT_EQ(names, (std::vector<std::string>{"b250", "a300", "c300"}));
    EXPECT_EQ(frame[0].frameCount, Time::frameCount());
    EXPECT_EQ(first->creations, 1);
    // The count was still 1 after a full frame with two cameras, so passes are built once and not
    // per camera; SetDirty is what triggers the second build.
    ScriptableRenderer::SetDirty(*first);
    EXPECT_EQ(first->creations, 2) << "a settings change builds the passes again";
}

// Loose is an enabled overlay that no stack refers to. Off is disabled and must be skipped twice
// over: as a base camera of its own and as a member of Base's stack.
TEST_F(RenderPipelineTest, OverlayCamerasOutsideAStackAndDisabledCamerasAreNotDrawn) {
    auto renderer = std::make_shared<ScriptableRenderer>("R");
    renderer->AddFeature(std::make_shared<TraceFeature>(
        trace, std::vector<std::pair<std::string, int32_t>>{{"p", 300}}));
    MakeCamera("Loose", renderer, CameraRenderType::Overlay);
    Camera* off = MakeCamera("Off", renderer);
    off->SetEnabled(false);
    Camera* base = MakeCamera("Base", renderer);
    base->gameObject()->GetComponent<UniversalAdditionalCameraData>()->cameraStack.emplace_back(
        off);
    UniversalRenderPipeline::Render();
    const auto frame = UniversalRenderPipeline::lastFrame();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].camera.Get(), base);
    // Off stands last in the stack but is not drawn, so the stack-finished hook has to fall to
    // Base. Waiting for the last listed camera would lose it.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Base p stack-finished"), 1)
        << "the base is the last camera of its stack";
}

// The live count goes 2, 1, 2, 1, 0: two gets, one accepted release, a get that reuses the buffer,
// then two releases. The repeated, foreign and null releases change no count.
TEST_F(RenderPipelineTest, ThePoolCountsGetsReturnsAndLiveBuffersAndReusesThem) {
    CommandBuffer* a = CommandBufferPool::Get("A");
    CommandBuffer* b = CommandBufferPool::Get("B");
    a->BeginSample("x");
    EXPECT_EQ(CommandBufferPool::liveCount(), 2);
    CommandBufferPool::Release(a);
    CommandBufferPool::Release(a);  // twice: ignored
    CommandBuffer foreign("foreign");
    CommandBufferPool::Release(&foreign);
    CommandBufferPool::Release(nullptr);
    EXPECT_EQ(CommandBufferPool::releaseCount(), 1);
    // From here a and c are the same pointer, so releasing c at the end also accounts for a. That
    // is why three gets needed only two buffers to be created.
    CommandBuffer* c = CommandBufferPool::Get("C");
    EXPECT_EQ(c, a) << "the returned buffer is handed out again";
    EXPECT_EQ(c->name(), "C");
    EXPECT_TRUE(c->records().empty()) << "and comes back empty";
    EXPECT_EQ(CommandBufferPool::getCount(), 3);
    EXPECT_EQ(CommandBufferPool::liveCount(), 2);
    EXPECT_EQ(CommandBufferPool::createdCount(), 2);
    CommandBufferPool::Release(b);
    CommandBufferPool::Release(c);
    EXPECT_EQ(CommandBufferPool::liveCount(), 0);
}

TEST_F(RenderPipelineTest, TemporariesStayUntilReleasedAndTheUnreleasedAreListed) {
    Camera* camera = MakeCamera("Main", nullptr);
    CommandBuffer cmd("temps");
    // At 10 by 5 the last pixel is (9, 4), the one read back below to show that the clear reached
    // the far corner.
    cmd.GetTemporaryRT("_BlurA", 10, 5);
    cmd.GetTemporaryRT("_BlurB", 4, 4, 0, FilterMode::Point);
    cmd.SetRenderTarget("_BlurA");
    // Acts on the target set just before it, so _BlurA turns red.
    cmd.ClearRenderTarget(false, true, Color{1, 0, 0, 1});
    Run(*camera, cmd);
    EXPECT_EQ(RenderTargets::UnreleasedTemporaries(),
              (std::vector<std::string>{"_BlurA", "_BlurB"}));
    UniversalRenderPipeline::Render();  // frames pass; the temporaries stay
    ASSERT_NE(RenderTargets::Temporary("_BlurA"), nullptr);
    EXPECT_EQ(RenderTargets::Temporary("_BlurA")->GetPixel(9, 4), (Color{1, 0, 0, 1}));
    EXPECT_EQ(RenderTargets::Temporary("_BlurB")->descriptor().filterMode, FilterMode::Point);
    CommandBuffer release("release");
    // A temporary is known by its name, so a different buffer from the one that asked for it can
    // release it.
    release.ReleaseTemporaryRT("_BlurA");
    Run(*camera, release);
    EXPECT_EQ(RenderTargets::Temporary("_BlurA"), nullptr);
    EXPECT_EQ(RenderTargets::UnreleasedTemporaries(), (std::vector<std::string>{"_BlurB"}));
    // An empty name or a zero width throws while the command is being recorded; no context ever
    // runs these two.
    EXPECT_THROW(cmd.GetTemporaryRT("", 4, 4), std::invalid_argument);
    EXPECT_THROW(cmd.GetTemporaryRT("_Huge", 0, 4), std::invalid_argument);
}

TEST_F(RenderPipelineTest, ABlitScalesAndAMaterialBlitRunsItsShadersFunction) {
    Camera* camera = MakeCamera("Main", nullptr);
    CommandBuffer setup("setup");
    setup.GetTemporaryRT("_Src", 2, 2, 0, FilterMode::Point);
    setup.GetTemporaryRT("_Big", 4, 4, 0, FilterMode::Point);
    setup.GetTemporaryRT("_Half", 1, 1);
    Run(*camera, setup);
    RenderTarget& src = *RenderTargets::Temporary("_Src");
    // Four different colours make each source pixel recognisable after scaling. White at (1, 1)
    // also brings every channel's sum to 2, which gives the average checked below.
    src.SetPixel(0, 0, {1, 0, 0, 1});
    src.SetPixel(1, 0, {0, 1, 0, 1});
    src.SetPixel(0, 1, {0, 0, 1, 1});
    src.SetPixel(1, 1, {1, 1, 1, 1});
    // No blit function is registered for this shader, so a blit with this material falls back to a
    // plain scaled copy.
    Material* plain = Material::Create("Hidden/NoFunction");
    Material* invert = Material::Create("Hidden/Invert");
    std::vector<int32_t> passes;
    // Registered by shader name, so a blit runs it when its material uses that shader. The lambda
    // keeps a reference to passes, which has to be alive while the blits execute.
    RenderTargets::RegisterBlitFunction("Hidden/Invert", [&](const RenderTarget& s, RenderTarget& d,
                                                             const Material&, int32_t pass) {
        passes.push_back(pass);
        for (int32_t y = 0; y < d.height(); ++y)
            for (int32_t x = 0; x < d.width(); ++x) {
                const Color c = s.GetPixel(x, y);
                d.SetPixel(x, y, {1 - c.r, 1 - c.g, 1 - c.b, c.a});
            }
    });
    CommandBuffer blits("blits");
    blits.Blit("_Src", "_Big", plain);
    blits.Blit("_Src", "_Half");
    // The 2 is the pass index. It must arrive unchanged in the function, and the recorded list
    // also proves that the function ran for this blit alone.
    blits.Blit("_Src", kCameraTargetName, invert, 2);
    Run(*camera, blits);
    const RenderTarget& big = *RenderTargets::Temporary("_Big");
    // Doubling the size means halving the coordinates and rounding down: (1, 1) reads source (0,
    // 0), (3, 0) reads (1, 0) and (0, 3) reads (0, 1).
    EXPECT_EQ(big.GetPixel(1, 1), (Color{1, 0, 0, 1})) << "2x up, nearest";
    EXPECT_EQ(big.GetPixel(3, 0), (Color{0, 1, 0, 1}));
    EXPECT_EQ(big.GetPixel(0, 3), (Color{0, 0, 1, 1}));
    const Color half = RenderTargets::Temporary("_Half")->GetPixel(0, 0);
    // Red is 1 in two of the four source pixels, so the average is 2 / 4 = 0.5. Green and blue
    // work out the same way.
    EXPECT_FLOAT_EQ(half.r, 0.5f) << "down to one pixel, the average";
    EXPECT_FLOAT_EQ(half.g, 0.5f);
    EXPECT_FLOAT_EQ(half.b, 0.5f);
    EXPECT_EQ(passes, (std::vector<int32_t>{2}));
    const RenderTarget& screen = RenderTargets::CameraTarget(*camera);
    EXPECT_EQ(screen.width(), 40);
    // Source (1, 0) is green, (0, 1, 0), and inverts to (1, 0, 1) with alpha kept.
    EXPECT_EQ(screen.GetPixel(1, 0), (Color{1, 0, 1, 1}));
}

TEST_F(RenderPipelineTest, GlobalsAndDrawRenderersRequestsTakeEffectWhenExecuted) {
    Camera* camera = MakeCamera("Main", nullptr);
    // The tags belong to shader names, and a renderer is matched through the shader of its
    // material.
    RenderTargets::SetShaderTags("Lit", {"UniversalForward"});
    RenderTargets::SetShaderTags("Glow", {"Bloom"});
    // Builds three renderers that differ in shader or layer, so that each of the two rejected ones
    // fails a single condition.
    auto renderer = [](const char* name, const char* shader, int32_t layer) {
        auto* object = GameObject::Create(name);
        object->SetLayer(layer);
        auto* r = object->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(Material::Create(shader));
        return r;
    };
    MeshRenderer* lit = renderer("lit", "Lit", 0);
    renderer("glow", "Glow", 0);
    renderer("litOtherLayer", "Lit", 5);
    CommandBuffer cmd("draws");
    cmd.SetGlobalFloat("_Strength", 0.25f);
    cmd.SetGlobalInt("_Steps", 3);
    cmd.SetGlobalColor("_Tint", {0, 1, 0, 1});
    cmd.SetGlobalTexture("_BlurTex", "_BlurA");
    cmd.EnableShaderKeyword("_BLUR_ON");
    // The last argument is a layer mask. Its value 1 has only bit 0 set, so layer 0 passes and
    // layer 5, which would need 1 << 5 = 32, does not. The glow renderer is on layer 0 but lacks
    // the requested tag.
    cmd.DrawRenderers({{"UniversalForward"}, SortingCriteria::CommonOpaque, 0, 2500, 1u});
    // This test keeps its own log instead of calling Run, because the list of drawn renderers is
    // found only there.
    CameraFrameLog log;
    ScriptableRenderContext context(camera, log);
    context.ExecuteCommandBuffer(cmd);
    EXPECT_FLOAT_EQ(RenderTargets::GlobalFloat("_Strength"), 0.25f);
    EXPECT_EQ(RenderTargets::GlobalInt("_Steps"), 3);
    EXPECT_EQ(RenderTargets::GlobalColor("_Tint"), (Color{0, 1, 0, 1}));
    EXPECT_EQ(RenderTargets::GlobalTexture("_BlurTex"), "_BlurA");
    EXPECT_TRUE(RenderTargets::IsGlobalKeywordEnabled("_BLUR_ON"));
    ASSERT_EQ(log.buffers().size(), 1u);
    const ExecutedBuffer& ran = log.buffers()[0];
    // The outer list has one entry per DrawRenderers command, and the inner one holds the
    // renderers which that command matched.
    ASSERT_EQ(ran.drawnRenderers.size(), 1u);
    ASSERT_EQ(ran.drawnRenderers[0].size(), 1u) << "only the tagged renderer on a masked layer";
    EXPECT_EQ(ran.drawnRenderers[0][0].Get(), lit);
    // Four globals, one keyword and one draw make six records, so the draw is at index 5.
    EXPECT_EQ(ran.commands.records().size(), 6u) << "a copy of every record";
    EXPECT_EQ(ran.commands.records()[5].renderers.renderQueueMax, 2500);
}

// The parameter starts at 0.5 and is held between 0 and 1, so the override of 3 below ends up as
// 1.
struct Blur : VolumeComponent {
    VolumeParameter<float> intensity{0.5f, 0.0f, 1.0f};
};
// Never added to a profile; it stands for a component type that the stack does not contain.
struct Distort : VolumeComponent {};

TEST_F(RenderPipelineTest, TheVolumeStackAnswersComponentsByTypeAndAMissingTypeIsNone) {
    Camera* camera = MakeCamera("Main", nullptr);
    auto profile = std::make_shared<VolumeProfile>();
    Blur& blur = profile->Add<Blur>();
    // Overriding does two things: it stores the clamped value and turns on overrideState.
    blur.intensity.Override(3.0f);
    EXPECT_FLOAT_EQ(blur.intensity.value(), 1.0f) << "clamped";
    EXPECT_TRUE(blur.intensity.overrideState);
    EXPECT_FALSE(blur.IsTileCompatible());
    EXPECT_EQ(VolumeManager::GetComponent<Blur>(camera), nullptr) << "no stack yet";
    VolumeManager::SetStack(camera, profile);
    // The answer is the very object in the profile, not a copy, so later edits through blur would
    // be seen by whoever asks the stack.
    EXPECT_EQ(VolumeManager::GetComponent<Blur>(camera), &blur);
    EXPECT_EQ(VolumeManager::GetComponent<Distort>(camera), nullptr);
    // The stack is not set again after this, so the lookup has to consult the shared profile each
    // time and not a list taken in SetStack.
    profile->Remove<Blur>();
    EXPECT_EQ(VolumeManager::GetComponent<Blur>(camera), nullptr);
}

}  // namespace

namespace {

// Covers the path in which frames drive the pipeline, with no direct call to Render.
TEST_F(RenderPipelineTest, InstalledItDrawsInEveryFramesRenderPhaseOnce) {
    auto renderer = std::make_shared<ScriptableRenderer>("R");
    renderer->AddFeature(std::make_shared<TraceFeature>(
        trace, std::vector<std::pair<std::string, int32_t>>{{"p", 300}}));
    // The camera below has no data component that could name a renderer, so it is drawn with this
    // default.
    UniversalRenderPipeline::SetDefaultRenderer(renderer);
    GameObject::Create("Plain")->AddComponent<Camera>();  // no pipeline data: a base camera
    UniversalRenderPipeline::Install();
    // Installing a second time must not add a second draw: two frames then give two executes, not
    // four.
    UniversalRenderPipeline::Install();
    Frames(2);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Plain p execute"), 2);
    ASSERT_EQ(UniversalRenderPipeline::lastFrame().size(), 1u);
    EXPECT_EQ(UniversalRenderPipeline::lastFrame()[0].frameCount, Time::frameCount());
}

}  // namespace

namespace {

// Uses no fixture, so the engine is reset by hand at both ends. The copy and the source are reused
// across rounds to show that nothing from earlier contents survives in either.
TEST(CommandBufferCopyTest, ACopyRecordsTheSameAndAKeptBlockCopyEqualsItsSource) {
    Engine::Reset();
    Mesh* mesh = Mesh::Create("tri");
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    mesh->SetTriangles({0, 1, 2}, 0);
    Material* material = Material::Create("Lit");
    const std::vector<Matrix4x4> matrices(3, Matrix4x4::identity());
    MaterialPropertyBlock block;
    block.SetFloatArray("_Ids", std::vector<float>{1, 2, 3});
    CommandBuffer source("source");
    source.GetTemporaryRT("_T", 8, 8);
    source.DrawMeshInstanced(mesh, 0, material, 1, matrices, 3, &block);
    source.Blit("_T", kCameraTargetName);
    CommandBuffer copy("old");
    // Gives the copy a name and a record of its own, which CopyFrom must replace and not append
    // to.
    copy.BeginSample("left over");
    for (int round = 0; round < 2; ++round) {
        copy.CopyFrom(source);
        ASSERT_EQ(copy.name(), "source");
        ASSERT_EQ(copy.records().size(), 3u);
        EXPECT_EQ(copy.records()[0].kind, CommandKind::GetTemporaryRT);
        EXPECT_EQ(copy.records()[1].kind, CommandKind::DrawMeshInstanced);
        // The draw is the second record but the first instanced draw: drawIndex counts within
        // drawInstancedRecords, not within records.
        EXPECT_EQ(copy.records()[1].drawIndex, 0);
        EXPECT_EQ(copy.records()[2].destination, kCameraTargetName);
        ASSERT_EQ(copy.drawInstancedRecords().size(), 1u);
        // The block is compared before it is changed for the next round, so it still equals what
        // the source was recorded with: three ids in round one, _Other and _F in round two.
        EXPECT_EQ(copy.drawInstancedRecords()[0].properties, block);
        // The next round's source block differs in its names and values.
        block.Clear();
        block.SetFloatArray("_Other", std::vector<float>{4});
        block.SetFloat("_F", 2);
        source.Clear();
        // This first filling is thrown away. It puts the draw first and has four records, so after
        // the Clear the slots are filled again with other kinds than they held before. The second
        // filling restores the order that the checks expect.
        source.DrawMeshInstanced(mesh, 0, material, 1, matrices, 2, &block);
        source.GetTemporaryRT("_T", 8, 8);
        source.Blit("_T", kCameraTargetName);
        source.GetTemporaryRT("_T", 8, 8);
        source.Clear();
        source.GetTemporaryRT("_T", 8, 8);
        source.DrawMeshInstanced(mesh, 0, material, 1, matrices, 2, &block);
        source.Blit("_T", kCameraTargetName);
    }
    // One block is assigned twice, the second time from a shorter array. Going from {1, 2} to {7}
    // must leave no trailing 2 behind.
    MaterialPropertyBlock kept;
    for (const auto& values : {std::vector<float>{1, 2}, std::vector<float>{7}}) {
        MaterialPropertyBlock next;
        next.SetFloatArray("_Ids", values);
        kept.AssignFrom(next);
        EXPECT_EQ(kept, next);
    }
    Engine::Reset();
}

}  // namespace
