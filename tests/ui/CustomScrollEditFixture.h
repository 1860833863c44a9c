#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/ScriptBindings.h"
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
#include "ui/layout/CustomVerticalLayoutGroup.h"
#include "ui/scroll/CustomScroll.h"
#include "ui/scroll/CustomScrollRect.h"

// One call of the list's script functions: "create", "disappear" or
// "refresh" (with the item's index) on an instance.
struct ScriptCall {
    std::string kind;
    int32_t id = 0;
    int64_t index = -1;
    friend bool operator==(const ScriptCall&, const ScriptCall&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ScriptCall& c) {
        out << c.kind << "(" << c.id;
        if (c.kind == "refresh") out << ", " << c.index;
        return out << ")";
    }
};

// A vertical list 100 wide and 100 tall whose content hangs from the view's
// top edge and is sized by its layout: a column of records by default, or a
// grid of 100 x 30 cells, one per row. Two templates: "A" 30 tall and "B" 50
// tall. The script functions note every call. Nothing is shown until a test
// refreshes.
class CustomScrollEditTestBase : public EngineTest {
protected:
    static constexpr float kViewHeight = 100;
    static constexpr float kHeights[2] = {30, 50};

    void SetUp() override {
        EngineTest::SetUp();
        env.Register(RegisterCoreBindings);
        env.Bind("Note", [this](const std::string& kind, int32_t id, int64_t index) {
            calls.push_back({kind, id, index});
        });
    }
    void TearDown() override {
        env.Dispose();
        EngineTest::TearDown();
    }

    enum class Layout { Column, Grid, None };

    // The content's layout; customRect: the list's own scroll rectangle
    // instead of the engine's.
    void Build(Layout layout = Layout::Column, bool customRect = false) {
        Orvel::GameObject* viewObject = Orvel::GameObject::Create("List");
        viewObject->SetActive(false);
        view = viewObject->AddComponent<Orvel::RectTransform>();
        view->SetPivot({0.5f, 1});
        view->SetSizeDelta({100, kViewHeight});
        content = Orvel::GameObject::Create("Content")->AddComponent<Orvel::RectTransform>();
        content->SetParent(view, false);
        content->SetAnchorMin({0.5f, 1});
        content->SetAnchorMax({0.5f, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({100, 0});
        if (layout == Layout::Grid) {
            auto* g = content->gameObject()->AddComponent<CustomGridLayoutGroup>();
            g->SetCellSize({100, 30});
            g->SetConstraint(CustomGridLayoutGroup::Constraint::FixedColumnCount);
            g->SetConstraintCount(1);
        } else if (layout == Layout::Column) {
            auto* column = content->gameObject()->AddComponent<CustomVerticalLayoutGroup>();
            column->SetChildControlHeight(false);
            column->SetChildControlWidth(false);
            column->SetChildForceExpandHeight(false);
        }
        content->gameObject()->AddComponent<Orvel::ContentSizeFitter>()->SetVerticalFit(
            Orvel::ContentSizeFitter::FitMode::PreferredSize);
        if (customRect)
            scroll = viewObject->AddComponent<CustomScrollRect>();
        else
            scroll = viewObject->AddComponent<Orvel::ScrollRect>();
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        scroll->SetInertia(false);
        scroll->SetMovementType(Orvel::ScrollRect::MovementType::Unrestricted);
        list = viewObject->AddComponent<CustomScroll>();
        for (int t = 0; t < 2; ++t) list->itemRescources.emplace_back(Template(t));
        viewObject->SetActive(true);
        list->InitScroll(Script("function(o, i) Note('refresh', o:GetInstanceID(), i) end"));
        list->CreateSingleExtraFunc(
            Script("function(o, b) Note('create', o:GetInstanceID(), -1) end"));
        list->DisappearSingleFunc(
            Script("function(o) Note('disappear', o:GetInstanceID(), -1) end"));
    }

    static Orvel::GameObject* Template(int t) {
        Orvel::GameObject* obj = Orvel::GameObject::Create(t == 0 ? "A" : "B");
        auto* rect = obj->AddComponent<Orvel::RectTransform>();
        rect->SetSizeDelta({100, kHeights[t]});
        rect->SetPivot({0.5f, 1});
        obj->AddComponent<Orvel::LayoutElement>()->SetPreferredHeight(kHeights[t]);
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

    // Lays the content out and runs the frame, so the content has its size
    // and the list has seen the position.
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
        calls.clear();
    }
    float Hidden() const { return content->anchoredPosition().y; }

    // (index, instance id) of every shown item, in shown order.
    std::vector<std::pair<int32_t, int32_t>> Shown() const {
        std::vector<std::pair<int32_t, int32_t>> shown;
        for (const auto& item : list->showingItem)
            shown.emplace_back(item->index,
                               item->sceneObject.IsNull() ? 0 : item->sceneObject->GetInstanceID());
        return shown;
    }
    std::vector<int32_t> ShownIndices() const {
        std::vector<int32_t> indices;
        for (const auto& item : list->showingItem) indices.push_back(item->index);
        return indices;
    }
    int32_t IdAt(size_t position) const {
        return list->showingItem.at(position)->sceneObject->GetInstanceID();
    }
    static std::vector<int32_t> Range(int32_t first, int32_t last) {
        std::vector<int32_t> r;
        for (int32_t i = first; i <= last; ++i) r.push_back(i);
        return r;
    }

    Lua::Env env;
    Orvel::RectTransform* view = nullptr;
    Orvel::RectTransform* content = nullptr;
    Orvel::ScrollRect* scroll = nullptr;
    CustomScroll* list = nullptr;
    std::vector<ScriptCall> calls;
};
