#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Event.h"
#include "engine/Geometry.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "native/LuaRef.h"
#include "ui/layout/CustomLayoutSize.h"

namespace Orvel {
class GameObject;
class RectTransform;
class ScrollRect;
class Transform;
}  // namespace Orvel

class CustomGridLayoutGroup;
class CustomHorizontalOrVerticalLayout;
class CustomLayoutGroup;
class CustomScrollRect;
class CustomXFlowLayout;
class ListDelayShowAnimation;
class vBindBehaviour;

// The recycling list. It sits next to a scroll rectangle and turns its
// content into a virtual list: each data item is shown by an instance of one
// of the templates, only the items in the view exist as active instances,
// and an item leaving the view hands its instance back to its template's
// first-in-first-out pool. Positions come from the list layout on the
// content, which knows the recorded size of every virtual item.
//
// The scripts give the data (a count of items of one template, or a table of
// template indices) and three functions: refresh(object, index) fills an
// instance, create(object, binding) runs once per instance when it is first
// handed out, disappear(object) whenever an instance goes back to a pool.
//
// Fields: "itemRescources.0", "itemRescources.1", ... (templates),
// "childType", "axis", "layoutMin", "isShowAll", "endLessMode", "pageMode",
// "pageSize", "threshold", "smooting", "sensitivity", "reverse",
// "m_indexPaddingHead", "m_indexPaddingTail".
class CustomScroll : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "CustomScroll";

    // The kind of layout the content carries.
    enum class ChildType : int32_t { None = 0, Single = 1, Multi = 2, Flow = 3 };

    // One shown item; the list owns it, scripts may hold and change it.
    class ItemInfo {
    public:
        // staticCount: the sibling offset in front of the data items.
        explicit ItemInfo(int32_t staticCount = 0) : staticCount(staticCount) {}

        // Activates the instance, calls showAction with it, resets its scale,
        // gives it and its descendants its parent's layer and moves it to its
        // sibling place: the first data place when sublingtoTop, the last
        // sibling for -1, else sublingIndex + staticCount.
        void ShowItem(bool sublingtoTop, int32_t sublingIndex,
                      const std::function<void(Orvel::GameObject*)>& showAction);

        int32_t index = -1;  // -1 while waiting in the reuse list
        int32_t rescourceIndex = 0;
        Orvel::Ref<Orvel::GameObject> sceneObject;
        Orvel::Vector2 changedSize{};
        int32_t changedAxis = 0;
        int32_t staticCount = 0;
    };
    using Item = std::shared_ptr<ItemInfo>;

    CustomScroll() = default;

    // ---- set-up by the scripts ----
    // Stores refresh, initialises (once) and sets the head index to 0.
    void InitScroll(std::optional<Lua::Function> refresh);
    void CreateSingleExtraFunc(std::optional<Lua::Function> create) {
        createItemExtraFunc = std::move(create);
    }
    void DisappearSingleFunc(std::optional<Lua::Function> disappear) {
        disappearExtraFunc = std::move(disappear);
    }

    // ---- refreshes ----
    // count items, all of template `rescourceIndex`.
    void RefreshScroll(int32_t count, bool jumpTop = false, int32_t rescourceIndex = 0,
                       bool delayShowAnim = true);
    // One item per value (a template index) in the table's iteration order;
    // values that are no template index are left out. keepLayoutSize has no
    // effect.
    void RefreshScroll(const Lua::Table& templates, bool jumpTop = false, bool delayShowAnim = true,
                       bool keepLayoutSize = false);
    void RefreshItemByIndex(int32_t index);

    // ---- read-only queries ----
    Orvel::GameObject* GetSceneObjectByIndex(int32_t index) const;
    // The shown instances' ids / instances in shown order.
    std::vector<int32_t> GetSceneObjectsID() const;
    std::vector<Orvel::GameObject*> GetSceneObjectList() const;
    Item GetShowingItem(int32_t index) const;
    float getHiddenLength();
    float getHiddenLengthByIndex(int32_t index) const;
    // The size of item index along the main axis (item is not used).
    float getChildSize(int32_t index, const Item& item = nullptr) const;
    float GetCalcuTotalChildSize() const;
    vBindBehaviour* getItemVBind(int32_t rescourceIndex);
    int32_t GetItemRescourcesIndexByName(std::string_view name) const;
    int32_t intChildType() const { return static_cast<int32_t>(childType); }

    // ---- pools ----
    // count inactive instances of every template, made ahead into the pools.
    void InitItemCaches(int32_t count);
    // Returns every shown item and destroys every pooled instance.
    void DestroyAllObject();
    // An instance back from a pool shows the end of its animator's current
    // state instead of replaying it.
    void SkipUIAnimator(Orvel::GameObject* object);
    bool WhetherToSkipUIAnimator(const Orvel::GameObject* object) const;
    // Queues an item for the next size pass.
    void AddSizeChangedChild(const Item& item);

    // ---- reveal ----
    void SetListAnimEnd();
    void SetUpListAnimDelayTime(float delay, float lineDelay);

    // ---- editing and navigation ----
    void AddItems(int32_t start, const Lua::Table& templates);
    void AddItemsAtIndex(int32_t start, const std::vector<int32_t>& templates);
    void AddItemAtIndex(int32_t index, int32_t rescourceIndex);
    void RemoveItemsByIndex(int32_t start, int32_t end);
    void RemoveItemAtIndex(int32_t index, bool addTail);
    void AddShowItemAtHead();
    void AddShowItemAtTail();
    // Requests a jump, carried out by a later per-frame step.
    void JumpToItem(int32_t index, float percent, float itemAchor = 0,
                    std::optional<Lua::Function> handler = std::nullopt);
    void _JumpToItem(int32_t index, float percent, float itemAchor);
    float GetTargetNormalizePos(int32_t index, float percent, float itemAchor = 0);
    void JumpToTop();
    float mainNormalizedPosition() const;
    void SetMainNormalizedPosition(float value);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float value);
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);
    // Not for the scripts: they go through SetCanScroll.
    bool canScroll() const;
    void SetcanScroll(bool value);
    void SetCanScroll(bool canScroll);
    void DisableScrollWhenFitSize();
    // The layout component for the kind on the scroll rectangle's content.
    CustomLayoutGroup* SetCustomGridLayout(Orvel::ScrollRect* scrollRect, int32_t kind);
    CustomLayoutGroup* SetCustomGridLayout(CustomScrollRect* scrollRect, int32_t kind);
    void SetAxisGridInfo(Orvel::ScrollRect* scrollRect);
    void SetAxisGridInfo(CustomScrollRect* scrollRect);
    void SetTweenerChange(bool enter, float changeTime);

    // ---- engine events ----
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnRectTransformDimensionsChange() override;
    void OnDestroy() override;

    // ---- listeners ----
    // The scroll rectangle's value change (normalised position).
    void OnScroll(Orvel::Vector2 position);
    // The layout's report of a child placed at another size than its record.
    void OnItemSizeChanged(Orvel::RectTransform* rect, int axis, float size);
    // The reveal's end.
    void OnListAnimEnd();

    void ApplyFields(const Orvel::ComponentFields& fields);
    void WriteFields(Orvel::ComponentFieldsWriter& fields) const;

    // ---- settings ----
    std::vector<Orvel::Ref<Orvel::GameObject>> itemRescources;
    CustomLayoutSizeList itemRescourceSizes;
    ChildType childType = ChildType::None;
    int32_t axis = 1;
    float layoutMin = 30;
    bool isShowAll = false;
    bool endLessMode = false;
    bool pageMode = false;
    Orvel::Vector2 pageSize{1, 1};
    float threshold = 10;
    float smooting = 4;
    float sensitivity = 4;
    bool reverse = false;
    float m_indexPaddingHead = 0;
    float m_indexPaddingTail = 0;
    bool headIndexChangeFrame = false;

    // ---- state ----
    Orvel::Ref<Orvel::ScrollRect> scrollRect;
    Orvel::Ref<CustomScrollRect> scrollRect_custom;
    bool isCustomRect = false;
    Orvel::Ref<Orvel::RectTransform> content;
    Orvel::Ref<Orvel::RectTransform> viewRect;

    std::optional<Lua::Function> _luafunction;
    std::optional<Lua::Function> createItemExtraFunc;
    std::optional<Lua::Function> disappearExtraFunc;

    Orvel::Ref<CustomGridLayoutGroup> gridlayout;
    Orvel::Ref<CustomHorizontalOrVerticalLayout> horvlayout;
    Orvel::Ref<CustomXFlowLayout> xflowLayout;
    Orvel::Ref<CustomLayoutGroup> layoutGroup;

    int32_t staticCount = 0;
    std::vector<int32_t> staticChildList;
    std::unordered_map<int32_t, std::shared_ptr<CustomLayoutSize>> staticLayoutSizesDic;
    bool staticSizeChange = true;
    CustomLayoutSizeList staticChildLayouList;
    Orvel::Ref<Orvel::Transform> _contentIgnoreElement;

    std::vector<int32_t> dataList;
    CustomLayoutSizeList layoutSizes;
    int32_t totalCount = -1;

    int32_t headIndex = -1;
    int32_t tailIndex = 0;

    std::vector<Item> showingItem;
    std::vector<Item> cacheShowing;
    std::vector<Item> refreshItems;
    std::vector<Item> refreshListItems;
    std::vector<Item> sizeChangedChildsBack;

    std::unordered_map<int32_t, std::deque<Orvel::Ref<Orvel::GameObject>>> _itemCaches;
    std::unordered_map<int32_t, bool> dicInitailedItem;
    std::unordered_map<int32_t, bool> dicEverReturned;
    std::unordered_map<int32_t, Orvel::Ref<vBindBehaviour>> vBinds;

    Orvel::Bounds m_ViewBounds{};
    Orvel::Bounds m_ContentBounds{};
    bool hasContentBounds = false;
    Orvel::Vector3 m_Corners[4]{};

    bool inited = false;
    bool scrollSizeChange = false;
    bool isRefreshingData = false;
    bool isDelayShowChild = false;
    Orvel::Ref<ListDelayShowAnimation> listDelayShow;
    bool isShowingListAnim = false;

    bool m_ContentSpaceInit = false;
    float m_ContentSpacing = 0;

    int32_t jumpToIndex = -1;
    float jumpToPercent = 0;
    float jumpToAchor = 0;
    std::optional<Lua::Function> jumpToHandle;

    Orvel::Event<> m_OnListAnimEnd{"CustomScroll.onListAnimEnd"};
    Orvel::Event<int32_t> m_OnHeadIndexChange{"CustomScroll.onHeadIndexChange"};
    Orvel::Event<int32_t> m_OnTailIndexChange{"CustomScroll.onTailIndexChange"};
    Orvel::Event<int32_t> OnPageChanged{"CustomScroll.OnPageChanged"};

private:
    // ---- initialisation and measuring ----
    void Init();
    // The scroll rectangle (the engine's first), its content and view.
    bool LocateScrollRect();
    void FindScrollRect();
    void CollectStaticChildren();
    void DetectLayout();
    void FindReveal();
    void MeasureTemplates();
    std::shared_ptr<CustomLayoutSize> Measure(Orvel::GameObject* object) const;
    int32_t PooledCount() const;
    void TakeViewBounds();

    // ---- geometry ----
    bool IsReversed() const;
    float GetContentSpacing();
    float ViewSize() const;
    void UpdateContentBounds();
    int32_t GetIndexByLength(float hiddenLength, bool head) const;
    int32_t ItemOffset() const;

    // ---- data ----
    std::shared_ptr<CustomLayoutSize> CopyRecord(int32_t rescourceIndex) const;
    bool IsTemplateIndex(int64_t rescourceIndex) const;
    void RefreshDataList(bool delayAnim);
    void ShowFromHead(float hiddenLength, bool delayAnim);
    const CustomLayoutSizeList& StaticRecords();
    // Hands the counts and records to the layout of the kind.
    void SetLayoutData(bool headChange, bool rebuild);
    // Hands the data to every layout present: the grid's total, the records
    // of the row or column and of the flow layout.
    void HandDataToLayouts();
    void SetLayoutsHeadIndex(int32_t head);
    void SizePass();

    // ---- items and instances ----
    Item TakeItem(int32_t rescourceIndex);
    Orvel::GameObject* GetObject(int32_t rescourceIndex);
    void ReturnObject(Orvel::GameObject* object, int32_t rescourceIndex);
    void ReturnCacheShowing();
    void DropToCache(Item item);
    // Shown last (or at the top) when show; refresh called when asked.
    void RefreshItem(const Item& item, bool show, bool toTop, bool refresh);
    // Always shown at that sibling index.
    void RefreshItem(const Item& item, int32_t siblingIndex, bool refresh);
    void CallRefresh(const Item& item);
    void CallRefreshAll(std::vector<Item>& items);

    // ---- steps of the editing operations ----
    void ReshowFrom(int32_t point, float hiddenLength);
    void InsertTemplates(int32_t start, const std::vector<int32_t>& templates);
    void InsertBeforeHead(int32_t newHead);
    void RenumberFrom(size_t position, int32_t first);
    void RemoveData(int32_t index);
    // The normalised main-axis fraction a jump to the item would set; none
    // when the content does not exceed the view.
    std::optional<float> JumpFraction(int32_t index, float percent, float itemAchor);
    void SetMainFraction(float fraction);
    CustomLayoutGroup* SetLayoutForKind(Orvel::ScrollRect* scrollRect, int32_t kind);
    void FitAxis(Orvel::ScrollRect* scrollRect);
    Orvel::ScrollRect* ActiveScrollRect() const;

    std::function<void(Orvel::GameObject*)> skipAction_;
    // The static records followed by the items' records, rebuilt in place.
    CustomLayoutSizeList layoutRecords_;
};
