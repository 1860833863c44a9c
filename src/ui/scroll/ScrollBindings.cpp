#include "ui/scroll/ScrollBindings.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/EngineObjectBinding.h"
#include "core/EngineValueBinding.h"
#include "core/EventBinding.h"
#include "core/PointerEventDataBinding.h"
#include "core/vBindBehaviour.h"
#include "engine/Component.h"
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
    if (!t) return nullptr;
    auto* rect = dynamic_cast<Orvel::RectTransform*>(t);
    if (!rect) throw std::invalid_argument("the transform is no RectTransform");
    return rect;
}

template <class E>
E Checked(int32_t value, E last, const char* what) {
    if (value < 0 || value > static_cast<int32_t>(last))
        throw std::invalid_argument(std::string(what) + " must be in 0.." +
                                    std::to_string(static_cast<int32_t>(last)) + ", not " +
                                    std::to_string(value));
    return static_cast<E>(value);
}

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
    Lua::Class<Scrollbar>(env, "Orvel.Scrollbar")
        .base<Orvel::Component>()
        .property("value", &Scrollbar::value, &Scrollbar::SetValue)
        .property("size", &Scrollbar::size, &Scrollbar::SetSize)
        .property(
            "direction", [](const Scrollbar& bar) { return static_cast<int32_t>(bar.direction()); },
            [](Scrollbar& bar, int32_t v) {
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
    cls.property(
           "content", [](const S& s) { return Lua::EngineObject{s.content()}; },
           [](S& s, Rect rect) { s.SetContent(AsRect(rect)); })
        .property("horizontal", &S::horizontal, &S::SetHorizontal)
        .property("vertical", &S::vertical, &S::SetVertical)
        .property(
            "movementType", [](const S& s) { return static_cast<int32_t>(s.movementType()); },
            [](S& s, int32_t v) {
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
    cls.base<Orvel::Component>();
    BindScrollRectMethods(cls);
    BindScrollRectSettings(cls);
    BindScrollRectState(cls);
    BindEnums(env, "Orvel.ScrollRect");
}

void BindScrollHeader(Lua::Env& env) {
    using H = ScrollHeader;
    Lua::RegisterEngineClass<H>();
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
            h.InitRefreshFunc(fn.value_or(Lua::Function{}));
        });
}

void BindCustomScrollRect(Lua::Env& env) {
    using C = CustomScrollRect;
    using Header = std::optional<ScrollHeader*>;
    Lua::RegisterEngineClass<C>();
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
    BindEnums(env, "CustomScrollRect");
}

}  // namespace

void RegisterScrollBindings(Lua::Env& env) {
    Lua::BindPointerEventData(env);
    BindScrollbar(env);
    BindScrollRect(env);
    BindScrollHeader(env);
    BindCustomScrollRect(env);
}
