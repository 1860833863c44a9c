// The recycling list while it scrolls: a 100,000-item column of two
// templates (50 and 80 high; each a background with six children: icon,
// frame, two labels, a button and its label) in a 400 x 600 view on an
// overlay canvas, dragged by injected mouse input (a 400-pixel drag over 20
// frames, a frame's pause, and again) for 600 frames. Each frame is the whole
// engine frame: input, the event system's drag, the list's scroll step, the
// size pass, the layout rebuild and the canvas pass.
//
// The anchor is the same screen with the same drags and the same column
// layout over the same records, rebuilding the visible range from scratch
// every frame: the previous frame's instances are destroyed and each
// visible item is a new instance of its template, refreshed by the script.
//
// After the runs the program prints the time per frame of both, their ratio
// (target: the list at least 10x faster) and the instances each made after
// the warm-up (target for the list: none).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Interleaved.h"
#include "core/EngineObjectBinding.h"
#include "core/ScriptBindings.h"
#include "engine/Behaviour.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/StandaloneInputModule.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"
#include "ui/ScriptBindings.h"
#include "ui/layout/CustomLayoutSize.h"
#include "ui/layout/CustomVerticalLayoutGroup.h"
#include "ui/scroll/CustomScroll.h"

namespace {

constexpr int kItems = 100000;
constexpr int kFrames = 600;
constexpr int kWarmUp = 100;
constexpr int kRounds = 5;
constexpr float kDt = 1.0f / 60;
constexpr float kViewWidth = 400;
constexpr float kViewHeight = 600;
const float kHeights[] = {50, 80};

int TemplateOf(int index) {
    return index % 3 == 0 || index % 7 == 0 ? 1 : 0;
}

// Drags upward through the view's lower part: 20 frames of 20 pixels with
// the button held, the release, one frame without the button.
class Dragger {
public:
    void NextFrame() {
        const int phase = frame_++ % 22;
        const float y = 160 + 20.0f * static_cast<float>(std::min(phase, 20));
        Orvel::Input::SetMousePosition({640, y, 0});
        if (phase == 0)
            Orvel::Input::SetMouseButtons(0, true, true, false);
        else if (phase < 20)
            Orvel::Input::SetMouseButtons(0, false, true, false);
        else if (phase == 20)
            Orvel::Input::SetMouseButtons(0, false, false, true);
        else
            Orvel::Input::SetMouseButtons(0, false, false, false);
    }

private:
    int frame_ = 0;
};

// A screen with a canvas, the event system and a 400 x 600 scroll view
// centred on the 1280 x 720 screen whose content hangs from its top edge.
struct Screen {
    Orvel::RectTransform* view = nullptr;
    Orvel::RectTransform* content = nullptr;
    Orvel::ScrollRect* scroll = nullptr;
    Orvel::GameObject* templates[2] = {};
    Dragger dragger;

    Screen() {
        Orvel::Debug::SetOutputEnabled(false);
        Orvel::Engine::Reset();
        auto* canvasObject = Orvel::GameObject::Create("Canvas");
        auto* canvas = canvasObject->AddComponent<Orvel::Canvas>();
        canvasObject->AddComponent<Orvel::GraphicRaycaster>();
        auto* system = Orvel::GameObject::Create("EventSystem");
        system->AddComponent<Orvel::EventSystem>();
        system->AddComponent<Orvel::StandaloneInputModule>();
        Orvel::GameObject* viewObject = Orvel::GameObject::Create("List");
        viewObject->SetActive(false);
        view = viewObject->AddComponent<Orvel::RectTransform>();
        view->SetParent(canvas->transform(), false);
        view->SetSizeDelta({kViewWidth, kViewHeight});
        viewObject->AddComponent<Orvel::Image>();  // takes the pointer
        content = Orvel::GameObject::Create("Content")->AddComponent<Orvel::RectTransform>();
        content->SetParent(view, false);
        content->SetAnchorMin({0.5f, 1});
        content->SetAnchorMax({0.5f, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({kViewWidth, 0});
        scroll = viewObject->AddComponent<Orvel::ScrollRect>();
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        scroll->SetInertia(false);
        for (int t = 0; t < 2; ++t) templates[t] = Template(t);
    }

    static Orvel::GameObject* Template(int t) {
        Orvel::GameObject* obj = Orvel::GameObject::Create(t == 0 ? "Short" : "Tall");
        auto* rect = obj->AddComponent<Orvel::RectTransform>();
        rect->SetSizeDelta({kViewWidth, kHeights[t]});
        rect->SetPivot({0.5f, 1});
        obj->AddComponent<Orvel::LayoutElement>()->SetPreferredHeight(kHeights[t]);
        obj->AddComponent<Orvel::Image>();
        for (const char* part : {"Icon", "Frame", "Title", "Detail", "Button", "ButtonLabel"}) {
            auto* child = Orvel::GameObject::Create(part)->AddComponent<Orvel::RectTransform>();
            child->SetParent(rect, false);
            child->SetSizeDelta({40, 40});
            child->gameObject()->AddComponent<Orvel::Image>()->SetRaycastTarget(false);
        }
        obj->SetActive(false);
        return obj;
    }

    // The column layout sized by its records, as the list's screens have it.
    CustomVerticalLayoutGroup* AddColumn() {
        auto* layout = content->gameObject()->AddComponent<CustomVerticalLayoutGroup>();
        layout->SetChildControlHeight(false);
        layout->SetChildControlWidth(false);
        layout->SetChildForceExpandHeight(false);
        content->gameObject()->AddComponent<Orvel::ContentSizeFitter>()->SetVerticalFit(
            Orvel::ContentSizeFitter::FitMode::PreferredSize);
        return layout;
    }

    void Frame() {
        dragger.NextFrame();
        Orvel::Engine::RunFrame(kDt);
    }
};

// The scripts' side: a refresh function that touches its arguments, and a
// create function that counts.
struct Scripts {
    Lua::Env env;
    Lua::Function refresh;
    Lua::Function create;

    Scripts() {
        env.Register(RegisterCoreBindings).Register(RegisterUiBindings);
        env.DoString(R"(
            created, refreshed = 0, 0
            function refresh(obj, index) refreshed = refreshed + index % 2 end
            function create(obj, bind) created = created + 1 end
            function templates(n)
                local t = {}
                for i = 1, n do
                    local k = i - 1
                    t[i] = (k % 3 == 0 or k % 7 == 0) and 1 or 0
                end
                return t
            end
        )");
        refresh = env.GetGlobal<Lua::Function>("refresh");
        create = env.GetGlobal<Lua::Function>("create");
    }
    int64_t created() const { return env.GetGlobal<int64_t>("created"); }
};

// The recycling list on the screen.
struct RecyclingSide {
    Screen screen;
    Scripts scripts;
    CustomScroll* list = nullptr;

    RecyclingSide() {
        screen.AddColumn();
        list = screen.view->gameObject()->AddComponent<CustomScroll>();
        for (auto* t : screen.templates) list->itemRescources.emplace_back(t);
        screen.view->gameObject()->SetActive(true);
        list->InitScroll(scripts.refresh);
        list->CreateSingleExtraFunc(scripts.create);
        const auto data = scripts.env.GetGlobal<Lua::Function>("templates")
                              .Call<Lua::Table>(static_cast<int64_t>(kItems));
        list->RefreshScroll(data, true, false);
    }
    int64_t instances() const { return scripts.created(); }
    int32_t head() const { return list->headIndex; }
};

// Rebuilds the visible range from scratch after each frame's scroll, with
// the range and the places from the same layout the list uses.
class RebuildingList : public Orvel::Behaviour {
public:
    Orvel::RectTransform* content = nullptr;
    CustomVerticalLayoutGroup* layout = nullptr;
    Orvel::GameObject* const* templates = nullptr;
    const Lua::Function* refresh = nullptr;
    int64_t instantiated = 0;
    int32_t head = 0;

    void LateUpdate() override {
        for (Orvel::GameObject* obj : shown_) Orvel::Object::DestroyImmediate(obj);
        shown_.clear();
        const float hidden = std::max(0.0f, content->anchoredPosition().y);
        head = std::max(layout->getHeadIndexByLength(hidden, 1), 0);
        const int32_t tail = layout->getTailIndexByLength(hidden + kViewHeight, 1);
        layout->SetHeadIndex(head);
        for (int32_t k = head; k <= tail; ++k) {
            Orvel::GameObject* obj =
                Orvel::GameObject::Instantiate(templates[TemplateOf(k)], content, false);
            obj->SetActive(true);
            refresh->Call(Lua::EngineObject{obj}, static_cast<int64_t>(k));
            shown_.push_back(obj);
            ++instantiated;
        }
    }

private:
    std::vector<Orvel::GameObject*> shown_;
};

struct RebuildingSide {
    Screen screen;
    Scripts scripts;
    CustomLayoutSizeList records;
    RebuildingList* list = nullptr;

    RebuildingSide() {
        CustomVerticalLayoutGroup* layout = screen.AddColumn();
        records.reserve(kItems);
        for (int k = 0; k < kItems; ++k) {
            const float h = kHeights[TemplateOf(k)];
            records.push_back(std::make_shared<CustomLayoutSize>(
                CustomLayoutSize{{kViewWidth, h}, {kViewWidth, h}, {0, 0}, {1, 1}}));
        }
        layout->SetTemplatesIndexSizes(records);
        list = screen.view->gameObject()->AddComponent<RebuildingList>();
        list->content = screen.content;
        list->layout = layout;
        list->templates = screen.templates;
        list->refresh = &scripts.refresh;
        screen.view->gameObject()->SetActive(true);
    }
    int64_t instances() const { return list->instantiated; }
    int32_t head() const { return list->head; }
};

// One run of a side: the warm-up, then the timed frames. The side is made
// before the clock starts.
struct Run {
    double secondsPerFrame = 0;
    int64_t instancesAfterWarmUp = 0;
    int32_t lastHead = 0;
};

template <class Side>
Run RunSide() {
    auto side = std::make_unique<Side>();
    for (int f = 0; f < kWarmUp; ++f) side->screen.Frame();
    const int64_t before = side->instances();
    const double start = Bench::ThreadSeconds();
    for (int f = kWarmUp; f < kFrames; ++f) side->screen.Frame();
    const double seconds = Bench::ThreadSeconds() - start;
    return {seconds / (kFrames - kWarmUp), side->instances() - before, side->head()};
}

template <class Side>
void BM_Frames(benchmark::State& state) {
    auto side = std::make_unique<Side>();
    for (int f = 0; f < kWarmUp; ++f) side->screen.Frame();
    const int64_t before = side->instances();
    for (auto _ : state) side->screen.Frame();
    state.counters["instances/frame"] = benchmark::Counter(
        static_cast<double>(side->instances() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Frames<RecyclingSide>)->Name("RecyclingList100kFrame")->Iterations(kFrames);
BENCHMARK(BM_Frames<RebuildingSide>)->Name("RebuildEachFrame100kFrame")->Iterations(kFrames);

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    Run recycling, rebuilding;
    const Bench::Ratio ratio = Bench::Interleave(
        kRounds,
        [&recycling] {
            recycling = RunSide<RecyclingSide>();
            return recycling.secondsPerFrame;
        },
        [&rebuilding] {
            rebuilding = RunSide<RebuildingSide>();
            return rebuilding.secondsPerFrame;
        });
    std::printf("\n%d items, %d frames of injected drags (the last %d timed)\n", kItems, kFrames,
                kFrames - kWarmUp);
    std::printf(
        "recycling list: %.1f us per frame, %lld instances made after the warm-up, "
        "head at item %d\n",
        recycling.secondsPerFrame * 1e6, static_cast<long long>(recycling.instancesAfterWarmUp),
        recycling.lastHead);
    std::printf(
        "rebuilding:     %.1f us per frame, %lld instances made after the warm-up, "
        "head at item %d\n",
        rebuilding.secondsPerFrame * 1e6, static_cast<long long>(rebuilding.instancesAfterWarmUp),
        rebuilding.lastHead);
    Bench::PrintRatio("recycling / rebuilding per frame", ratio, "<= 0.10");
    const bool scrolled = recycling.lastHead > 100 && rebuilding.lastHead > 100;
    return scrolled && recycling.instancesAfterWarmUp == 0 && ratio.median <= 0.10 ? 0 : 1;
}
