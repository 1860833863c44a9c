// Map text layout against HarfBuzz: 1,000 labels of 8 to 40 characters, half
// Latin, half CJK, laid out by the map's SDF text widgets with meshes (every
// label's font is DejaVu Sans; CJK comes from the Droid Sans Fallback font of
// the text settings' fallback list, drawn by a child mesh) and shaped by
// HarfBuzz's hb_shape with the font that holds the label's characters, which
// neither wraps nor builds meshes. The fonts are the ones the tests draw at
// build time from Debian's fonts. After the Google Benchmark runs the program
// prints each side's time per label and their ratio (target: at most 3x),
// then the auto-size worst case: the box width (of those tried) that makes
// one label take the most auto-size runs, with the time of that layout.
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Interleaved.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/Transform.h"
#include "engine/addressables/Addressables.h"
#include "engine/render/MeshFilter.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfSettings.h"
#include "mapui/Container.h"
#include "mapui/MapUIManager.h"
#include "mapui/text/MapSdfText.h"

namespace {

constexpr int kLabels = 1000;
constexpr int kRounds = 20;
constexpr const char* kFonts = HOST_SDF_FONTS_DIR;

// Characters of the CJK font's set (tests/fixtures/sdf/cjk-chars.txt).
const std::u32string kHan =
    U"城市王国联盟部队等级你好世界中文汉字一二三四五六七八九十我们的是在有人这个上来到大小";
const std::vector<std::string> kWords = {"Lv.",    "Castle", "Avalon", "Wayfarer", "AV",
                                         "Keep",   "of",     "the",    "North",    "Troop",
                                         "Yonder", "Tower",  "42",     "Alliance", "Fort"};

std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

struct Label {
    std::string text;
    bool cjk = false;
};

// 8 to 40 characters each; even labels Latin words, odd ones CJK.
std::vector<Label> MakeLabels() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(8, 40);
    std::vector<Label> labels;
    for (int i = 0; i < kLabels; ++i) {
        const size_t n = static_cast<size_t>(length(random));
        Label label;
        label.cjk = i % 2 == 1;
        if (label.cjk) {
            for (size_t k = 0; k < n; ++k) label.text += Utf8(kHan[random() % kHan.size()]);
        } else {
            std::string text;
            while (text.size() < n) {
                if (!text.empty()) text += ' ';
                text += kWords[random() % kWords.size()];
            }
            label.text = text.substr(0, n);
        }
        labels.push_back(label);
    }
    return labels;
}

template <class T>
T* Load(const std::string& address) {
    auto handle = Orvel::AddressableAssets::Addressables::LoadAssetAsync<T>(address);
    for (int i = 0; i < 100 && !handle.IsDone(); ++i) Orvel::Engine::RunFrame(0.016f);
    if (!handle.Result()) {
        std::fprintf(stderr, "cannot load %s: %s\n", address.c_str(),
                     handle.OperationExceptionText().c_str());
        std::exit(1);
    }
    return handle.Result();
}

// The map's widget layer with one text per label.
class MapTexts {
public:
    MapTexts(const std::vector<Label>& labels, Orvel::SdfFontAsset* font) {
        Orvel::GameObject* map = Orvel::GameObject::Create("map");
        map->SetActive(false);
        Orvel::GameObject* root = Orvel::GameObject::Create("root");
        root->transform()->SetParent(map->transform(), false);
        Orvel::GameObject* world = Orvel::GameObject::Create("world");
        world->transform()->SetParent(root->transform(), false);
        auto* container = root->AddComponent<MapUI::Container>();
        auto* worldContainer = world->AddComponent<MapUI::Container>();
        manager_ = map->AddComponent<MapUI::MapUIManager>();
        manager_->rootContainer = container;
        manager_->worldUiContainer = worldContainer;
        map->SetActive(true);
        for (size_t i = 0; i < labels.size(); ++i) {
            Orvel::GameObject* obj = Orvel::GameObject::Create("label");
            obj->transform()->SetParent(world->transform(), false);
            obj->AddComponent<Orvel::MeshFilter>();
            obj->AddComponent<Orvel::MeshRenderer>();
            auto* text = obj->AddComponent<MapUI::MapSdfText>();
            text->m_fontAsset = font;
            text->m_enableKerning = true;
            manager_->RootContainerAddChild(text);
            text->SetText(labels[i].text);
            texts_.push_back(text);
            (labels[i].cjk ? cjk_ : latin_).push_back(text);
        }
        manager_->UpdateContent();
    }

    enum class Which { All, Latin, Cjk };
    // Queues every text of the set again and runs the rebuild pass.
    void Layout(Which which) {
        for (MapUI::MapSdfText* text : Of(which)) text->SetTextColor(1, 1, 1, 1);
        manager_->UpdateContent();
    }
    size_t Count(Which which) const { return Of(which).size(); }
    MapUI::MapUIManager* manager() const { return manager_; }
    const std::vector<MapUI::MapSdfText*>& texts() const { return texts_; }

private:
    const std::vector<MapUI::MapSdfText*>& Of(Which which) const {
        return which == Which::All ? texts_ : which == Which::Latin ? latin_ : cjk_;
    }

    MapUI::MapUIManager* manager_ = nullptr;
    std::vector<MapUI::MapSdfText*> texts_, latin_, cjk_;
};

// HarfBuzz with each label's font at the same pixel size.
class Shaper {
public:
    Shaper() {
        latin_ = Open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        cjk_ = Open("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");
        buffer_ = hb_buffer_create();
    }
    ~Shaper() {
        hb_buffer_destroy(buffer_);
        hb_font_destroy(latin_);
        hb_font_destroy(cjk_);
    }
    void Shape(const std::vector<Label>& labels, MapTexts::Which which) {
        for (const Label& label : labels) {
            if ((which == MapTexts::Which::Latin && label.cjk) ||
                (which == MapTexts::Which::Cjk && !label.cjk))
                continue;
            hb_buffer_reset(buffer_);
            hb_buffer_add_utf8(buffer_, label.text.data(), static_cast<int>(label.text.size()), 0,
                               -1);
            hb_buffer_guess_segment_properties(buffer_);
            hb_shape(label.cjk ? cjk_ : latin_, buffer_, nullptr, 0);
            unsigned int n = 0;
            benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buffer_, &n));
        }
    }

private:
    static hb_font_t* Open(const char* path) {
        hb_blob_t* blob = hb_blob_create_from_file(path);
        hb_face_t* face = hb_face_create(blob, 0);
        hb_font_t* font = hb_font_create(face);
        hb_font_set_scale(font, 36 * 64, 36 * 64);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        return font;
    }

    hb_font_t* latin_ = nullptr;
    hb_font_t* cjk_ = nullptr;
    hb_buffer_t* buffer_ = nullptr;
};

struct Fixture {
    Fixture() {
        Orvel::Debug::SetOutputEnabled(false);
        Orvel::Application::Configure({std::string(kFonts) + "/package", "/tmp"});
        settings = Load<Orvel::SdfSettings>("Fonts/TextSettings.sdfsettings");
        Orvel::SdfSettings::SetInstance(settings);
        labels = MakeLabels();
        texts = std::make_unique<MapTexts>(labels, settings->defaultFontAsset);
    }
    Orvel::SdfSettings* settings = nullptr;
    std::vector<Label> labels;
    std::unique_ptr<MapTexts> texts;
    Shaper shaper;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_MapTextLayout(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) f.texts->Layout(MapTexts::Which::All);
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_MapTextLayout)->Unit(benchmark::kMillisecond);

void BM_HarfBuzzShape(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) f.shaper.Shape(f.labels, MapTexts::Which::All);
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_HarfBuzzShape)->Unit(benchmark::kMillisecond);

void Compare(const char* label, MapTexts::Which which, const char* target) {
    Fixture& f = TheFixture();
    double fastest[2] = {1e300, 1e300};
    const auto timed = [&fastest](int side, auto work) {
        return Bench::ThreadTimed([&fastest, side, work] {
            const double start = Bench::ThreadSeconds();
            work();
            fastest[side] = std::min(fastest[side], Bench::ThreadSeconds() - start);
        });
    };
    const Bench::Ratio ratio =
        Bench::Interleave(kRounds, timed(0, [&f, which] { f.texts->Layout(which); }),
                          timed(1, [&f, which] { f.shaper.Shape(f.labels, which); }));
    const double n = static_cast<double>(f.texts->Count(which));
    std::printf("%s: layout %.2f us per label, hb_shape %.2f us per label\n", label,
                fastest[0] * 1e6 / n, fastest[1] * 1e6 / n);
    Bench::PrintRatio("  layout / hb_shape", ratio, target);
}

// One text with auto-size and wrapping in a box one line high; the width
// that takes the most runs is the worst case.
void AutoSizeWorstCase() {
    Fixture& f = TheFixture();
    MapUI::MapSdfText* text = f.texts->texts().front();
    text->m_enableAutoSizing = true;
    text->m_enableWordWrapping = true;
    text->m_marginHeight = 60;
    float worstWidth = 0;
    int32_t worstRuns = -1;
    for (float width = 40; width <= 1200; width += 7) {
        text->m_marginWidth = width;
        text->SetTextColor(1, 1, 1, 1);
        f.texts->manager()->UpdateContent();
        if (text->m_cursor.m_AutoSizeIterationCount > worstRuns) {
            worstRuns = text->m_cursor.m_AutoSizeIterationCount;
            worstWidth = width;
        }
    }
    text->m_marginWidth = worstWidth;
    double best = 1e300;
    for (int i = 0; i < 200; ++i) {
        const double start = Bench::ThreadSeconds();
        text->SetTextColor(1, 1, 1, 1);
        f.texts->manager()->UpdateContent();
        best = std::min(best, Bench::ThreadSeconds() - start);
    }
    std::printf("auto-size worst case: \"%s\" in a %.0f x 60 box, %d runs, %.1f us per layout\n",
                f.labels.front().text.c_str(), worstWidth, worstRuns, best * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    std::printf("\n%d labels of 8 to 40 characters\n", kLabels);
    Compare("all labels", MapTexts::Which::All, "<= 3");
    Compare("Latin labels", MapTexts::Which::Latin, nullptr);
    Compare("CJK labels (through the fallback font)", MapTexts::Which::Cjk, nullptr);
    AutoSizeWorstCase();
    return 0;
}
