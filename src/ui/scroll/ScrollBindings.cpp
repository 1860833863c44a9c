/*
 * Exposes the scroll widgets to Lua: the engine's scrollbar and scroll rectangle, the
 * pull-to-refresh header, the list's own scroll rectangle, the recycling list and its item and
 * size records. RegisterScrollBindings is the entry point and calls one Bind function per class,
 * with the larger classes split by topic over helpers that extend the same Lua::Class object.
 * Small lambdas sit where the C++ signature does not fit a script: they fill in absent arguments,
 * turn enums into integers and wrap engine objects in Lua::EngineObject. AsRect, Checked and the
 * axis setter throw std::invalid_argument before anything is assigned, so a rejected value leaves
 * the component as it was.
 */
#include "ui/scroll/ScrollBindings.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/EngineObjectBinding.h"
#include "core/EngineValueBinding.h"
#include "core/EventBinding.h"
#include "core/PointerEventDataBinding.h"
#include "core/vBindBehaviour.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Transform.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"
#include "ui/layout/CustomLayoutGroup.h"
#include "ui/layout/CustomLayoutSize.h"
#include "ui/scroll/CustomScroll.h"
#include "ui/scroll/CustomScrollRect.h"
#include "ui/scroll/ScrollHeader.h"

namespace {

using Orvel::Scrollbar;
using Orvel::ScrollRect;
using Orvel::Vector2;
using Data = Orvel::PointerEventData;
using MovementType = ScrollRect::MovementType;
using Visibility = ScrollRect::ScrollbarVisibility;

// Rect transforms cross as the most derived engine class bound for them;
// a script hands one back as any transform, which must be a UI one.
Orvel::RectTransform* AsRect(std::optional<Orvel::Transform*> transform) {
    Orvel::Transform* t = transform.value_or(nullptr);
    // Null is let through before the cast, because a script clears a reference that way; after the
    // cast it would look the same as a transform of the wrong type.
    if (!t) return nullptr;
    auto* rect = dynamic_cast<Orvel::RectTransform*>(t);
    if (!rect) throw std::invalid_argument("the transform is no RectTransform");
    return rect;
}

// Turns a script's integer into an enum value. It fits only enums numbered from 0 without gaps,
// and `last` must be the highest one: with a last value of 2, the numbers 0 to 2 pass while -1 and
// 3 throw. A value added to the end of an enum needs its callers here changed too.
template <class E>
E Checked(int32_t value, E last, const char* what) {
    if (value < 0 || value > static_cast<int32_t>(last))
        throw std::invalid_argument(std::string(what) + " must be in 0.." +
                                    std::to_string(static_cast<int32_t>(last)) + ", not " +
                                    std::to_string(value));
    return static_cast<E>(value);
}

// Publishes the scroll rectangle's two enums below the given owner name. It runs once for the
// engine class and once for CustomScrollRect, so scripts find the same values under either name.
void BindEnums(Lua::Env& env, const std::string& owner) {
    Lua::Enum(env, owner + ".MovementType")
        .value("Unrestricted", MovementType::Unrestricted)
        .value("Elastic", MovementType::Elastic)
        .value("Clamped", MovementType::Clamped);
    Lua::Enum(env, owner + ".ScrollbarVisibility")
        .value("Permanent", Visibility::Permanent)
        .value("AutoHide", Visibility::AutoHide)
        .value("AutoHideAndExpandViewport", Visibility::AutoHideAndExpandViewport);
}

void BindScrollbar(Lua::Env& env) {
    Lua::RegisterEngineClass<Scrollbar>();
    // No constructor is bound for this or the other component classes here, so these bindings only
    // let scripts work with existing components. The plain records CustomLayoutSize and ItemInfo
    // do get constructors.
    Lua::Class<Scrollbar>(env, "Orvel.Scrollbar")
        .base<Orvel::Component>()
        .property("value", &Scrollbar::value, &Scrollbar::SetValue)
        .property("size", &Scrollbar::size, &Scrollbar::SetSize)
        .property(
            "direction", [](const Scrollbar& bar) { return static_cast<int32_t>(bar.direction()); },
            [](Scrollbar& bar, int32_t v) {
                // TopToBottom is the upper bound for the check; the getter hands out the same
                // integers, so a value that was read can be written back.
                bar.SetDirection(Checked(v, Scrollbar::Direction::TopToBottom, "direction"));
            })
        .property("onValueChanged", [](Scrollbar& bar) { return &bar.onValueChanged(); })
        .method("SetValueWithoutNotify", &Scrollbar::SetValueWithoutNotify);
    Lua::Enum(env, "Orvel.Scrollbar.Direction")
        .value("LeftToRight", Scrollbar::Direction::LeftToRight)
        .value("RightToLeft", Scrollbar::Direction::RightToLeft)
        .value("BottomToTop", Scrollbar::Direction::BottomToTop)
        .value("TopToBottom", Scrollbar::Direction::TopToBottom);
}

void BindScrollRectMethods(Lua::Class<ScrollRect>& cls) {
    using S = ScrollRect;
    // The calls go through a ScrollRect reference, so virtual dispatch applies: on a
    // CustomScrollRect, OnBeginDrag, OnEndDrag and CalculateOffset run that class's overrides, and
    // CustomScrollRect needs no bindings of its own for them.
    cls.method(
           "Rebuild",
           [](S& s, int32_t executing) { s.Rebuild(static_cast<Orvel::CanvasUpdate>(executing)); })
        .method("LayoutComplete", &S::LayoutComplete)
        .method("GraphicUpdateComplete", &S::GraphicUpdateComplete)
        .method("IsActive", &S::IsActive)
        .method("StopMovement", [](S& s) { s.StopMovement(); })
        .method("OnScroll", [](S& s, Data& data) { s.OnScroll(data); })
        .method("OnInitializePotentialDrag",
                [](S& s, Data& data) { s.OnInitializePotentialDrag(data); })
        .method("OnBeginDrag", [](S& s, Data& data) { s.OnBeginDrag(data); })
        .method("OnEndDrag", [](S& s, Data& data) { s.OnEndDrag(data); })
        .method("OnDrag", [](S& s, Data& data) { s.OnDrag(data); })
        .method("SetContentAnchoredPosition",
                [](S& s, Vector2 p) { s.SetContentAnchoredPosition(p); })
        .method("CalculateLayoutInputHorizontal", [](S& s) { s.CalculateLayoutInputHorizontal(); })
        .method("CalculateLayoutInputVertical", [](S& s) { s.CalculateLayoutInputVertical(); })
        .method("SetLayoutHorizontal", [](S& s) { s.SetLayoutHorizontal(); })
        .method("SetLayoutVertical", [](S& s) { s.SetLayoutVertical(); })
        .method("CalculateOffset",
                [](const S& s, Vector2 delta) { return s.CalculateOffset(delta); });
}

void BindScrollRectSettings(Lua::Class<ScrollRect>& cls) {
    using S = ScrollRect;
    using Rect = std::optional<Orvel::Transform*>;
    using Bar = std::optional<Scrollbar*>;
    // The reference properties accept an absent value and pass null to the setter. For content and
    // viewport, AsRect also rejects a transform that is not a RectTransform, while the scrollbars
    // are already typed by their parameter.
    cls.property(
           "content", [](const S& s) { return Lua::EngineObject{s.content()}; },
           [](S& s, Rect rect) { s.SetContent(AsRect(rect)); })
        .property("horizontal", &S::horizontal, &S::SetHorizontal)
        .property("vertical", &S::vertical, &S::SetVertical)
        .property(
            "movementType", [](const S& s) { return static_cast<int32_t>(s.movementType()); },
            [](S& s, int32_t v) {
                // Scripts exchange the movement type as a plain integer, checked here because a
                // bare cast would let a number without an enumerator into the component.
                s.SetMovementType(Checked(v, MovementType::Clamped, "movementType"));
            })
        .property("elasticity", &S::elasticity, &S::SetElasticity)
        .property("inertia", &S::inertia, &S::SetInertia)
        .property("decelerationRate", &S::decelerationRate, &S::SetDecelerationRate)
        .property("scrollSensitivity", &S::scrollSensitivity, &S::SetScrollSensitivity)
        .property(
            "viewport", [](const S& s) { return Lua::EngineObject{s.viewport()}; },
            [](S& s, Rect rect) { s.SetViewport(AsRect(rect)); })
        .property(
            "horizontalScrollbar", [](const S& s) { return s.horizontalScrollbar(); },
            [](S& s, Bar bar) { s.SetHorizontalScrollbar(bar.value_or(nullptr)); })
        .property(
            "verticalScrollbar", [](const S& s) { return s.verticalScrollbar(); },
            [](S& s, Bar bar) { s.SetVerticalScrollbar(bar.value_or(nullptr)); })
        .property(
            "horizontalScrollbarVisibility",
            [](const S& s) { return static_cast<int32_t>(s.horizontalScrollbarVisibility()); },
            [](S& s, int32_t v) {
                // The property's name goes along so that the error tells the script which of the
                // two visibility settings was refused.
                s.SetHorizontalScrollbarVisibility(Checked(v, Visibility::AutoHideAndExpandViewport,
                                                           "horizontalScrollbarVisibility"));
            })
        .property(
            "verticalScrollbarVisibility",
            [](const S& s) { return static_cast<int32_t>(s.verticalScrollbarVisibility()); },
            [](S& s, int32_t v) {
                s.SetVerticalScrollbarVisibility(Checked(v, Visibility::AutoHideAndExpandViewport,
                                                         "verticalScrollbarVisibility"));
            })
        .property("horizontalScrollbarSpacing", &S::horizontalScrollbarSpacing,
                  &S::SetHorizontalScrollbarSpacing)
        .property("verticalScrollbarSpacing", &S::verticalScrollbarSpacing,
                  &S::SetVerticalScrollbarSpacing);
}

void BindScrollRectState(Lua::Class<ScrollRect>& cls) {
    using S = ScrollRect;
    // The event is returned by address, so listeners are added to the scroll rectangle's own event
    // and not to a copy. The layout figures from minWidth to layoutPriority have no setter and are
    // read-only for scripts.
    cls.property("onValueChanged", [](S& s) { return &s.onValueChanged(); })
        .property("velocity", &S::velocity, &S::SetVelocity)
        .property(
            "normalizedPosition", [](const S& s) { return s.normalizedPosition(); },
            [](S& s, Vector2 p) { s.SetNormalizedPosition(p); })
        .property("horizontalNormalizedPosition", &S::horizontalNormalizedPosition,
                  &S::SetHorizontalNormalizedPosition)
        .property("verticalNormalizedPosition", &S::verticalNormalizedPosition,
                  &S::SetVerticalNormalizedPosition)
        .property("minWidth", [](const S& s) { return s.minWidth(); })
        .property("preferredWidth", [](const S& s) { return s.preferredWidth(); })
        .property("flexibleWidth", [](const S& s) { return s.flexibleWidth(); })
        .property("minHeight", [](const S& s) { return s.minHeight(); })
        .property("preferredHeight", [](const S& s) { return s.preferredHeight(); })
        .property("flexibleHeight", [](const S& s) { return s.flexibleHeight(); })
        .property("layoutPriority", [](const S& s) { return s.layoutPriority(); });
}

void BindScrollRect(Lua::Env& env) {
    Lua::RegisterEngineClass<ScrollRect>();
    Lua::Class<ScrollRect> cls(env, "Orvel.ScrollRect");
    // The helpers below take this object by reference and add to the one class registration, so a
    // new member belongs in the helper for its topic and not in a second Lua::Class.
    cls.base<Orvel::Component>();
    BindScrollRectMethods(cls);
    BindScrollRectSettings(cls);
    BindScrollRectState(cls);
    // The enum tables hang below the class name, for example
    // Orvel.ScrollRect.MovementType.Elastic.
    BindEnums(env, "Orvel.ScrollRect");
}

void BindScrollHeader(Lua::Env& env) {
    using H = ScrollHeader;
    Lua::RegisterEngineClass<H>();
    // Most members are bound straight to the C++ methods. itemVBind has only a getter, wrapped as
    // an engine object, so a script can use the binder but not replace it.
    Lua::Class<H>(env, "ScrollHeader")
        .base<Orvel::Component>()
        .property("offset", &H::offset, &H::SetOffset)
        .property("itemVBind", [](H& h) { return Lua::EngineObject{h.itemVBind()}; })
        .method("ReadyToRefresh", &H::ReadyToRefresh)
        .method("Show", &H::Show)
        .method("Hide", &H::Hide)
        .method("SetStatu", &H::SetStatu)
        .method("RefreshStatu", &H::RefreshStatu)
        .method("InitRefreshFunc", [](H& h, std::optional<Lua::Function> fn) {
            // An absent function is passed on as an empty Lua::Function, since InitRefreshFunc is
            // given a function object and not an optional.
            h.InitRefreshFunc(fn.value_or(Lua::Function{}));
        });
}

void BindCustomScrollRect(Lua::Env& env) {
    using C = CustomScrollRect;
    using Header = std::optional<ScrollHeader*>;
    Lua::RegisterEngineClass<C>();
    // Naming ScrollRect as the base makes the engine rectangle's members available here, so only
    // the additions are listed. LockHeader and LockFooter take whole numbers, whereas the two
    // locked-size properties are floats that scripts can write directly. The flags are bound as
    // plain data members, so writing them runs no other code; isPauseCurFrame, for instance, just
    // waits for the next late step. The two release events are returned by address, so listeners
    // attach to the component's own events.
    Lua::Class<C>(env, "CustomScrollRect")
        .base<ScrollRect>()
        .property(
            "header", [](const C& c) { return c.header(); },
            [](C& c, Header h) { c.SetHeader(h.value_or(nullptr)); })
        .property(
            "footer", [](const C& c) { return c.footer(); },
            [](C& c, Header h) { c.SetFooter(h.value_or(nullptr)); })
        .method("LockHeader", &C::LockHeader)
        .method("LockFooter", &C::LockFooter)
        .property("_headerLockedSize", &C::_headerLockedSize)
        .property("_footerLockedSize", &C::_footerLockedSize)
        .property("isPullRefresh", &C::isPullRefresh)
        .property("isPauseCurFrame", &C::isPauseCurFrame)
        .property("onPullDownRelease", [](C& c) { return &c.onPullDownRelease; })
        .property("onPullUpRelease", [](C& c) { return &c.onPullUpRelease; })
        .property("m_ContentStartPosition", &C::contentStartPosition, &C::SetContentStartPosition)
        .property("m_forbidDrag", &C::m_forbidDrag);
    // Repeats the enum tables under this class's own name, for scripts that write
    // CustomScrollRect.MovementType.
    BindEnums(env, "CustomScrollRect");
}

void BindLayoutSize(Lua::Env& env) {
    using L = CustomLayoutSize;
    // A plain record: its four values are bound as data members, with no check on what a script
    // writes into them.
    Lua::Class<L>(env, "CustomLayoutSize")
        .ctor<>()
        .property("preferred", &L::preferred)
        .property("min", &L::min)
        .property("flexible", &L::flexible)
        .property("localScale", &L::localScale);
}

// A script function as the show action of an item: called with the instance.
std::function<void(Orvel::GameObject*)> ShowAction(std::optional<Lua::Function> fn) {
    // Without a script function the result is an empty std::function, which tests as false.
    // Wrapping the absent function in a lambda instead would look like a real action and
    // dereference an empty optional when called.
    if (!fn) return {};
    // The Lua function is moved into the lambda, so the action owns its reference and stays
    // callable after the binding call has returned. The instance is wrapped on each call so that
    // the script receives an engine object.
    return [fn = std::move(*fn)](Orvel::GameObject* object) { fn.Call(Lua::EngineObject{object}); };
}

void BindItemInfo(Lua::Env& env) {
    using I = CustomScroll::ItemInfo;
    // Scripts can create an item empty or from one integer. staticCount has no setter, so it can
    // be read but not changed from a script.
    Lua::Class<I>(env, "CustomScroll.ItemInfo")
        .ctor<>()
        .ctor<int32_t>()
        .method("ShowItem",
                [](I& item, bool toTop, int32_t siblingIndex, std::optional<Lua::Function> action) {
                    // The optional action becomes a std::function here, because ShowItem works
                    // with C++ callables and knows nothing of Lua functions.
                    item.ShowItem(toTop, siblingIndex, ShowAction(std::move(action)));
                })
        .property("index", &I::index)
        .property("rescourceIndex", &I::rescourceIndex)
        .property(
            "sceneObject", [](const I& item) { return Lua::EngineObject{item.sceneObject.Get()}; },
            [](I& item, std::optional<Orvel::GameObject*> object) {
                // An absent object resets the reference to null, which is how a script detaches an
                // item from its instance.
                item.sceneObject = Orvel::Ref<Orvel::GameObject>(object.value_or(nullptr));
            })
        .property("changedSize", &I::changedSize)
        .property("changedAxis", &I::changedAxis)
        .property("staticCount", [](const I& item) { return item.staticCount; });
}

using Scroll = CustomScroll;
using ScrollItem = std::shared_ptr<CustomScroll::ItemInfo>;
using OptionalFunction = std::optional<Lua::Function>;

void BindCustomScrollData(Lua::Class<Scroll>& cls) {
    using S = Scroll;
    // The three callbacks stay optional all the way into CustomScroll, so the list itself decides
    // what an absent function means. RefreshScroll is bound twice under one name, and the first
    // argument tells the forms apart: a count or a table of templates.
    cls.method("InitScroll", [](S& s, OptionalFunction fn) { s.InitScroll(std::move(fn)); })
        .method("CreateSingleExtraFunc",
                [](S& s, OptionalFunction fn) { s.CreateSingleExtraFunc(std::move(fn)); })
        .method("DisappearSingleFunc",
                [](S& s, OptionalFunction fn) { s.DisappearSingleFunc(std::move(fn)); })
        .method("RefreshScroll",
                [](S& s, int32_t count, std::optional<bool> jumpTop,
                   std::optional<int32_t> rescourceIndex, std::optional<bool> delayShowAnim) {
                    // A script call RefreshScroll(20) arrives as count 20, no jump to the top,
                    // template 0 and the delayed show animation on. The third argument is the
                    // template index in this form only.
                    s.RefreshScroll(count, jumpTop.value_or(false), rescourceIndex.value_or(0),
                                    delayShowAnim.value_or(true));
                })
        .method("RefreshScroll",
                [](S& s, const Lua::Table& templates, std::optional<bool> jumpTop,
                   std::optional<bool> delayShowAnim, std::optional<bool> keepLayoutSize) {
                    // Here the third argument is delayShowAnim, not a template index, so the
                    // arguments of the two forms cannot be swapped over unchanged. With only a
                    // table given, the animation is on, while jumping and keeping the layout size
                    // are off.
                    s.RefreshScroll(templates, jumpTop.value_or(false),
                                    delayShowAnim.value_or(true), keepLayoutSize.value_or(false));
                })
        .method("RefreshItemByIndex", &S::RefreshItemByIndex)
        .method("AddItems", &S::AddItems)
        .method("AddItemsAtIndex", &S::AddItemsAtIndex)
        .method("AddItemAtIndex", &S::AddItemAtIndex)
        .method("RemoveItemsByIndex", &S::RemoveItemsByIndex)
        .method("RemoveItemAtIndex", &S::RemoveItemAtIndex)
        .method("AddShowItemAtHead", &S::AddShowItemAtHead)
        .method("AddShowItemAtTail", &S::AddShowItemAtTail)
        .method("InitItemCaches", &S::InitItemCaches)
        .method("DestroyAllObject", &S::DestroyAllObject)
        .method("SkipUIAnimator",
                [](S& s, std::optional<Orvel::GameObject*> object) {
                    // An absent object reaches the list as null, and the query below does the
                    // same, so both treat a missing argument alike.
                    s.SkipUIAnimator(object.value_or(nullptr));
                })
        .method("WhetherToSkipUIAnimator",
                [](const S& s, std::optional<Orvel::GameObject*> object) {
                    return s.WhetherToSkipUIAnimator(object.value_or(nullptr));
                })
        .method("AddSizeChangedChild", [](S& s, ScrollItem item) { s.AddSizeChangedChild(item); })
        .method("SetListAnimEnd", &S::SetListAnimEnd)
        .method("SetUpListAnimDelayTime", &S::SetUpListAnimDelayTime);
}

void BindCustomScrollQueries(Lua::Class<Scroll>& cls) {
    using S = Scroll;
    // Lookups that give back engine objects wrap them in Lua::EngineObject; those that return
    // plain values are bound directly to the methods.
    cls.method("GetSceneObjectByIndex",
               [](const S& s, int32_t index) {
                   return Lua::EngineObject{s.GetSceneObjectByIndex(index)};
               })
        .method("GetSceneObjectsID", &S::GetSceneObjectsID)
        .method("GetSceneObjectList",
                [](const S& s) {
                    // The list is rebuilt element by element because each pointer needs its own
                    // wrapper. The script gets a fresh list, so adding to it or removing from it
                    // does not change what the scroll shows.
                    std::vector<Lua::EngineObject> objects;
                    for (Orvel::GameObject* object : s.GetSceneObjectList())
                        objects.push_back({object});
                    return objects;
                })
        .method("GetShowingItem", &S::GetShowingItem)
        .method("getHiddenLength", &S::getHiddenLength)
        .method("getHiddenLengthByIndex", &S::getHiddenLengthByIndex)
        .method("getChildSize",
                [](const S& s, int32_t index, std::optional<ScrollItem> item) {
                    // The item may be left out, and the list then gets an empty shared pointer
                    // together with the index.
                    return s.getChildSize(index, item.value_or(nullptr));
                })
        .method("GetCalcuTotalChildSize", &S::GetCalcuTotalChildSize)
        .method("getItemVBind",
                [](S& s, int32_t rescourceIndex) {
                    return Lua::EngineObject{s.getItemVBind(rescourceIndex)};
                })
        .method("GetItemRescourcesIndexByName", &S::GetItemRescourcesIndexByName);
}

void BindCustomScrollNavigation(Lua::Class<Scroll>& cls) {
    using S = Scroll;
    using Engine = Orvel::ScrollRect;
    using Custom = CustomScrollRect;
    // The anchor and the handler may be left out of JumpToItem; the anchor then counts as 0.
    // _JumpToItem is bound directly, with no defaults filled in, so scripts pass all of its
    // arguments.
    cls.method("JumpToItem",
               [](S& s, int32_t index, float percent, std::optional<float> itemAchor,
                  OptionalFunction handler) {
                   s.JumpToItem(index, percent, itemAchor.value_or(0.0f), std::move(handler));
               })
        .method("_JumpToItem", &S::_JumpToItem)
        .method("GetTargetNormalizePos",
                [](S& s, int32_t index, float percent, std::optional<float> itemAchor) {
                    // Uses the same default anchor of 0 as JumpToItem, so leaving it out means the
                    // same in both calls.
                    return s.GetTargetNormalizePos(index, percent, itemAchor.value_or(0.0f));
                })
        .method("JumpToTop", &S::JumpToTop)
        .method("SetCanScroll", &S::SetCanScroll)
        .method("DisableScrollWhenFitSize", &S::DisableScrollWhenFitSize)
        // The list's own scroll rectangle first: it is an engine one as well.
        .method("SetCustomGridLayout",
                [](S& s, Custom& rect, int32_t kind) {
                    // The parameter is a reference, so the list receives the address of an
                    // existing rectangle and not null. Its static type picks the C++ overload for
                    // CustomScrollRect.
                    return Lua::EngineObject{s.SetCustomGridLayout(&rect, kind)};
                })
        .method("SetCustomGridLayout",
                [](S& s, Engine& rect, int32_t kind) {
                    // Takes the engine rectangles that did not match the form above. With the two
                    // registrations in the opposite order, a CustomScrollRect would fit this one
                    // first, as it derives from ScrollRect. SetAxisGridInfo below follows the same
                    // order.
                    return Lua::EngineObject{s.SetCustomGridLayout(&rect, kind)};
                })
        .method("SetAxisGridInfo", [](S& s, Custom& rect) { s.SetAxisGridInfo(&rect); })
        .method("SetAxisGridInfo", [](S& s, Engine& rect) { s.SetAxisGridInfo(&rect); })
        .method("SetTweenerChange", &S::SetTweenerChange)
        .property("mainNormalizedPosition", &S::mainNormalizedPosition,
                  &S::SetMainNormalizedPosition)
        .property("horizontalNormalizedPosition", &S::horizontalNormalizedPosition,
                  &S::SetHorizontalNormalizedPosition)
        .property("verticalNormalizedPosition", &S::verticalNormalizedPosition,
                  &S::SetVerticalNormalizedPosition);
}

void BindCustomScrollFields(Lua::Class<Scroll>& cls) {
    using S = Scroll;
    using Templates = std::vector<std::optional<Orvel::GameObject*>>;
    // The first three events carry other names in scripts than in C++: onListAnimEnd, for example,
    // is m_OnListAnimEnd. Events are returned by address so that listeners reach the list's own.
    // The indices and mode flags that follow are bound as data members, so writing one changes the
    // value and does not refresh the list by itself.
    cls.property("onListAnimEnd", [](S& s) { return &s.m_OnListAnimEnd; })
        .property("onHeadIndexChange", [](S& s) { return &s.m_OnHeadIndexChange; })
        .property("onTailIndexChange", [](S& s) { return &s.m_OnTailIndexChange; })
        .property("OnPageChanged", [](S& s) { return &s.OnPageChanged; })
        .property("headIndex", &S::headIndex)
        .property("tailIndex", &S::tailIndex)
        .property("intChildType", &S::intChildType)
        .property("headIndexChangeFrame", &S::headIndexChangeFrame)
        .property("endLessMode", &S::endLessMode)
        .property("isShowAll", &S::isShowAll)
        .property("pageMode", &S::pageMode)
        .property("smooting", &S::smooting)
        .property("sensitivity", &S::sensitivity)
        .property(
            "childType", [](const S& s) { return static_cast<int32_t>(s.childType); },
            [](S& s, int32_t v) { s.childType = Checked(v, S::ChildType::Flow, "childType"); })
        .property(
            "axis", [](const S& s) { return s.axis; },
            [](S& s, int32_t v) {
                // axis is a plain integer and not an enum, so it has its own test; the assignment
                // comes after it, and a refused value leaves the old axis in place.
                if (v != 0 && v != 1)
                    throw std::invalid_argument("axis must be 0 or 1, not " + std::to_string(v));
                s.axis = v;
            })
        .property(
            "itemRescources",
            [](const S& s) {
                // Builds a new list of wrapped objects on each read. Changing that list in a
                // script has no effect on the component until it is assigned back to the property.
                std::vector<Lua::EngineObject> templates;
                for (const auto& t : s.itemRescources) templates.push_back({t.Get()});
                return templates;
            },
            [](S& s, const Templates& templates) {
                // Assignment replaces all templates and does not merge them with the old ones.
                // itemRescourceSizes is a property of its own and is not touched here.
                s.itemRescources.clear();
                // An entry without an object is stored as a null reference and not dropped, so
                // later templates keep their index: in a list of A, none, C, the template C stays
                // at index 2.
                for (const auto& t : templates) s.itemRescources.emplace_back(t.value_or(nullptr));
            })
        .property("itemRescourceSizes", &S::itemRescourceSizes)
        .property("layoutMin", &S::layoutMin);
}

void BindCustomScroll(Lua::Env& env) {
    Lua::RegisterEngineClass<Scroll>();
    // One registration shared by the four helpers below, split into data changes, queries,
    // navigation and fields.
    Lua::Class<Scroll> cls(env, "CustomScroll");
    cls.base<Orvel::Component>();
    BindCustomScrollData(cls);
    BindCustomScrollQueries(cls);
    BindCustomScrollNavigation(cls);
    BindCustomScrollFields(cls);
    Lua::Enum(env, "CustomScroll.ChildType")
        .value("None", Scroll::ChildType::None)
        .value("Single", Scroll::ChildType::Single)
        .value("Multi", Scroll::ChildType::Multi)
        .value("Flow", Scroll::ChildType::Flow);
    // The item record is bound along with the list because the list's own methods take items, such
    // as AddSizeChangedChild and getChildSize.
    BindItemInfo(env);
}

}  // namespace

void RegisterScrollBindings(Lua::Env& env) {
    // The pointer event data comes first because the scroll rectangle's drag and scroll methods
    // take it as their argument.
    Lua::BindPointerEventData(env);
    BindScrollbar(env);
    BindScrollRect(env);
    BindScrollHeader(env);
    // Bound after the engine rectangle, which it names as its base, and after ScrollHeader, the
    // type of its header and footer.
    BindCustomScrollRect(env);
    BindLayoutSize(env);
    BindCustomScroll(env);
}
