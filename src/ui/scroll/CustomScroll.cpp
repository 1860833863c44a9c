/*
 * Runs a scrolling list that holds instances for the index range in view and recycles them through
 * pools kept per template. A refresh stores the data and size records, hands them to the layout on
 * the content, asks it for the head and tail index and rebuilds the range; OnScroll later changes
 * just the ends. Items leaving the range pass through cacheShowing, where TakeItem can reuse them
 * before the rest go back to the pools. Size changes are gathered as they are reported and applied
 * in LateUpdate, and the next Update recomputes the range. Init must have found the content and
 * layout before this works.
 */
#include "ui/scroll/CustomScroll.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/EngineObjectBinding.h"
#include "core/Log.h"
#include "core/SceneObjectExtension.h"
#include "core/vBindBehaviour.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "native/LuaError.h"
#include "ui/layout/CustomGridLayoutGroup.h"
#include "ui/layout/CustomHorizontalOrVerticalLayout.h"
#include "ui/layout/CustomLayoutGroup.h"
#include "ui/layout/CustomXFlowLayout.h"
#include "ui/scroll/CustomScrollRect.h"
#include "ui/scroll/ListDelayShowAnimation.h"

namespace {

using Orvel::GameObject;
using Orvel::RectTransform;
using Orvel::Vector2;
using Orvel::Vector3;

// Beyond these a script's number would exhaust the memory (or the frame)
// instead of describing a list.
constexpr int32_t kMaxItems = 1 << 20;
// InitItemCaches applies this per template, so the number of instances made ahead can reach this
// limit times the number of templates.
constexpr int32_t kMaxPremade = 1 << 12;

// Gives null when the object's transform is not a RectTransform, so callers have to check.
RectTransform* RectOf(const GameObject* object) {
    return dynamic_cast<RectTransform*>(object->transform());
}

// The engine's own scroll rectangle on the object (the list's kind, though
// built on it, does not count).
Orvel::ScrollRect* EngineScrollRect(const GameObject* object) {
    for (auto* rect : object->GetComponents<Orvel::ScrollRect>())
        if (!dynamic_cast<CustomScrollRect*>(rect)) return rect;
    return nullptr;
}

// Takes the first match in component order and does not look at whether it is enabled; Measure
// checks that itself.
Orvel::ILayoutElement* FirstLayoutInput(const GameObject* object) {
    for (Orvel::Component* c : object->components())
        if (auto* element = dynamic_cast<Orvel::ILayoutElement*>(c)) return element;
    return nullptr;
}

// The script function is called from a copy: it may replace the one held.
template <class... A>
void CallScript(std::optional<Lua::Function>& fn, const A&... args) {
    if (!fn) return;
    // Only the disposed case is handled here. Another exception leaves through the list method
    // that made the call, so steps after a CallScript may not run.
    try {
        const Lua::Function running = *fn;
        running.Call(args...);
    } catch (const Lua::DisposedError&) {
        fn.reset();  // its environment ended: nothing of it is called again
    }
}

}  // namespace

// ---- the shown item ----

void CustomScroll::ItemInfo::ShowItem(bool sublingtoTop, int32_t sublingIndex,
                                      const std::function<void(GameObject*)>& showAction) {
    GameObject* object = sceneObject.Get();
    if (!object) return;
    // The object is activated before showAction runs, so the action, here the animator skip, gets
    // an active object.
    object->SetActive(true);
    if (showAction) showAction(object);
    Orvel::Transform* t = object->transform();
    t->SetLocalScale(Vector3::one());
    if (Orvel::Transform* parent = t->parent())
        SceneObjectExtension::SetLayerRecursively(object, parent->gameObject()->layer());
    // Static children hold the first staticCount sibling places, so positions are counted behind
    // them: index 2 with staticCount 3 becomes sibling 5. The top place is sibling staticCount,
    // and -1 means behind everything.
    if (sublingtoTop)
        t->SetSiblingIndex(staticCount);
    else if (sublingIndex == -1)
        t->SetAsLastSibling();
    else
        t->SetSiblingIndex(sublingIndex + staticCount);
}

// ---- initialisation ----

void CustomScroll::Awake() {
    Init();
}

// The callback is stored before Init. On a list that is already initialised, a further call
// replaces the callback and resets the head index, without refreshing what is shown.
void CustomScroll::InitScroll(std::optional<Lua::Function> refresh) {
    _luafunction = std::move(refresh);
    Init();
    headIndex = 0;
}

// The order matters: FindScrollRect supplies the content and view that the next steps read, and
// DetectLayout settles childType, on which FindReveal and MeasureTemplates depend.
void CustomScroll::Init() {
    if (inited) return;
    // Set before the steps, so a call that comes back into Init while they run returns at once. It
    // stays set even if no scroll rectangle is found.
    inited = true;
    skipAction_ = [this](GameObject* object) { SkipUIAnimator(object); };
    FindScrollRect();
    CollectStaticChildren();
    DetectLayout();
    TakeViewBounds();
    FindReveal();
    MeasureTemplates();
    // The endless mode (and its reversed flag) is not built.
}

// Kept apart from FindScrollRect so that InitItemCaches can find the content without adding a
// listener. The engine's own rectangle is preferred over the custom one; on failure content and
// viewRect keep their former values.
bool CustomScroll::LocateScrollRect() {
    Orvel::ScrollRect* rect = EngineScrollRect(gameObject());
    scrollRect = rect;
    scrollRect_custom = nullptr;
    isCustomRect = false;
    if (!rect) {
        auto* custom = gameObject()->GetComponent<CustomScrollRect>();
        scrollRect_custom = custom;
        isCustomRect = custom != nullptr;
        rect = custom;
    }
    if (!rect) return false;
    content = rect->content();
    // Without a viewport the scroll rectangle's own area serves as the view.
    viewRect = rect->viewport() ? rect->viewport() : RectOf(rect->gameObject());
    return true;
}

void CustomScroll::FindScrollRect() {
    if (!LocateScrollRect()) return;
    Orvel::ScrollRect* rect = ActiveScrollRect();
    const Orvel::Ref<CustomScroll> self(this);
    // The lambda holds a raw this; the second function turns false once the list is gone and so
    // ties the listener to the list's lifetime.
    rect->onValueChanged().Add([this](Vector2 p) { OnScroll(p); },
                               [self] { return !self.IsNull(); });
    // Replaces an axis read from the fields. A rectangle that scrolls both ways counts as
    // horizontal.
    axis = rect->horizontal() ? 0 : 1;
}

Orvel::ScrollRect* CustomScroll::ActiveScrollRect() const {
    if (isCustomRect) return scrollRect_custom.Get();
    return scrollRect.Get();
}

int32_t CustomScroll::PooledCount() const {
    size_t count = 0;
    for (const auto& [index, pool] : _itemCaches) count += pool.size();
    return static_cast<int32_t>(count);
}

void CustomScroll::CollectStaticChildren() {
    RectTransform* c = content.Get();
    if (!c) return;
    // Instances made ahead into the pools are no static children.
    staticCount = c->childCount() - PooledCount();
    _contentIgnoreElement = nullptr;
    for (Orvel::Transform* child : c->children()) {
        auto* element = child->gameObject()->GetComponent<Orvel::LayoutElement>();
        if (element && element->ignoreLayout()) {
            _contentIgnoreElement = child;
            --staticCount;
            break;
        }
    }
    staticChildList.clear();
    staticLayoutSizesDic.clear();
    for (Orvel::Transform* child : c->children()) {
        // Inactive children get no size record. Pooled instances are inactive too, so they stay
        // out of the static records.
        if (_contentIgnoreElement == child || !child->gameObject()->activeSelf()) continue;
        const int32_t id = child->gameObject()->GetInstanceID();
        staticChildList.push_back(id);
        // Keyed by instance id so that OnItemSizeChanged can find the record of a static child
        // that reports a new size.
        staticLayoutSizesDic[id] = Measure(child->gameObject());
    }
    staticSizeChange = true;
}

// The checks run from grid to row or column to flow, and a later find replaces an earlier one. A
// childType read from the fields survives only when none of these layouts is on the content.
void CustomScroll::DetectLayout() {
    RectTransform* c = content.Get();
    if (!c) return;
    gridlayout = c->gameObject()->GetComponent<CustomGridLayoutGroup>();
    horvlayout = c->gameObject()->GetComponent<CustomHorizontalOrVerticalLayout>();
    xflowLayout = c->gameObject()->GetComponent<CustomXFlowLayout>();
    layoutGroup = nullptr;
    if (CustomGridLayoutGroup* grid = gridlayout.Get()) {
        childType = ChildType::Single;
        grid->SetAlwaysReset(true);
        layoutGroup = grid;
    }
    if (horvlayout.Get()) {
        childType = ChildType::Multi;
        layoutGroup = horvlayout;
    }
    if (xflowLayout.Get()) {
        childType = ChildType::Flow;
        layoutGroup = xflowLayout;
    }
    CustomLayoutGroup* group = layoutGroup.Get();
    if (!group) return;
    const Orvel::Ref<CustomScroll> self(this);
    group->onItemSizeChanged.Add(
        [this](RectTransform* rect, int a, float size) { OnItemSizeChanged(rect, a, size); },
        [self] { return !self.IsNull(); });
}

void CustomScroll::TakeViewBounds() {
    RectTransform* view = viewRect.Get();
    if (!view) return;
    const Orvel::Rect r = view->rect();
    // These bounds are in the view's local space, the same space into which UpdateContentBounds
    // converts the content's corners, so the two can be subtracted.
    m_ViewBounds = Orvel::Bounds({r.center().x, r.center().y, 0}, {r.width, r.height, 0});
}

// The list's own object is searched before the content. Without a reveal component listDelayShow
// stays null, and RefreshDataList then shows the items directly even when a delay is asked for.
void CustomScroll::FindReveal() {
    auto* reveal = gameObject()->GetComponent<ListDelayShowAnimation>();
    if (!reveal && content.Get())
        reveal = content->gameObject()->GetComponent<ListDelayShowAnimation>();
    listDelayShow = reveal;
    if (!reveal) return;
    isDelayShowChild = true;
    const Orvel::Ref<CustomScroll> self(this);
    // Captures a Ref instead of this, because the reveal component may still call animEnd after
    // the list is destroyed.
    reveal->animEnd = [self] {
        if (CustomScroll* list = self.Get()) list->OnListAnimEnd();
    };
    reveal->isAutoAdd = false;
    // A starting value; RefreshDataList replaces it for a grid with the grid's preferred count.
    if (childType != ChildType::None) reveal->lineCount = 1;
}

void CustomScroll::MeasureTemplates() {
    itemRescourceSizes.clear();
    for (const auto& ref : itemRescources) {
        GameObject* t = ref.Get();
        // The records run parallel to itemRescources, so an empty template slot still gets a
        // minimal record; leaving it out would shift the later ones. A grid needs none, as its
        // cells share one size.
        if (childType != ChildType::Single)
            itemRescourceSizes.push_back(t ? Measure(t)
                                           : std::make_shared<CustomLayoutSize>(CustomLayoutSize{
                                                 {layoutMin, layoutMin}, {}, {}, {1, 1}}));
        // Hidden only after measuring, because Measure looks at isActiveAndEnabled. Templates
        // outside a loaded scene are left as they are.
        if (t && t->activeSelf() && t->scene() && t->scene()->isLoaded()) t->SetActive(false);
    }
}

std::shared_ptr<CustomLayoutSize> CustomScroll::Measure(GameObject* object) const {
    RectTransform* rect = RectOf(object);
    Vector2 min, preferred, flexible;
    // Sizes come from the first source present: a LayoutElement, then a layout group, then the
    // rectangle's sizeDelta, which serves as min, preferred and flexible size alike.
    if (auto* element = object->GetComponent<Orvel::LayoutElement>()) {
        min = {element->minWidth(), element->minHeight()};
        preferred = {element->preferredWidth(), element->preferredHeight()};
        flexible = {element->flexibleWidth(), element->flexibleHeight()};
    } else if (object->GetComponent<Orvel::LayoutGroup>()) {
        Orvel::ILayoutElement* input = FirstLayoutInput(object);
        auto* behaviour = dynamic_cast<Orvel::Behaviour*>(input);
        // An inactive layout input is read directly for min and flexible size, and the rectangle's
        // present size stands in for the preferred one. An active input is measured through
        // LayoutUtility on each axis.
        if (!behaviour || !behaviour->isActiveAndEnabled()) {
            min = {input->minWidth(), input->minHeight()};
            flexible = {input->flexibleWidth(), input->flexibleHeight()};
            if (rect) preferred = rect->rect().size();
        } else {
            for (int a = 0; a < 2; ++a) {
                min[a] = Orvel::LayoutUtility::GetMinSize(rect, a);
                preferred[a] = Orvel::LayoutUtility::GetPreferredSize(rect, a);
                flexible[a] = Orvel::LayoutUtility::GetFlexibleSize(rect, a);
            }
        }
    } else if (rect) {
        min = preferred = flexible = rect->sizeDelta();
    }
    const Vector3 scale = object->transform()->localScale();
    // Only the preferred size is raised to layoutMin: with layoutMin 10, a preferred size of (-1,
    // 40) becomes (10, 40). The scale is stored beside the sizes, not multiplied in, so a layout
    // can choose whether to apply it.
    return std::make_shared<CustomLayoutSize>(
        CustomLayoutSize{{std::max(preferred.x, layoutMin), std::max(preferred.y, layoutMin)},
                         min,
                         flexible,
                         {scale.x, scale.y}});
}

// ---- geometry ----

bool CustomScroll::IsReversed() const {
    if (childType == ChildType::Multi) {
        const CustomHorizontalOrVerticalLayout* layout = horvlayout.Get();
        return layout && layout->reverseArrangement();
    }
    if (childType != ChildType::Single) return false;
    const CustomGridLayoutGroup* grid = gridlayout.Get();
    if (!grid) return false;
    using Corner = CustomGridLayoutGroup::Corner;
    const Corner corner = grid->startCorner();
    if (axis == 0) return corner == Corner::UpperRight || corner == Corner::LowerRight;
    return corner == Corner::LowerLeft || corner == Corner::LowerRight;
}

float CustomScroll::GetContentSpacing() {
    // The spacing is read once and kept. A call made before the content is known returns 0 without
    // storing it, so the next call tries again.
    if (m_ContentSpaceInit) return m_ContentSpacing;
    RectTransform* c = content.Get();
    if (!c) return 0;
    m_ContentSpaceInit = true;
    m_ContentSpacing = 0;
    const GameObject* object = c->gameObject();
    if (auto* flow = object->GetComponent<CustomXFlowLayout>())
        m_ContentSpacing = flow->spacing()[axis];
    if (auto* row = object->GetComponent<CustomHorizontalOrVerticalLayout>())
        m_ContentSpacing = row->spacing();
    if (auto* grid = object->GetComponent<CustomGridLayoutGroup>())
        m_ContentSpacing = grid->spacing()[axis];
    return m_ContentSpacing;
}

float CustomScroll::ViewSize() const {
    return m_ViewBounds.size()[axis];
}

void CustomScroll::UpdateContentBounds() {
    RectTransform* c = content.Get();
    RectTransform* view = viewRect.Get();
    hasContentBounds = c && view;
    if (!hasContentBounds) return;
    c->GetWorldCorners(m_Corners);
    // The bounds are grown over all four corners instead of using two opposite ones, so they also
    // hold when the content is rotated or mirrored relative to the view.
    Vector3 min = view->InverseTransformPoint(m_Corners[0]);
    Vector3 max = min;
    for (int i = 1; i < 4; ++i) {
        const Vector3 p = view->InverseTransformPoint(m_Corners[i]);
        for (int a = 0; a < 3; ++a) {
            min[a] = std::min(min[a], p[a]);
            max[a] = std::max(max[a], p[a]);
        }
    }
    m_ContentBounds.SetMinMax(min, max);
}

float CustomScroll::getHiddenLength() {
    UpdateContentBounds();
    if (!hasContentBounds) return 0;
    // Picks the edge at which the list starts: the lower bound for a plain horizontal or a
    // reversed vertical list, the upper bound for the other two. In a plain vertical list, a
    // content top at 300 and a view top at 100 give 200 hidden.
    const bool fromMin = (axis == 1) == IsReversed();
    // Content pulled past its start would give a negative length, so the result is held at 0.
    if (fromMin) return std::max(0.0f, m_ViewBounds.min()[axis] - m_ContentBounds.min()[axis]);
    return std::max(0.0f, m_ContentBounds.max()[axis] - m_ViewBounds.max()[axis]);
}

// The head is asked at the view's start and the tail at its end. A missing layout gives 0; with
// isShowAll the length is ignored, and an empty list then has tail -1.
int32_t CustomScroll::GetIndexByLength(float hiddenLength, bool head) const {
    if (isShowAll) return head ? 0 : totalCount - 1;
    if (!head) hiddenLength += ViewSize();
    // The paddings widen the range beyond the view on both sides: hidden 500, a view of 400 and
    // paddings of 50 ask for the head at 450 and the tail at 950.
    const float h = head ? hiddenLength - m_indexPaddingHead : hiddenLength + m_indexPaddingTail;
    switch (childType) {
        case ChildType::Single:
            if (const CustomGridLayoutGroup* grid = gridlayout.Get())
                return head ? grid->getHeadIndexByLength(h, axis)
                            : grid->getTailIndexByLength(h, axis);
            return 0;
        case ChildType::Multi:
            if (const CustomHorizontalOrVerticalLayout* layout = horvlayout.Get())
                return head ? layout->getHeadIndexByLength(h, axis)
                            : layout->getTailIndexByLength(h, axis);
            return 0;
        case ChildType::Flow:
            if (const CustomXFlowLayout* flow = xflowLayout.Get())
                return head ? flow->getHeadIndexByLength(h) : flow->getTailIndexByLength(h);
            return 0;
        case ChildType::None:
            break;
    }
    return 0;
}

// The opposite question to GetIndexByLength: the length in front of an item. It is held at 0 or
// above, also when no layout is present.
float CustomScroll::getHiddenLengthByIndex(int32_t index) const {
    float length = 0;
    switch (childType) {
        case ChildType::Single:
            if (const CustomGridLayoutGroup* grid = gridlayout.Get())
                length = grid->getHiddenLengthByIndex(index, axis);
            break;
        case ChildType::Multi:
            if (const CustomHorizontalOrVerticalLayout* layout = horvlayout.Get())
                length = layout->getHiddenLengthByIndex(index, axis);
            break;
        case ChildType::Flow:
            if (const CustomXFlowLayout* flow = xflowLayout.Get())
                length = flow->getHiddenLengthByIndex(index);
            break;
        case ChildType::None:
            break;
    }
    return std::max(0.0f, length);
}

float CustomScroll::GetCalcuTotalChildSize() const {
    switch (childType) {
        case ChildType::Single:
            if (const CustomGridLayoutGroup* grid = gridlayout.Get())
                return grid->GetPreCalcTotalSize(axis);
            break;
        case ChildType::Multi:
            if (const CustomHorizontalOrVerticalLayout* layout = horvlayout.Get())
                return layout->GetPreCalcTotalSize(axis);
            break;
        case ChildType::Flow:
            if (const CustomXFlowLayout* flow = xflowLayout.Get())
                return flow->GetPreCalcTotalSize(axis);
            break;
        case ChildType::None:
            break;
    }
    return 0;
}

// Grid cells share one size, so the index does not matter there. Otherwise the item's own record
// is read, without its scale, and an index outside the records gives 0.
float CustomScroll::getChildSize(int32_t index, const Item& /*item*/) const {
    // The endless mode's cell size is not built.
    switch (childType) {
        case ChildType::Single:
            if (const CustomGridLayoutGroup* grid = gridlayout.Get()) return grid->cellSize()[axis];
            return 0;
        case ChildType::Multi:
        case ChildType::Flow:
            if (index < 0 || static_cast<size_t>(index) >= layoutSizes.size()) return 0;
            return layoutSizes[static_cast<size_t>(index)]->preferred[axis];
        case ChildType::None:
            break;
    }
    return 0;
}

int32_t CustomScroll::ItemOffset() const {
    return _contentIgnoreElement.IsNull() ? staticCount : 1;
}

// ---- data ----

bool CustomScroll::IsTemplateIndex(int64_t rescourceIndex) const {
    return rescourceIndex >= 0 && rescourceIndex < static_cast<int64_t>(itemRescources.size());
}

// Each item gets its own copy, because SizePass writes measured sizes into single records; a
// shared one would resize every item of that template.
std::shared_ptr<CustomLayoutSize> CustomScroll::CopyRecord(int32_t rescourceIndex) const {
    if (rescourceIndex >= 0 && static_cast<size_t>(rescourceIndex) < itemRescourceSizes.size())
        return std::make_shared<CustomLayoutSize>(
            *itemRescourceSizes[static_cast<size_t>(rescourceIndex)]);
    // No template to copy: the least record, so the layout still counts the item.
    return std::make_shared<CustomLayoutSize>(
        CustomLayoutSize{{layoutMin, layoutMin}, {}, {}, {1, 1}});
}

void CustomScroll::RefreshScroll(int32_t count, bool jumpTop, int32_t rescourceIndex,
                                 bool delayShowAnim) {
    // Checked before anything is changed, so a refused count leaves the current list as it was.
    if (count > kMaxItems)
        throw std::invalid_argument("RefreshScroll: " + std::to_string(count) +
                                    " items are more than " + std::to_string(kMaxItems));
    Init();
    TakeViewBounds();
    if (CustomScrollRect* custom = scrollRect_custom.Get(); custom && isCustomRect)
        custom->isPauseCurFrame = true;
    count = std::max(count, 0);
    totalCount = count;
    // The template index is not checked here. A bad one gets a minimal record from CopyRecord, and
    // GetObject logs an error and yields no instance.
    dataList.assign(static_cast<size_t>(count), rescourceIndex);
    layoutSizes.clear();
    if (childType != ChildType::Single) {
        layoutSizes.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) layoutSizes.push_back(CopyRecord(rescourceIndex));
    }
    // The endless refresh is not built.
    HandDataToLayouts();
    float hidden = 0;
    if (jumpTop) {
        headIndex = 0;
        JumpToTop();
    } else {
        // Keeps the head where it was, within the new data: head 40 with 30 items becomes 29, and
        // with no items 0.
        headIndex = std::max(std::min(headIndex, totalCount - 1), 0);
        hidden = getHiddenLength();
    }
    ShowFromHead(hidden, delayShowAnim);
}

void CustomScroll::RefreshScroll(const Lua::Table& templates, bool jumpTop, bool delayShowAnim,
                                 bool /*keepLayoutSize*/) {
    Init();
    TakeViewBounds();
    dataList.clear();
    layoutSizes.clear();
    templates.ForEach([this](const Lua::Value&, const Lua::Value& value) {
        // Entries that are not integers or name no template are left out, and the later ones close
        // up: 0, 7, 1 with two templates becomes the items 0, 1. The same test guards both lists,
        // so their indexes stay parallel.
        if (!value.IsInteger()) return;
        const int64_t t = value.As<int64_t>();
        if (!IsTemplateIndex(t)) return;
        dataList.push_back(static_cast<int32_t>(t));
        if (childType != ChildType::Single)
            layoutSizes.push_back(CopyRecord(static_cast<int32_t>(t)));
    });
    if (CustomScrollRect* custom = scrollRect_custom.Get(); custom && isCustomRect)
        custom->isPauseCurFrame = true;
    totalCount = static_cast<int32_t>(dataList.size());
    HandDataToLayouts();
    // The endless refresh is not built.
    float hidden = 0;
    if (jumpTop) {
        headIndex = 0;
        JumpToTop();
    } else {
        hidden = getHiddenLength();
        // Unlike the count overload, the head is looked up again from the scrolled length, because
        // the new items may differ in size from the old ones.
        headIndex = GetIndexByLength(hidden, true);
    }
    ShowFromHead(hidden, delayShowAnim);
}

// The data are in and the head index set: the tail at the hidden length,
// the layouts' head, and the shown range rebuilt.
void CustomScroll::ShowFromHead(float hiddenLength, bool delayAnim) {
    tailIndex = GetIndexByLength(hiddenLength, false);
    SetLayoutsHeadIndex(headIndex);
    RefreshDataList(delayAnim);
}

const CustomLayoutSizeList& CustomScroll::StaticRecords() {
    // The list is rebuilt only after the flag was raised. Size changes written into a record show
    // without that, as the list shares the records with the dictionary.
    if (!staticSizeChange) return staticChildLayouList;
    staticSizeChange = false;
    staticChildLayouList.clear();
    // Walks the id list rather than the dictionary so that the records follow the order of the
    // children.
    for (int32_t id : staticChildList)
        if (auto it = staticLayoutSizesDic.find(id); it != staticLayoutSizesDic.end())
            staticChildLayouList.push_back(it->second);
    return staticChildLayouList;
}

void CustomScroll::HandDataToLayouts() {
    if (CustomGridLayoutGroup* grid = gridlayout.Get())
        grid->SetTotalCount(staticCount + totalCount);
    CustomHorizontalOrVerticalLayout* row = horvlayout.Get();
    CustomXFlowLayout* flow = xflowLayout.Get();
    if (!row && !flow) return;
    const CustomLayoutSizeList& records = StaticRecords();
    layoutRecords_.assign(records.begin(), records.end());
    // Static children come first, so data item i has its record at i plus the number of static
    // records. SetLayoutData has to keep the same order.
    layoutRecords_.insert(layoutRecords_.end(), layoutSizes.begin(), layoutSizes.end());
    if (row) row->SetTemplatesIndexSizes(layoutRecords_);
    if (flow) {
        flow->SetTemplatesIndexSizes(layoutRecords_);
        // Called here instead of being left to a layout pass, because the refresh asks for indexes
        // right afterwards.
        flow->CalculateLayoutInputVertical();
    }
}

void CustomScroll::SetLayoutsHeadIndex(int32_t head) {
    if (CustomGridLayoutGroup* grid = gridlayout.Get()) grid->SetHeadIndex(head);
    if (CustomHorizontalOrVerticalLayout* row = horvlayout.Get()) row->SetHeadIndex(head);
    if (CustomXFlowLayout* flow = xflowLayout.Get()) flow->SetHeadIndex(head);
}

// Hands over the data like HandDataToLayouts, but for the detected kind alone, with the head index
// and an immediate rebuild on request. A grid returns early and is not rebuilt here.
void CustomScroll::SetLayoutData(bool headChange, bool rebuild) {
    CustomLayoutGroup* target = nullptr;
    switch (childType) {
        case ChildType::Single:
            if (CustomGridLayoutGroup* grid = gridlayout.Get()) {
                grid->SetTotalCount(staticCount + totalCount);
                if (headChange) grid->SetHeadIndex(headIndex);
            }
            return;
        case ChildType::Multi:
        case ChildType::Flow: {
            const CustomLayoutSizeList& records = StaticRecords();
            layoutRecords_.assign(records.begin(), records.end());
            layoutRecords_.insert(layoutRecords_.end(), layoutSizes.begin(), layoutSizes.end());
            if (childType == ChildType::Multi) {
                CustomHorizontalOrVerticalLayout* row = horvlayout.Get();
                if (!row) return;
                row->SetTemplatesIndexSizes(layoutRecords_);
                if (headChange) row->SetHeadIndex(headIndex);
                target = row;
            } else {
                CustomXFlowLayout* flow = xflowLayout.Get();
                if (!flow) return;
                flow->SetTemplatesIndexSizes(layoutRecords_);
                flow->CalculateLayoutInputVertical();
                if (headChange) flow->SetHeadIndex(headIndex);
                target = flow;
            }
            break;
        }
        case ChildType::None:
            return;
    }
    if (rebuild && target)
        if (auto* rect = RectOf(target->gameObject()))
            Orvel::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
}

// Sends the shown items to cacheShowing, builds the new range from there as far as templates
// match, and returns the leftovers to the pools. Going from 10 shown items to 8 of the same
// template reuses 8 and pools 2. Script refresh calls come after this, when the range is complete.
void CustomScroll::RefreshDataList(bool delayAnim) {
    // Stays set until the next SizePass and holds back a pending jump in Update until then.
    isRefreshingData = true;
    ListDelayShowAnimation* reveal = delayAnim ? listDelayShow.Get() : nullptr;
    CustomLayoutGroup* group = layoutGroup.Get();
    if (reveal) {
        // With the record of returned instances gone, WhetherToSkipUIAnimator answers false, so
        // recycled items do not have their animation skipped during the reveal.
        dicEverReturned.clear();
        reveal->ClearList();
        if (group) {
            // Switched off again by OnListAnimEnd.
            group->SetUseLayoutChildMode(true);
            group->ClearChilds();
        }
        if (childType == ChildType::Single)
            if (CustomGridLayoutGroup* grid = gridlayout.Get())
                reveal->lineCount = grid->GetPreferredCounts(grid->totalCount());
    }
    refreshListItems.clear();
    for (Item& item : showingItem) DropToCache(std::move(item));
    showingItem.clear();
    if (totalCount != 0) {
        // The loop stays within the data even if the layout answered beyond it; a head past the
        // last item gives an empty range.
        const int32_t first = std::max(headIndex, 0);
        const int32_t last = std::min(tailIndex, static_cast<int32_t>(dataList.size()) - 1);
        for (int32_t i = first; i <= last; ++i) {
            Item item = TakeItem(dataList[static_cast<size_t>(i)]);
            item->index = i;
            // Refresh is false here: the script is called later by CallRefreshAll, not between two
            // placements.
            RefreshItem(item, true, false, false);
            refreshListItems.push_back(item);
            if (GameObject* object = item->sceneObject.Get(); object && reveal) {
                // The reveal gets positions counted from the head: with head 20, item 22 is number
                // 2.
                reveal->AddToList(object->transform(), i - headIndex);
                if (group) group->AddChild(object->GetInstanceID());
            }
            showingItem.push_back(std::move(item));
        }
    }
    ReturnCacheShowing();
    CallRefreshAll(refreshListItems);
    if (!reveal) return;
    // Set before AddEnd, so that if the reveal ends inside that call, OnListAnimEnd's reset is not
    // overwritten.
    isShowingListAnim = true;
    reveal->AddEnd();
}

// ---- items and instances ----

CustomScroll::Item CustomScroll::TakeItem(int32_t rescourceIndex) {
    const auto reusable = std::find_if(
        cacheShowing.begin(), cacheShowing.end(),
        [rescourceIndex](const Item& item) { return item->rescourceIndex == rescourceIndex; });
    if (reusable != cacheShowing.end()) {
        Item item = std::move(*reusable);
        cacheShowing.erase(reusable);
        return item;
    }
    auto item = std::make_shared<ItemInfo>(ItemOffset());
    item->rescourceIndex = rescourceIndex;
    GameObject* object = GetObject(rescourceIndex);
    // The item is returned even without an instance. It still holds its index in showingItem,
    // whose entries OnScroll drops one per index.
    item->sceneObject = object;
    if (object && content.Get()) object->transform()->SetParent(content.Get(), true);
    return item;
}

// Takes the oldest pooled instance and makes a new one when the pool has none left alive.
GameObject* CustomScroll::GetObject(int32_t rescourceIndex) {
    GameObject* original = IsTemplateIndex(rescourceIndex)
                               ? itemRescources[static_cast<size_t>(rescourceIndex)].Get()
                               : nullptr;
    if (!original) {
        Common::Log::Error("getobject error, _resouceIndex out of range");
        return nullptr;
    }
    GameObject* object = nullptr;
    auto& pool = _itemCaches[rescourceIndex];
    while (!object && !pool.empty()) {
        // An instance destroyed while pooled is forgotten.
        object = pool.front().Get();
        pool.pop_front();
    }
    // The dictionary tells whether the creation callback has already been handled for an instance.
    // Those made by InitItemCaches are not in it, so they pass through the callback on their first
    // use.
    if (object && dicInitailedItem.contains(object->GetInstanceID())) return object;
    if (!object) object = GameObject::Instantiate(original, content.Get(), false);
    dicInitailedItem[object->GetInstanceID()] = true;
    if (createItemExtraFunc) {
        // The binding passed along is the one on the template, looked up once per template, while
        // the object is the instance itself.
        vBindBehaviour* binding = getItemVBind(rescourceIndex);
        CallScript(createItemExtraFunc, Lua::EngineObject{object}, Lua::EngineObject{binding});
    }
    return object;
}

void CustomScroll::ReturnObject(GameObject* object, int32_t rescourceIndex) {
    if (Orvel::IsNull(object)) return;
    _itemCaches[rescourceIndex].push_back(object);
    CallScript(disappearExtraFunc, Lua::EngineObject{object});
    // Checked a second time because the script call above may have destroyed the object.
    if (Orvel::IsNull(object)) return;
    object->SetActive(false);
    // Remembered so that ShowItem's action skips the animation when this instance comes back.
    dicEverReturned[object->GetInstanceID()] = true;
}

void CustomScroll::DropToCache(Item item) {
    // An index of -1 marks the item as out of the list; SizePass skips such items if they are
    // still queued with a size change.
    item->index = -1;
    cacheShowing.push_back(std::move(item));
}

void CustomScroll::ReturnCacheShowing() {
    // By position: a disappear call may change the list.
    for (size_t i = 0; i < cacheShowing.size(); ++i) {
        // The copy keeps the item alive should the script call empty the vector.
        const Item item = cacheShowing[i];
        ReturnObject(item->sceneObject.Get(), item->rescourceIndex);
    }
    cacheShowing.clear();
}

void CustomScroll::RefreshItem(const Item& item, bool show, bool toTop, bool refresh) {
    // The -1 puts the item behind all siblings unless toTop is set, in which case it goes directly
    // after the static children.
    if (show) item->ShowItem(toTop, -1, skipAction_);
    if (refresh) CallRefresh(item);
}

void CustomScroll::RefreshItem(const Item& item, int32_t siblingIndex, bool refresh) {
    item->ShowItem(false, siblingIndex, skipAction_);
    if (refresh) CallRefresh(item);
}

// The script receives the instance and its data index, counted from 0. An item whose instance is
// missing or destroyed is passed over.
void CustomScroll::CallRefresh(const Item& item) {
    GameObject* object = item->sceneObject.Get();
    if (!object) return;
    CallScript(_luafunction, Lua::EngineObject{object}, item->index);
}

void CustomScroll::CallRefreshAll(std::vector<Item>& items) {
    // Walked by position with a copy of each item, since a refresh callback may itself refresh the
    // list and change this vector.
    for (size_t i = 0; i < items.size(); ++i) {
        const Item item = items[i];
        CallRefresh(item);
    }
}

// Does nothing for an index out of the shown range; such an item is refreshed when scrolling
// brings it in.
void CustomScroll::RefreshItemByIndex(int32_t index) {
    if (Item item = GetShowingItem(index)) CallRefresh(item);
}

// Acts only on instances that went through ReturnObject since the last reveal began, so a newly
// made one still plays its opening animation.
void CustomScroll::SkipUIAnimator(GameObject* object) {
    if (!WhetherToSkipUIAnimator(object)) return;
    auto* animator = object->GetComponent<Orvel::Animator>();
    if (!animator) return;
    const Orvel::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
    animator->Play(state.tagHash, -1, 1.0f);
}

bool CustomScroll::WhetherToSkipUIAnimator(const GameObject* object) const {
    if (Orvel::IsNull(object)) return false;
    const auto it = dicEverReturned.find(object->GetInstanceID());
    return it != dicEverReturned.end() && it->second;
}

// Can run before Init: it finds the content by itself, and CollectStaticChildren later subtracts
// the pooled instances from the static count. A count of zero or less makes none.
void CustomScroll::InitItemCaches(int32_t count) {
    if (count > kMaxPremade)
        throw std::invalid_argument("InitItemCaches: " + std::to_string(count) +
                                    " instances per template are more than " +
                                    std::to_string(kMaxPremade));
    if (!LocateScrollRect()) return;
    RectTransform* parent = content.Get();
    if (!parent) return;
    for (size_t k = 0; k < itemRescources.size(); ++k) {
        GameObject* original = itemRescources[k].Get();
        // Skipping an empty slot keeps k equal to the template index under which GetObject looks
        // for the pool.
        if (!original) continue;
        auto& pool = _itemCaches[static_cast<int32_t>(k)];
        for (int32_t n = 0; n < count; ++n) {
            GameObject* object = GameObject::Instantiate(original, parent, false);
            pool.push_back(object);
            object->SetActive(false);
        }
    }
}

// Shown items go back to the pools first, with their disappear calls, so that one loop over the
// pools then destroys them together with the idle ones. The data and the index range are left
// untouched; a refresh builds the items again.
void CustomScroll::DestroyAllObject() {
    for (size_t i = 0; i < showingItem.size(); ++i) {
        const Item item = showingItem[i];
        ReturnObject(item->sceneObject.Get(), item->rescourceIndex);
    }
    showingItem.clear();
    for (auto& [index, pool] : _itemCaches)
        for (const auto& ref : pool)
            if (GameObject* object = ref.Get()) Orvel::Object::Destroy(object);
    _itemCaches.clear();
}

void CustomScroll::AddSizeChangedChild(const Item& item) {
    if (item) sizeChangedChildsBack.push_back(item);
}

// ---- queries ----

CustomScroll::Item CustomScroll::GetShowingItem(int32_t index) const {
    for (const Item& item : showingItem)
        if (item->index == index) return item;
    return nullptr;
}

GameObject* CustomScroll::GetSceneObjectByIndex(int32_t index) const {
    const Item item = GetShowingItem(index);
    return item ? item->sceneObject.Get() : nullptr;
}

// Items whose instance is gone are left out, so a position in the result need not match a position
// in the shown range.
std::vector<int32_t> CustomScroll::GetSceneObjectsID() const {
    std::vector<int32_t> ids;
    ids.reserve(showingItem.size());
    for (const Item& item : showingItem)
        if (const GameObject* object = item->sceneObject.Get())
            ids.push_back(object->GetInstanceID());
    return ids;
}

std::vector<GameObject*> CustomScroll::GetSceneObjectList() const {
    std::vector<GameObject*> objects;
    objects.reserve(showingItem.size());
    for (const Item& item : showingItem)
        if (GameObject* object = item->sceneObject.Get()) objects.push_back(object);
    return objects;
}

vBindBehaviour* CustomScroll::getItemVBind(int32_t rescourceIndex) {
    if (const auto it = vBinds.find(rescourceIndex); it != vBinds.end()) return it->second.Get();
    if (!IsTemplateIndex(rescourceIndex)) return nullptr;
    const GameObject* original = itemRescources[static_cast<size_t>(rescourceIndex)].Get();
    if (!original) return nullptr;
    vBindBehaviour* binding = original->GetComponent<vBindBehaviour>();
    // A null result is stored too, so a template without a binding is not searched again. An empty
    // template slot is not stored.
    vBinds[rescourceIndex] = binding;
    return binding;
}

// The first template with the name wins; -1 means there is none and fails IsTemplateIndex.
int32_t CustomScroll::GetItemRescourcesIndexByName(std::string_view name) const {
    for (size_t i = 0; i < itemRescources.size(); ++i)
        if (const GameObject* t = itemRescources[i].Get(); t && t->GetName() == name)
            return static_cast<int32_t>(i);
    return -1;
}

// ---- scrolling and size changes ----

void CustomScroll::OnScroll(Vector2 position) {
    if (totalCount <= 0) return;
    // The endless step is not built.
    if (endLessMode) return;
    RectTransform* c = content.Get();
    if (!c) return;
    float q = position[axis];
    // Turns the position so that 0 means the start of the list: a plain vertical list has position
    // 1 at the top. With content 2000 and view 400, position 0.75 becomes 0.25 and hides 0.25 *
    // 1600 = 400.
    if ((axis == 1) != IsReversed()) q = 1 - q;
    const float hidden = q * std::max(0.0f, c->rect().size()[axis] - ViewSize());
    // The layout answers from its records; the range stays within the data.
    const int32_t last = std::min(totalCount, static_cast<int32_t>(dataList.size())) - 1;
    if (last < 0) return;
    const int32_t newHead = std::clamp(GetIndexByLength(hidden, true), 0, last);
    const int32_t newTail = std::clamp(GetIndexByLength(hidden, false), 0, last);
    // Most small movements stay inside the same items and end here without touching an instance or
    // calling a script.
    if (newHead == headIndex && newTail == tailIndex) return;

    // A running reveal works on the items listed at the refresh, so it is ended before the range
    // changes.
    if (isShowingListAnim) {
        if (ListDelayShowAnimation* reveal = listDelayShow.Get()) reveal->ListAnimEnd();
        // Still set if the reveal did not report its end through animEnd; the list then finishes
        // it itself.
        if (isShowingListAnim) {
            if (ListDelayShowAnimation* reveal = listDelayShow.Get()) reveal->ClearList();
            OnListAnimEnd();
        }
    }
    cacheShowing.clear();
    refreshItems.clear();

    if (newHead > headIndex) {
        headIndexChangeFrame = false;
        // The loop also stops when nothing is left, as a jump can skip more indexes than are
        // shown: from 0-9 to 50-59 it drops 10 items, not 50.
        for (int32_t i = headIndex; i < newHead && !showingItem.empty(); ++i) {
            DropToCache(std::move(showingItem.front()));
            showingItem.erase(showingItem.begin());
        }
        // The head and tail events are raised while headIndex and tailIndex still hold the old
        // values; a handler should use the number it is given.
        m_OnHeadIndexChange.Raise(newHead);
    }
    if (newTail < tailIndex) {
        for (int32_t i = tailIndex; i > newTail && !showingItem.empty(); --i) {
            DropToCache(std::move(showingItem.back()));
            showingItem.pop_back();
        }
        m_OnTailIndexChange.Raise(newTail);
    }
    if (newHead < headIndex) {
        // Runs downwards because each item is put in front of the others, which leaves them
        // ascending. Starting no higher than newTail keeps a long jump back from building items it
        // would not show: from 50-59 to 10-19 it builds 19 down to 10.
        for (int32_t k = std::min(headIndex - 1, newTail); k >= newHead; --k) {
            Item item = TakeItem(dataList[static_cast<size_t>(k)]);
            item->index = k;
            RefreshItem(item, true, true, false);
            refreshItems.push_back(item);
            showingItem.insert(showingItem.begin(), std::move(item));
        }
        // Tells SizePass that items entered at the head, so a correction of their sizes there also
        // moves the content.
        headIndexChangeFrame = true;
        m_OnHeadIndexChange.Raise(newHead);
    }
    if (newTail > tailIndex) {
        // After an empty range (tail below head) the head additions may
        // already reach past the old tail: no index is shown twice.
        int32_t first = std::max(tailIndex + 1, newHead);
        if (!showingItem.empty()) first = std::max(first, showingItem.back()->index + 1);
        // After a jump from 0-9 to 50-59 this starts at 50, not 10, since first was raised to the
        // new head.
        for (int32_t k = first; k <= newTail; ++k) {
            Item item = TakeItem(dataList[static_cast<size_t>(k)]);
            item->index = k;
            RefreshItem(item, true, false, false);
            refreshItems.push_back(item);
            showingItem.push_back(std::move(item));
        }
        m_OnTailIndexChange.Raise(newTail);
    }
    headIndex = newHead;
    tailIndex = newTail;
    switch (childType) {
        case ChildType::Single:
            if (CustomGridLayoutGroup* grid = gridlayout.Get()) grid->SetHeadIndex(newHead);
            break;
        case ChildType::Multi:
            if (CustomHorizontalOrVerticalLayout* row = horvlayout.Get())
                row->SetHeadIndex(newHead);
            break;
        case ChildType::Flow:
            if (CustomXFlowLayout* flow = xflowLayout.Get()) flow->SetHeadIndex(newHead);
            break;
        case ChildType::None:
            break;
    }
    // Script calls come last, when the range, the indexes and the layout agree, so a callback that
    // queries the list sees the new state.
    ReturnCacheShowing();
    CallRefreshAll(refreshItems);
    refreshItems.clear();
}

// Takes note of a reported size without laying anything out. Shown items are queued for SizePass,
// while static children have their record changed at once.
void CustomScroll::OnItemSizeChanged(RectTransform* rect, int a, float size) {
    if (Orvel::IsNull(rect) || (a != 0 && a != 1)) return;
    const GameObject* object = rect->gameObject();
    for (const Item& item : showingItem) {
        if (item->sceneObject.Get() != object) continue;
        item->changedSize = {};
        item->changedSize[a] = size;
        item->changedAxis = a;
        const int32_t t = item->rescourceIndex;
        if (t >= 0 && static_cast<size_t>(t) < itemRescourceSizes.size())
            itemRescourceSizes[static_cast<size_t>(t)]->preferred[a] = size;
        if (item->index != -1 && childType != ChildType::Single) AddSizeChangedChild(item);
    }
    const auto it = staticLayoutSizesDic.find(object->GetInstanceID());
    if (it == staticLayoutSizesDic.end()) return;
    it->second->preferred[a] = size;
    staticSizeChange = true;
    // The layout holds this record already; its kept sums must see the change.
    if (CustomHorizontalOrVerticalLayout* row = horvlayout.Get()) row->RecordsChanged();
}

// Applies the queued sizes in one go, so that many changes in a frame cost a single rebuild. Grids
// have no records per item and skip it.
void CustomScroll::SizePass() {
    const bool measured = childType == ChildType::Multi || childType == ChildType::Flow;
    if (measured && !sizeChangedChildsBack.empty()) {
        for (const Item& item : sizeChangedChildsBack) {
            const int32_t c = item->changedAxis;
            // An item may have been dropped (index -1) or the data shortened since it was queued.
            if (item->index < 0 || static_cast<size_t>(item->index) >= layoutSizes.size()) continue;
            if (c != 0 && c != 1) continue;
            layoutSizes[static_cast<size_t>(item->index)]->preferred[c] = item->changedSize[c];
        }
        sizeChangedChildsBack.clear();
        const float before = GetCalcuTotalChildSize();
        // The head index stays as it is, but the rebuild is immediate, so the total length read
        // below and the content agree with the new sizes.
        SetLayoutData(false, true);
        // Set by OnScroll when items entered at the head and cleared when the head moved forward;
        // otherwise the content is left where it is.
        if (headIndexChangeFrame) {
            headIndexChangeFrame = false;
            const float d = GetCalcuTotalChildSize() - before;
            if (RectTransform* c = content.Get()) {
                Vector2 p = c->anchoredPosition();
                p[axis] += reverse ? d : -d;
                c->SetAnchoredPosition(p);
            }
        }
        // The new lengths may change which items are in view, so the next Update runs OnScroll
        // again.
        scrollSizeChange = true;
    }
    // Cleared on each pass, also without size changes, which lets Update carry out a waiting jump.
    isRefreshingData = false;
}

// ---- engine events ----

void CustomScroll::Update() {
    // Taken before the flag is cleared below, so a jump does not run in the same Update as a range
    // correction but waits for a later one.
    const bool ready = !isRefreshingData && !scrollSizeChange;
    if (scrollSizeChange) {
        scrollSizeChange = false;
        if (Orvel::ScrollRect* rect = ActiveScrollRect()) OnScroll(rect->normalizedPosition());
    }
    if (ready && jumpToIndex != -1) {
        // Cleared first: the jump's handler may ask for another one.
        const int32_t index = std::exchange(jumpToIndex, -1);
        _JumpToItem(index, jumpToPercent, jumpToAchor);
    }
    // The page mode is not built.
}

void CustomScroll::LateUpdate() {
    SizePass();
}

// Before Init there is no view to measure. The range is not recomputed inside this event but in
// the next Update, through scrollSizeChange.
void CustomScroll::OnRectTransformDimensionsChange() {
    if (!inited) return;
    TakeViewBounds();
    scrollSizeChange = true;
}

void CustomScroll::OnDestroy() {
    OnPageChanged.RemoveAllListeners();
}

// ---- the reveal ----

void CustomScroll::OnListAnimEnd() {
    // Cleared before the event is raised, so a handler that scrolls the list does not end the
    // reveal a second time.
    isShowingListAnim = false;
    if (CustomLayoutGroup* group = layoutGroup.Get()) group->SetUseLayoutChildMode(false);
    m_OnListAnimEnd.Raise();
}

void CustomScroll::SetListAnimEnd() {
    if (ListDelayShowAnimation* reveal = listDelayShow.Get()) reveal->ListAnimEnd();
}

void CustomScroll::SetUpListAnimDelayTime(float delay, float lineDelay) {
    if (ListDelayShowAnimation* reveal = listDelayShow.Get())
        reveal->SetUpDelayTime(delay, lineDelay);
}

// ---- fields ----

void CustomScroll::ApplyFields(const Orvel::ComponentFields& fields) {
    for (size_t i = 0;; ++i) {
        const std::string key = "itemRescources." + std::to_string(i);
        // Reading stops at the first gap: with keys 0, 1 and 3 the last is not read. The templates
        // are cleared only once key 0 is found, so fields without it keep the present ones.
        if (!fields.Has(key)) break;
        if (i == 0) itemRescources.clear();
        itemRescources.emplace_back(fields.GetObject(key));
    }
    const int32_t kind = fields.GetInt("childType", static_cast<int32_t>(childType));
    // The kind is stored as a number, so the order of ChildType is part of the saved format. A
    // number outside 0 to 3 keeps the present kind.
    if (kind >= 0 && kind <= 3) childType = static_cast<ChildType>(kind);
    axis = fields.GetInt("axis", axis) == 0 ? 0 : 1;
    layoutMin = fields.GetFloat("layoutMin", layoutMin);
    isShowAll = fields.GetBool("isShowAll", isShowAll);
    endLessMode = fields.GetBool("endLessMode", endLessMode);
    pageMode = fields.GetBool("pageMode", pageMode);
    pageSize = fields.GetVector2("pageSize", pageSize);
    threshold = fields.GetFloat("threshold", threshold);
    smooting = fields.GetFloat("smooting", smooting);
    sensitivity = fields.GetFloat("sensitivity", sensitivity);
    reverse = fields.GetBool("reverse", reverse);
    m_indexPaddingHead = fields.GetFloat("m_indexPaddingHead", m_indexPaddingHead);
    m_indexPaddingTail = fields.GetFloat("m_indexPaddingTail", m_indexPaddingTail);
}

// Writes the templates numbered from 0 without a gap, as ApplyFields stops at the first missing
// key. A key changed here must be changed there too, or the value falls back to its default.
void CustomScroll::WriteFields(Orvel::ComponentFieldsWriter& fields) const {
    for (size_t i = 0; i < itemRescources.size(); ++i)
        fields.SetReference("itemRescources." + std::to_string(i), itemRescources[i].Get());
    fields.SetInt("childType", static_cast<int32_t>(childType));
    fields.SetInt("axis", axis);
    fields.SetFloat("layoutMin", layoutMin);
    fields.SetBool("isShowAll", isShowAll);
    fields.SetBool("endLessMode", endLessMode);
    fields.SetBool("pageMode", pageMode);
    fields.SetVector2("pageSize", pageSize);
    fields.SetFloat("threshold", threshold);
    fields.SetFloat("smooting", smooting);
    fields.SetFloat("sensitivity", sensitivity);
    fields.SetBool("reverse", reverse);
    fields.SetFloat("m_indexPaddingHead", m_indexPaddingHead);
    fields.SetFloat("m_indexPaddingTail", m_indexPaddingTail);
}
