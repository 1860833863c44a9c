#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/ScriptBindings.h"
#include "engine/Engine.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"
#include "ui/layout/CustomGridLayoutGroup.h"
#include "ui/layout/CustomHorizontalOrVerticalLayout.h"
#include "ui/layout/CustomVerticalLayoutGroup.h"
#include "ui/layout/CustomXFlowLayout.h"
#include "ui/scroll/CustomScroll.h"
#include "ui/scroll/CustomScrollRect.h"
#include "ui/scroll/ListDelayShowAnimation.h"

namespace CustomScrollTesting {

// ---- the list's screen, as content brings it ----

// A view whose content hangs from its top edge, as wide as the view and
// sized by its layout. The view's object is left inactive, so the list
// added to it starts only once its templates are in.
struct ListScreen {
    Orvel::RectTransform* view = nullptr;
    Orvel::RectTransform* content = nullptr;
};
inline ListScreen MakeListScreen(Orvel::Vector2 viewSize) {
    Orvel::GameObject* viewObject = Orvel::GameObject::Create("List");
    viewObject->SetActive(false);
    ListScreen screen;
    screen.view = viewObject->AddComponent<Orvel::RectTransform>();
    screen.view->SetPivot({0.5f, 1});
    screen.view->SetSizeDelta(viewSize);
    screen.content = Orvel::GameObject::Create("Content")->AddComponent<Orvel::RectTransform>();
    screen.content->SetParent(screen.view, false);
    screen.content->SetAnchorMin({0.5f, 1});
    screen.content->SetAnchorMax({0.5f, 1});
    screen.content->SetPivot({0.5f, 1});
    screen.content->SetSizeDelta({viewSize.x, 0});
    return screen;
}

// A column that places the records' heights as they are.
inline CustomVerticalLayoutGroup* AddColumn(Orvel::GameObject* content) {
    auto* column = content->AddComponent<CustomVerticalLayoutGroup>();
    column->SetChildControlHeight(false);
    column->SetChildControlWidth(false);
    column->SetChildForceExpandHeight(false);
    return column;
}
inline void FitHeight(Orvel::GameObject* content) {
    content->AddComponent<Orvel::ContentSizeFitter>()->SetVerticalFit(
        Orvel::ContentSizeFitter::FitMode::PreferredSize);
}

// Vertical scrolling only, without inertia.
inline void ScrollVertically(Orvel::ScrollRect* scroll, Orvel::RectTransform* content,
                             Orvel::ScrollRect::MovementType movement) {
    scroll->SetContent(content);
    scroll->SetHorizontal(false);
    scroll->SetInertia(false);
    scroll->SetMovementType(movement);
}

// An item template hanging from its top edge, whose preferred height is its
// own.
inline Orvel::GameObject* MakeTemplate(const std::string& name, Orvel::Vector2 size) {
    Orvel::GameObject* obj = Orvel::GameObject::Create(name);
    auto* rect = obj->AddComponent<Orvel::RectTransform>();
    rect->SetSizeDelta(size);
    rect->SetPivot({0.5f, 1});
    obj->AddComponent<Orvel::LayoutElement>()->SetPreferredHeight(size.y);
    return obj;
}

// ---- the list fixture ----

// One call of the list's script functions, or one index event: "create"
// (value: the script's second argument as 1 or 0, or -1), "disappear" (-1),
// "refresh" (value: the index), "head" and "tail" (value: the new index).
struct ListCall {
    std::string kind;
    int32_t id = 0;
    int64_t value = -1;
    friend bool operator==(const ListCall&, const ListCall&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ListCall& c) {
        return out << c.kind << "(" << c.id << ", " << c.value << ")";
    }
};

enum class Kind { None, Grid, Column, Flow };

struct ListOptions {
    Kind kind = Kind::Column;
    int staticChildren = 0;       // 30-tall children in front of the items
    bool reveal = false;          // a staggered reveal on the list's object
    bool customRect = false;      // the list's own scroll rectangle instead of the engine's
    bool noteIndexEvents = true;  // the head and tail events go to `calls` too
    bool noteCreateFlag = true;   // a create's value: its second argument; else -1
};

// A vertical list, 100 x 100, whose content hangs from the view's top edge:
// a column of records, a grid of 100 x 30 cells one per row, a flow of
// 100-wide items (one per line), or no layout (the content then keeps the
// size a test gives it). The grid, column and flow contents are sized by a
// content size fitter. Two templates: "A" 30 tall and "B" 50 tall. The
// script functions and (unless switched off) the index events note every
// call in `calls`. Nothing is shown until a test refreshes.
class ListFixture : public EngineTest {
protected:
    static constexpr float kViewHeight = 100;
    static constexpr float kHeights[2] = {30, 50};

    void SetUp() override {
        EngineTest::SetUp();
        env.Register(RegisterCoreBindings);
        env.Bind("Note", [this](const std::string& kind, int32_t id, int64_t value) {
            calls.push_back({kind, id, value});
        });
    }
    void TearDown() override {
        env.Dispose();
        EngineTest::TearDown();
    }

    void Build(ListOptions options = {}) {
        const ListScreen screen = MakeListScreen({100, kViewHeight});
        view = screen.view;
        content = screen.content;
        Orvel::GameObject* viewObject = view->gameObject();
        for (int i = 0; i < options.staticChildren; ++i) AddStaticChild(i);
        AddLayout(options.kind);
        if (options.customRect)
            scroll = viewObject->AddComponent<CustomScrollRect>();
        else
            scroll = viewObject->AddComponent<Orvel::ScrollRect>();
        ScrollVertically(scroll, content, Orvel::ScrollRect::MovementType::Unrestricted);
        if (options.reveal) reveal = viewObject->AddComponent<ListDelayShowAnimation>();
        list = viewObject->AddComponent<CustomScroll>();
        for (int t = 0; t < 2; ++t) list->itemRescources.emplace_back(Template(t));
        viewObject->SetActive(true);
        list->InitScroll(Script("function(o, i) Note('refresh', o:GetInstanceID(), i) end"));
        const char* create =
            options.noteCreateFlag
                ? "function(o, b) Note('create', o:GetInstanceID(), b and 1 or 0) end"
                : "function(o) Note('create', o:GetInstanceID(), -1) end";
        list->CreateSingleExtraFunc(Script(create));
        list->DisappearSingleFunc(
            Script("function(o) Note('disappear', o:GetInstanceID(), -1) end"));
        if (!options.noteIndexEvents) return;
        list->m_OnHeadIndexChange.Add([this](int32_t i) { calls.push_back({"head", 0, i}); });
        list->m_OnTailIndexChange.Add([this](int32_t i) { calls.push_back({"tail", 0, i}); });
    }

    static Orvel::GameObject* Template(int t) {
        Orvel::GameObject* obj = MakeTemplate(t == 0 ? "A" : "B", {100, kHeights[t]});
        obj->GetComponent<Orvel::LayoutElement>()->SetPreferredWidth(100);
        obj->SetActive(false);
        return obj;
    }

    Lua::Function Script(const std::string& function) {
        return env.DoString("return " + function).at(0).As<Lua::Function>();
    }
    Lua::Table Table(const std::vector<int64_t>& values) {
        Lua::Table table = env.NewTable();
        for (size_t i = 0; i < values.size(); ++i)
            table.Set(static_cast<int64_t>(i + 1), values[i]);
        return table;
    }

    // Lays the content out and runs frames, so the content has its size and
    // the list has seen the position.
    void Settle(int frames = 2) {
        for (int i = 0; i < frames; ++i) {
            Orvel::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
            Orvel::Engine::RunFrame(0.02f);
        }
    }
    // Items of template 0 (or another), shown from the top; the calls of the
    // refresh are dropped.
    void Fill(int32_t count, int32_t t = 0) {
        list->RefreshScroll(count, true, t, false);
        Settle();
        calls.clear();
    }
    void FillTable(const std::vector<int64_t>& templates) {
        list->RefreshScroll(Table(templates), true, false);
        Settle();
        calls.clear();
    }
    // Scrolls the content by that much from the top and lets the list follow.
    void ScrollTo(float hidden) {
        content->SetAnchoredPosition({0, hidden});
        Settle();
    }
    float Hidden() const { return content->anchoredPosition().y; }

    // (index, instance id) of every shown item, in shown order.
    std::vector<std::pair<int32_t, int32_t>> Shown() const {
        std::vector<std::pair<int32_t, int32_t>> shown;
        for (const auto& item : list->showingItem) shown.emplace_back(item->index, IdOf(*item));
        return shown;
    }
    std::vector<int32_t> ShownIndices() const {
        std::vector<int32_t> indices;
        for (const auto& item : list->showingItem) indices.push_back(item->index);
        return indices;
    }
    std::vector<int32_t> ShownIds() const {
        std::vector<int32_t> ids;
        for (const auto& item : list->showingItem) ids.push_back(IdOf(*item));
        return ids;
    }
    int32_t IdAt(size_t position) const {
        return list->showingItem.at(position)->sceneObject->GetInstanceID();
    }
    static std::vector<int32_t> Range(int32_t first, int32_t last) {
        std::vector<int32_t> r;
        for (int32_t i = first; i <= last; ++i) r.push_back(i);
        return r;
    }
    // The calls of one kind, in order.
    std::vector<ListCall> CallsOf(const std::string& kind) const {
        std::vector<ListCall> found;
        for (const ListCall& c : calls)
            if (c.kind == kind) found.push_back(c);
        return found;
    }
    int32_t PooledCount(int32_t t) const {
        const auto it = list->_itemCaches.find(t);
        return it == list->_itemCaches.end() ? 0 : static_cast<int32_t>(it->second.size());
    }

    Lua::Env env;
    Orvel::RectTransform* view = nullptr;
    Orvel::RectTransform* content = nullptr;
    Orvel::ScrollRect* scroll = nullptr;
    CustomScroll* list = nullptr;
    ListDelayShowAnimation* reveal = nullptr;
    std::vector<Orvel::RectTransform*> statics;
    std::vector<ListCall> calls;

private:
    static int32_t IdOf(const CustomScroll::ItemInfo& item) {
        return item.sceneObject.IsNull() ? 0 : item.sceneObject->GetInstanceID();
    }
    void AddStaticChild(int i) {
        auto* rect = Orvel::GameObject::Create("Static" + std::to_string(i))
                         ->AddComponent<Orvel::RectTransform>();
        rect->SetParent(content, false);
        rect->SetSizeDelta({100, 30});
        statics.push_back(rect);
    }
    void AddLayout(Kind kind) {
        Orvel::GameObject* c = content->gameObject();
        switch (kind) {
            case Kind::None:
                return;
            case Kind::Grid: {
                auto* grid = c->AddComponent<CustomGridLayoutGroup>();
                grid->SetCellSize({100, 30});
                grid->SetConstraint(CustomGridLayoutGroup::Constraint::FixedColumnCount);
                grid->SetConstraintCount(1);
                break;
            }
            case Kind::Column:
                AddColumn(c);
                break;
            case Kind::Flow:
                c->AddComponent<CustomXFlowLayout>();
                break;
        }
        FitHeight(c);
    }
};

}  // namespace CustomScrollTesting
