#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "ui/layout/CustomLayoutGroup.h"
#include "ui/layout/CustomLayoutSize.h"

// What a rebuild left on one child: its anchored position and size, its
// world corners, and its placed rect as offsets from the content's top-left
// corner (left, top, width, height), which the tables are written in.
struct ChildRecord {
    Orvel::Vector2 anchoredPosition;
    Orvel::Vector2 size;
    Orvel::Vector3 corners[4];
    float left = 0, top = 0;
};

// One onItemSizeChanged.
struct SizeEvent {
    Orvel::RectTransform* rect;
    int axis;
    float size;
    friend bool operator==(const SizeEvent&, const SizeEvent&) = default;
};

// A content rect of a given size with its pivot and top-left corner at the
// world origin (so a child's world corners read as offsets: x to the right,
// -y down), children made on demand, and the records of a rebuild.
class LayoutTest : public EngineTest {
protected:
    Orvel::RectTransform* MakeContent(Orvel::Vector2 size) {
        content = Orvel::GameObject::Create("Content")->AddComponent<Orvel::RectTransform>();
        content->SetPivot({0, 1});
        content->SetSizeDelta(size);
        return content;
    }

    // A child of the content with its own size; with layout sizes given
    // (>= 0) a LayoutElement carries them.
    Orvel::RectTransform* AddChild(Orvel::Vector2 size, Orvel::Vector2 preferred = {-1, -1},
                                   Orvel::Vector2 min = {-1, -1}) {
        auto* obj = Orvel::GameObject::Create("Item" + std::to_string(children.size()));
        auto* rect = obj->AddComponent<Orvel::RectTransform>();
        rect->SetParent(content, false);
        rect->SetSizeDelta(size);
        if (preferred.x >= 0 || preferred.y >= 0 || min.x >= 0 || min.y >= 0) {
            auto* element = obj->AddComponent<Orvel::LayoutElement>();
            element->SetPreferredWidth(preferred.x);
            element->SetPreferredHeight(preferred.y);
            element->SetMinWidth(min.x);
            element->SetMinHeight(min.y);
        }
        children.push_back(rect);
        return rect;
    }

    template <class T>
    T* AddLayout() {
        auto* layout = content->gameObject()->AddComponent<T>();
        layout->onItemSizeChanged.Add([this](Orvel::RectTransform* r, int axis, float size) {
            events.push_back({r, axis, size});
        });
        return layout;
    }

    void Rebuild() {
        events.clear();
        Orvel::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    }

    static ChildRecord Record(const Orvel::RectTransform* child) {
        ChildRecord r;
        r.anchoredPosition = child->anchoredPosition();
        r.size = child->rect().size();
        child->GetWorldCorners(r.corners);
        r.left = child->anchoredPosition().x - child->pivot().x * r.size.x;
        r.top = -child->anchoredPosition().y - (1 - child->pivot().y) * r.size.y;
        return r;
    }

    // left, top, width, height of a child against the expected values.
    static void ExpectPlaced(const Orvel::RectTransform* child, float left, float top, float width,
                             float height) {
        const ChildRecord r = Record(child);
        EXPECT_FLOAT_EQ(r.left, left) << child->GetName();
        EXPECT_FLOAT_EQ(r.top, top) << child->GetName();
        EXPECT_FLOAT_EQ(r.size.x, width) << child->GetName();
        EXPECT_FLOAT_EQ(r.size.y, height) << child->GetName();
        if (child->localScale() != Orvel::Vector3::one()) return;
        // The world corners from the content's top-left corner at the origin.
        EXPECT_FLOAT_EQ(r.corners[1].x, left) << child->GetName();
        EXPECT_FLOAT_EQ(r.corners[1].y, -top) << child->GetName();
        EXPECT_FLOAT_EQ(r.corners[3].x, left + width) << child->GetName();
        EXPECT_FLOAT_EQ(r.corners[3].y, -top - height) << child->GetName();
    }

    static std::shared_ptr<CustomLayoutSize> Size(Orvel::Vector2 preferred, Orvel::Vector2 min = {},
                                                  Orvel::Vector2 flexible = {},
                                                  Orvel::Vector2 scale = {1, 1}) {
        return std::make_shared<CustomLayoutSize>(
            CustomLayoutSize{preferred, min, flexible, scale});
    }

    Orvel::RectTransform* content = nullptr;
    std::vector<Orvel::RectTransform*> children;
    std::vector<SizeEvent> events;
};

// Totals as a layout element reports them.
struct Totals {
    float minWidth, preferredWidth, flexibleWidth, minHeight, preferredHeight, flexibleHeight;
};

inline void ExpectTotals(const Orvel::ILayoutElement& e, Totals t) {
    EXPECT_FLOAT_EQ(e.minWidth(), t.minWidth);
    EXPECT_FLOAT_EQ(e.preferredWidth(), t.preferredWidth);
    EXPECT_FLOAT_EQ(e.flexibleWidth(), t.flexibleWidth);
    EXPECT_FLOAT_EQ(e.minHeight(), t.minHeight);
    EXPECT_FLOAT_EQ(e.preferredHeight(), t.preferredHeight);
    EXPECT_FLOAT_EQ(e.flexibleHeight(), t.flexibleHeight);
}
