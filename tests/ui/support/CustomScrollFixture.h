#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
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
#include "ui/scroll/ListDelayShowAnimation.h"

namespace CustomScrollTesting {

// One call of the list's script functions, or one index event: "create",
// "disappear", "refresh" (value: the index), "head" and "tail" (value: the
// new index).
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
    int staticChildren = 0;  // 30-tall children in front of the items
    bool reveal = false;     // a staggered reveal on the list's object
};

// A vertical list, 100 x 100, whose content hangs from the view's top edge:
// a column of records, a grid of 100 x 30 cells one per row, a flow of
// 100-wide items (one per line), or no layout (the content then keeps the
// size a test gives it). The grid, column and flow contents are sized by a
// content size fitter. Two templates: "A" 30 tall and "B" 50 tall. The
// script functions and the index events note every call in `calls`.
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
        for (int i = 0; i < options.staticChildren; ++i) AddStaticChild(i);
        AddLayout(options.kind);
        scroll = viewObject->AddComponent<Orvel::ScrollRect>();
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        scroll->SetInertia(false);
        scroll->SetMovementType(Orvel::ScrollRect::MovementType::Unrestricted);
        if (options.reveal) reveal = viewObject->AddComponent<ListDelayShowAnimation>();
        list = viewObject->AddComponent<CustomScroll>();
        for (int t = 0; t < 2; ++t) list->itemRescources.emplace_back(Template(t));
        viewObject->SetActive(true);
        list->InitScroll(Script("function(o, i) Note('refresh', o:GetInstanceID(), i) end"));
        list->CreateSingleExtraFunc(
            Script("function(o, b) Note('create', o:GetInstanceID(), b and 1 or 0) end"));
        list->DisappearSingleFunc(
            Script("function(o) Note('disappear', o:GetInstanceID(), -1) end"));
        list->m_OnHeadIndexChange.Add([this](int32_t i) { calls.push_back({"head", 0, i}); });
        list->m_OnTailIndexChange.Add([this](int32_t i) { calls.push_back({"tail", 0, i}); });
    }

    static Orvel::GameObject* Template(int t) {
        Orvel::GameObject* obj = Orvel::GameObject::Create(t == 0 ? "A" : "B");
        auto* rect = obj->AddComponent<Orvel::RectTransform>();
        rect->SetSizeDelta({100, kHeights[t]});
        rect->SetPivot({0.5f, 1});
        auto* element = obj->AddComponent<Orvel::LayoutElement>();
        element->SetPreferredWidth(100);
        element->SetPreferredHeight(kHeights[t]);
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
    // Scrolls the content by that much from the top and lets the list follow.
    void ScrollTo(float hidden) {
        content->SetAnchoredPosition({0, hidden});
        Settle();
    }

    std::vector<int32_t> ShownIndices() const {
        std::vector<int32_t> indices;
        for (const auto& item : list->showingItem) indices.push_back(item->index);
        return indices;
    }
    std::vector<int32_t> ShownIds() const {
        std::vector<int32_t> ids;
        for (const auto& item : list->showingItem)
            ids.push_back(item->sceneObject.IsNull() ? 0 : item->sceneObject->GetInstanceID());
        return ids;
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
            case Kind::Column: {
                auto* column = c->AddComponent<CustomVerticalLayoutGroup>();
                column->SetChildControlHeight(false);
                column->SetChildControlWidth(false);
                column->SetChildForceExpandHeight(false);
                break;
            }
            case Kind::Flow:
                c->AddComponent<CustomXFlowLayout>();
                break;
        }
        c->AddComponent<Orvel::ContentSizeFitter>()->SetVerticalFit(
            Orvel::ContentSizeFitter::FitMode::PreferredSize);
    }
};

}  // namespace CustomScrollTesting
