// The editing and navigation members of the recycling list: insertions and
// removals on a list that is already shown, one more item at either end,
// jumps, the normalised positions, the scroll switch and the set-up of the
// content's layout components.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/GameObject.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "native/LuaError.h"
#include "ui/layout/CustomGridLayoutGroup.h"
#include "ui/layout/CustomHorizontalLayoutGroup.h"
#include "ui/layout/CustomHorizontalOrVerticalLayout.h"
#include "ui/layout/CustomVerticalLayoutGroup.h"
#include "ui/layout/CustomXFlowLayout.h"
#include "ui/scroll/CustomScroll.h"
#include "ui/scroll/CustomScrollRect.h"

namespace {

using Orvel::GameObject;

template <class T>
void DestroyComponents(GameObject* object) {
    for (T* component : object->GetComponents<T>()) Orvel::Object::DestroyImmediate(component);
}

template <class T>
T* GetOrAdd(GameObject* object) {
    if (T* existing = object->GetComponent<T>()) return existing;
    return object->AddComponent<T>();
}

void RequireFinite(float value, const char* what) {
    if (!std::isfinite(value))
        throw std::invalid_argument(std::string("CustomScroll: ") + what + " must be finite");
}

// The data count as a position: an index the list can hold.
int32_t Count(const std::vector<int32_t>& data) {
    return static_cast<int32_t>(data.size());
}

void RequireInsertPosition(int32_t position, const std::vector<int32_t>& data) {
    if (position >= 0 && position <= Count(data)) return;
    throw std::out_of_range("CustomScroll: insert position " + std::to_string(position) +
                            " outside 0.." + std::to_string(data.size()));
}

std::out_of_range NoTemplate(int32_t rescourceIndex) {
    return std::out_of_range("CustomScroll: no template " + std::to_string(rescourceIndex));
}

// Removes [first, last] of a list, or what of that range it holds.
template <class List>
void EraseRange(List& list, int32_t first, int32_t last) {
    const auto size = static_cast<int64_t>(list.size());
    if (first >= size) return;
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(last) + 1, size);
    list.erase(list.begin() + first, list.begin() + end);
}

template <class List, class Value>
void InsertAt(List& list, int32_t position, Value value) {
    const auto at = std::min<size_t>(static_cast<size_t>(position), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(value));
}

// The tail is the last shown item. An empty range sits at the head, which
// lies within 0..count: a refresh or a position change without its scroll
// step may leave the range fields elsewhere, and every edit starts and ends
// from the shown items themselves.
void SyncTail(CustomScroll& list) {
    list.tailIndex = list.headIndex + static_cast<int32_t>(list.showingItem.size()) - 1;
}

void SyncRange(CustomScroll& list) {
    if (list.showingItem.empty())
        list.headIndex = std::clamp(list.headIndex, 0, std::max(list.totalCount, 0));
    SyncTail(list);
}

// The sibling place (less the item's offset) that puts item right in front
// of next. Pooled instances stay children of the content, inactive, so a
// place counted from the head among the shown items alone would land
// among them.
int32_t SiblingBefore(const CustomScroll::ItemInfo& next, const CustomScroll::ItemInfo& item) {
    const GameObject* nextObject = next.sceneObject.Get();
    const GameObject* object = item.sceneObject.Get();
    if (!nextObject || !object) return -1;
    const int32_t target = nextObject->transform()->GetSiblingIndex();
    const int32_t own = object->transform()->GetSiblingIndex();
    return (own < target ? target - 1 : target) - item.staticCount;
}

}  // namespace

// ---- re-showing from a point ----

void CustomScroll::ReshowFrom(int32_t point, float hiddenLength) {
    int32_t last = 0;  // the last item to show
    if (headIndex < point) {
        cacheShowing.clear();
        refreshListItems.clear();
        // Every shown item from the point on goes to the reuse list.
        const auto keep = static_cast<size_t>(point - headIndex);
        while (showingItem.size() > keep) {
            DropToCache(showingItem[keep]);
            showingItem.erase(showingItem.begin() + static_cast<std::ptrdiff_t>(keep));
        }
        last = GetIndexByLength(hiddenLength, false);
    } else {
        // The list moves so that the item at the point comes to the leading
        // edge: its leading length over the length the content can scroll.
        if (hiddenLength > 0) {
            UpdateContentBounds();
            const int main = axis == 0 ? 0 : 1;
            const float scrollLength = m_ContentBounds.size()[main] - m_ViewBounds.size()[main];
            if (scrollLength > 0) {
                const float fraction =
                    std::clamp(getHiddenLengthByIndex(point) / scrollLength, 0.0f, 1.0f);
                SetMainFraction(IsReversed() ? 1 - fraction : fraction);
            }
        }
        cacheShowing.clear();
        refreshListItems.clear();
        for (Item& item : showingItem) DropToCache(item);
        showingItem.clear();
        headIndex = point;
        // What the view showed before the move, and what it shows after it.
        last = std::max(GetIndexByLength(hiddenLength, false),
                        GetIndexByLength(getHiddenLength(), false));
    }
    // From the first item not shown: a range shorter than the view (after a
    // removal) leaves no gap before the point.
    const int32_t first = headIndex + static_cast<int32_t>(showingItem.size());
    // The data are read again each time: a create call may change them.
    for (int32_t i = first; i <= last && i < Count(dataList); ++i) {
        Item item = TakeItem(dataList[static_cast<size_t>(i)]);
        item->index = i;
        RefreshItem(item, true, false, false);
        refreshListItems.push_back(item);
        showingItem.push_back(item);
    }
    SyncTail(*this);
    ReturnCacheShowing();
    CallRefreshAll(refreshListItems);
    refreshListItems.clear();
}

// ---- insertions ----

void CustomScroll::AddItems(int32_t start, const Lua::Table& templates) {
    std::vector<int32_t> kept;
    templates.ForEach([&](const Lua::Value&, const Lua::Value& value) {
        if (!value.IsInteger()) return;
        const auto t = value.As<int64_t>();
        if (IsTemplateIndex(t)) kept.push_back(static_cast<int32_t>(t));
    });
    InsertTemplates(start, kept);
}

void CustomScroll::AddItemsAtIndex(int32_t start, const std::vector<int32_t>& templates) {
    InsertTemplates(start, templates);
}

// Every argument is checked before anything changes, so bad input leaves
// the list as it was.
void CustomScroll::InsertTemplates(int32_t start, const std::vector<int32_t>& templates) {
    RequireInsertPosition(start, dataList);
    for (int32_t t : templates)
        if (!IsTemplateIndex(t)) throw NoTemplate(t);
    const bool grid = childType == ChildType::Single;
    SyncRange(*this);
    const int32_t point = start;
    int32_t at = point;
    for (int32_t t : templates) {
        InsertAt(dataList, at, t);
        if (!grid) InsertAt(layoutSizes, at, CopyRecord(t));
        ++at;
    }
    totalCount = Count(dataList);
    SetLayoutData(false, false);
    ReshowFrom(point, getHiddenLength());
}

void CustomScroll::AddItemAtIndex(int32_t index, int32_t rescourceIndex) {
    RequireInsertPosition(index, dataList);
    if (!IsTemplateIndex(rescourceIndex)) throw NoTemplate(rescourceIndex);
    const bool grid = childType == ChildType::Single;
    SyncRange(*this);
    InsertAt(dataList, index, rescourceIndex);
    if (!grid) InsertAt(layoutSizes, index, CopyRecord(rescourceIndex));
    const float hiddenLength = getHiddenLength();
    totalCount = Count(dataList);
    SetLayoutData(false, false);

    if (totalCount == 1) {
        Item item = TakeItem(rescourceIndex);
        item->index = index;
        RefreshItem(item, true, true, true);
        showingItem.push_back(item);
        headIndex = tailIndex = 0;
        return;
    }
    if (index < headIndex) {
        InsertBeforeHead(GetIndexByLength(hiddenLength, true));
        return;
    }
    if (index > tailIndex) {
        // Shown only when it was appended right after a shown last item.
        if (tailIndex != totalCount - 2) return;
        tailIndex += 1;
        Item item = TakeItem(rescourceIndex);
        item->index = index;
        RefreshItem(item, true, false, true);
        showingItem.push_back(item);
        return;
    }
    const int32_t position = index - headIndex;
    Item item = TakeItem(rescourceIndex);
    item->index = index;
    RefreshItem(item, SiblingBefore(*showingItem[static_cast<size_t>(position)], *item), true);
    InsertAt(showingItem, position, item);
    tailIndex += 1;
    RenumberFrom(static_cast<size_t>(position) + 1, index + 1);
}

// An item went in before the head: the shown items now stand one index
// further on. When the new head lies at or before the old one the items in
// between come in front; otherwise the same items stay and only their
// numbers move.
void CustomScroll::InsertBeforeHead(int32_t newHead) {
    if (newHead > headIndex) {
        headIndex += 1;
        SyncTail(*this);
        RenumberFrom(0, headIndex);
        return;
    }
    newHead = std::max(newHead, 0);
    refreshListItems.clear();
    for (int32_t k = std::min(headIndex, totalCount - 1); k >= newHead && k < Count(dataList);
         --k) {
        Item item = TakeItem(dataList[static_cast<size_t>(k)]);
        item->index = k;
        RefreshItem(item, true, true, false);
        refreshListItems.push_back(item);
        showingItem.insert(showingItem.begin(), item);
    }
    const size_t added = refreshListItems.size();
    CallRefreshAll(refreshListItems);
    refreshListItems.clear();
    headIndex = newHead;
    SyncTail(*this);
    RenumberFrom(added, headIndex + static_cast<int32_t>(added));
}

// The shown items from position on get the indices first, first + 1, ...,
// each refreshed at once.
void CustomScroll::RenumberFrom(size_t position, int32_t first) {
    for (size_t i = position; i < showingItem.size(); ++i) {
        showingItem[i]->index = first + static_cast<int32_t>(i - position);
        CallRefresh(showingItem[i]);
    }
}

// ---- removals ----

void CustomScroll::RemoveItemsByIndex(int32_t start, int32_t end) {
    if (start < 0 || end < start)
        throw std::out_of_range("CustomScroll: no range " + std::to_string(start) + ".." +
                                std::to_string(end));
    if (start >= totalCount) return;
    SyncRange(*this);
    const int32_t last = end < totalCount ? end : totalCount - 1;
    EraseRange(dataList, start, last);
    if (childType != ChildType::Single) EraseRange(layoutSizes, start, last);
    totalCount = Count(dataList);
    SetLayoutData(false, false);
    ReshowFrom(start, getHiddenLength());
}

void CustomScroll::RemoveData(int32_t index) {
    EraseRange(dataList, index, index);
    if (childType != ChildType::Single) EraseRange(layoutSizes, index, index);
    totalCount = Count(dataList);
}

void CustomScroll::RemoveItemAtIndex(int32_t index, bool addTail) {
    if (index < 0) throw std::out_of_range("CustomScroll: no item " + std::to_string(index));
    if (index >= totalCount) return;
    SyncRange(*this);
    if (index > tailIndex) {
        RemoveData(index);
        SetLayoutData(false, false);
        return;
    }
    const auto shown = std::find_if(showingItem.begin(), showingItem.end(),
                                    [index](const Item& item) { return item->index == index; });
    if (shown != showingItem.end()) {
        const auto position = static_cast<size_t>(shown - showingItem.begin());
        if (addTail) AddShowItemAtTail();
        Item removed = showingItem[position];
        ReturnObject(removed->sceneObject.Get(), removed->rescourceIndex);
        showingItem.erase(showingItem.begin() + static_cast<std::ptrdiff_t>(position));
        RemoveData(index);
        SyncTail(*this);
        RenumberFrom(position, index);
        SetLayoutData(false, false);
        return;
    }
    // Before the head: every shown item moves one index down.
    if (addTail) AddShowItemAtTail();
    RemoveData(index);
    headIndex = std::max(0, headIndex - 1);
    SyncTail(*this);
    SetLayoutData(true, false);
    for (size_t i = 0; i < showingItem.size(); ++i) {
        showingItem[i]->index = headIndex + static_cast<int32_t>(i);
        RefreshItem(showingItem[i], true, false, true);
    }
}

// ---- one more item at either end ----

void CustomScroll::AddShowItemAtHead() {
    SyncRange(*this);
    if (headIndex <= 0 || headIndex > Count(dataList)) return;
    headIndex -= 1;
    Item item = TakeItem(dataList[static_cast<size_t>(headIndex)]);
    item->index = headIndex;
    RefreshItem(item, true, true, false);
    showingItem.insert(showingItem.begin(), item);
}

void CustomScroll::AddShowItemAtTail() {
    SyncRange(*this);
    if (tailIndex >= totalCount - 1 || tailIndex + 1 < 0) return;
    tailIndex += 1;
    Item item = TakeItem(dataList[static_cast<size_t>(tailIndex)]);
    item->index = tailIndex;
    RefreshItem(item, true, false, false);
    showingItem.push_back(item);
}

// ---- jumps ----

void CustomScroll::JumpToItem(int32_t index, float percent, float itemAchor,
                              std::optional<Lua::Function> handler) {
    RequireFinite(percent, "the view fraction");
    RequireFinite(itemAchor, "the item anchor");
    jumpToIndex = index;
    jumpToPercent = percent;
    jumpToAchor = itemAchor;
    jumpToHandle = std::move(handler);
}

std::optional<float> CustomScroll::JumpFraction(int32_t index, float percent, float itemAchor) {
    RequireFinite(percent, "the view fraction");
    RequireFinite(itemAchor, "the item anchor");
    if (Orvel::RectTransform* rect = content.Get())
        Orvel::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
    UpdateContentBounds();
    const float scrollLength = GetCalcuTotalChildSize() - ViewSize();
    if (!(scrollLength > 0)) return std::nullopt;
    const float length = std::max(0.0f, getHiddenLengthByIndex(index)) - ViewSize() * percent +
                         getChildSize(index) * itemAchor;
    const float fraction = length < 0 ? 0 : std::min(length / scrollLength, 1.0f);
    return IsReversed() ? 1 - fraction : fraction;
}

void CustomScroll::_JumpToItem(int32_t index, float percent, float itemAchor) {
    const std::optional<float> fraction = JumpFraction(index, percent, itemAchor);
    if (!fraction) return;
    SetMainFraction(*fraction);
    if (!jumpToHandle) return;
    // Dropped before the call, so the handler can ask for another jump.
    const Lua::Function handler = std::move(*jumpToHandle);
    jumpToHandle.reset();
    try {
        handler.Call();
    } catch (const Lua::DisposedError&) {
        // Its environment has ended: there is nobody left to tell.
    }
}

float CustomScroll::GetTargetNormalizePos(int32_t index, float percent, float itemAchor) {
    const std::optional<float> fraction = JumpFraction(index, percent, itemAchor);
    if (!fraction) return 0;
    if (axis == 1) return 1 - *fraction;
    if (axis == 0) return *fraction;
    return 0;
}

// A fraction of the way from the list's leading edge to its end.
void CustomScroll::SetMainFraction(float fraction) {
    if (axis == 0) SetHorizontalNormalizedPosition(fraction);
    if (axis == 1) SetVerticalNormalizedPosition(1 - fraction);
}

// The shown range follows the move in the next scroll step; only a list
// that shows nothing starts again from the first item.
void CustomScroll::JumpToTop() {
    SetMainFraction(0);
    if (!showingItem.empty()) return;
    headIndex = 0;
    SyncTail(*this);
}

// ---- normalised positions ----

float CustomScroll::mainNormalizedPosition() const {
    return axis == 0 ? horizontalNormalizedPosition() : verticalNormalizedPosition();
}

void CustomScroll::SetMainNormalizedPosition(float value) {
    if (axis == 0) {
        SetHorizontalNormalizedPosition(value);
        return;
    }
    SetVerticalNormalizedPosition(value);
}

float CustomScroll::horizontalNormalizedPosition() const {
    const Orvel::ScrollRect* rect = ActiveScrollRect();
    return rect ? rect->horizontalNormalizedPosition() : 0;
}

void CustomScroll::SetHorizontalNormalizedPosition(float value) {
    if (Orvel::ScrollRect* rect = ActiveScrollRect()) rect->SetNormalizedPosition(value, 0);
}

float CustomScroll::verticalNormalizedPosition() const {
    const Orvel::ScrollRect* rect = ActiveScrollRect();
    return rect ? rect->verticalNormalizedPosition() : 0;
}

void CustomScroll::SetVerticalNormalizedPosition(float value) {
    if (Orvel::ScrollRect* rect = ActiveScrollRect()) rect->SetNormalizedPosition(value, 1);
}

// ---- the scroll switch ----

bool CustomScroll::canScroll() const {
    const Orvel::ScrollRect* rect = ActiveScrollRect();
    if (!rect) return false;
    return axis == 0 ? rect->horizontal() : rect->vertical();
}

// The list only ever switches scrolling on its main axis on: whatever is
// asked, the flag ends up set.
void CustomScroll::SetcanScroll(bool /*value*/) {
    Orvel::ScrollRect* rect = ActiveScrollRect();
    if (!rect) return;
    if (axis == 0)
        rect->SetHorizontal(true);
    else
        rect->SetVertical(true);
}

void CustomScroll::SetCanScroll(bool canScroll) {
    SetcanScroll(canScroll);
}

void CustomScroll::DisableScrollWhenFitSize() {
    if (Orvel::RectTransform* rect = content.Get())
        Orvel::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
    SetcanScroll(true);
}

// ---- layout components of the content ----

CustomLayoutGroup* CustomScroll::SetCustomGridLayout(Orvel::ScrollRect* scrollRect, int32_t kind) {
    return SetLayoutForKind(scrollRect, kind);
}

CustomLayoutGroup* CustomScroll::SetCustomGridLayout(CustomScrollRect* scrollRect, int32_t kind) {
    return SetLayoutForKind(scrollRect, kind);
}

CustomLayoutGroup* CustomScroll::SetLayoutForKind(Orvel::ScrollRect* rect, int32_t kind) {
    if (Orvel::IsNull(rect)) throw std::invalid_argument("CustomScroll: no scroll rectangle");
    Orvel::RectTransform* target = rect->content();
    if (kind < 0 || kind > 3 || Orvel::IsNull(target)) return nullptr;
    GameObject* object = target->gameObject();
    switch (static_cast<ChildType>(kind)) {
        case ChildType::None:
            DestroyComponents<CustomGridLayoutGroup>(object);
            DestroyComponents<CustomHorizontalOrVerticalLayout>(object);
            DestroyComponents<Orvel::ContentSizeFitter>(object);
            DestroyComponents<CustomXFlowLayout>(object);
            return nullptr;
        case ChildType::Single:
            DestroyComponents<Orvel::GridLayoutGroup>(object);
            DestroyComponents<Orvel::HorizontalOrVerticalLayoutGroup>(object);
            DestroyComponents<CustomHorizontalOrVerticalLayout>(object);
            DestroyComponents<CustomXFlowLayout>(object);
            return GetOrAdd<CustomGridLayoutGroup>(object);
        case ChildType::Multi:
            DestroyComponents<Orvel::GridLayoutGroup>(object);
            DestroyComponents<Orvel::HorizontalOrVerticalLayoutGroup>(object);
            DestroyComponents<CustomGridLayoutGroup>(object);
            DestroyComponents<CustomXFlowLayout>(object);
            if (auto* existing = object->GetComponent<CustomHorizontalOrVerticalLayout>())
                return existing;
            if (axis == 1) return object->AddComponent<CustomVerticalLayoutGroup>();
            return object->AddComponent<CustomHorizontalLayoutGroup>();
        case ChildType::Flow:
            // A row or column layout of the family stays beside the flow.
            DestroyComponents<Orvel::GridLayoutGroup>(object);
            DestroyComponents<Orvel::HorizontalOrVerticalLayoutGroup>(object);
            DestroyComponents<CustomGridLayoutGroup>(object);
            return GetOrAdd<CustomXFlowLayout>(object);
    }
    return nullptr;
}

void CustomScroll::SetAxisGridInfo(Orvel::ScrollRect* scrollRect) {
    FitAxis(scrollRect);
}

void CustomScroll::SetAxisGridInfo(CustomScrollRect* scrollRect) {
    FitAxis(scrollRect);
}

void CustomScroll::FitAxis(Orvel::ScrollRect* rect) {
    if (Orvel::IsNull(rect)) throw std::invalid_argument("CustomScroll: no scroll rectangle");
    Orvel::RectTransform* target = rect->content();
    if (Orvel::IsNull(target)) return;
    GameObject* object = target->gameObject();
    auto* fitter = object->GetComponent<Orvel::ContentSizeFitter>();
    if (!fitter) return;
    using Fit = Orvel::ContentSizeFitter::FitMode;
    const bool vertical = axis == 1;
    fitter->SetHorizontalFit(vertical ? Fit::Unconstrained : Fit::PreferredSize);
    fitter->SetVerticalFit(vertical ? Fit::PreferredSize : Fit::Unconstrained);
    if (childType != ChildType::Multi) return;
    if (vertical && !object->GetComponent<CustomVerticalLayoutGroup>()) {
        DestroyComponents<CustomHorizontalLayoutGroup>(object);
        object->AddComponent<CustomVerticalLayoutGroup>();
    }
    if (!vertical && !object->GetComponent<CustomHorizontalLayoutGroup>()) {
        DestroyComponents<CustomVerticalLayoutGroup>(object);
        object->AddComponent<CustomHorizontalLayoutGroup>();
    }
}

void CustomScroll::SetTweenerChange(bool /*enter*/, float /*changeTime*/) {}
