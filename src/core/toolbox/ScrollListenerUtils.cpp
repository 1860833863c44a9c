/*
 * Connects script functions to the events of scroll rectangles and of the recycling list, and
 * takes them off again. Each call first checks its widget and only then touches the event. Adding
 * wraps the function in a new shared listener that both the event and the caller hold; removing
 * finds that listener by its address, while clearing empties the whole event. The listeners live
 * in the widgets' events, with no list of them here.
 */
#include "core/toolbox/ScrollListenerUtils.h"

#include <stdexcept>
#include <utility>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/ScrollRect.h"
#include "ui/scroll/CustomScroll.h"
#include "ui/scroll/CustomScrollRect.h"

namespace Utils {

namespace {

// Returns a reference of the widget's own type, so callers can reach events that only
// CustomScrollRect has. The member name opens the error text, as in "AddScrollListener: the scroll
// rectangle is missing".
template <class T>
T& Existing(T* widget, const char* member) {
    // IsNull also catches a destroyed widget whose pointer is not null.
    if (Orvel::IsNull(widget))
        throw std::invalid_argument(std::string(member) + ": the scroll rectangle is missing");
    return *widget;
}

CustomScroll& ExistingList(CustomScroll* list, const char* member) {
    if (Orvel::IsNull(list))
        throw std::invalid_argument(std::string(member) + ": the scroll list is missing");
    return *list;
}

// The event's argument types choose the listener type: an Event<Vector2> yields a Vector2Listener.
// Hooking the same function twice makes two listeners, and both are called.
template <class... Args>
std::shared_ptr<ScriptEventListener<Args...>> Hook(Orvel::Event<Args...>& event,
                                                   Lua::ListenerFunction function) {
    auto listener = std::make_shared<ScriptEventListener<Args...>>(std::move(function));
    // The event stores its own share, so letting go of the returned pointer does not unhook the
    // function.
    ScriptEventListener<Args...>::Attach(event, listener);
    return listener;
}

}  // namespace

std::shared_ptr<Vector2Listener> AddScrollListener(CustomScrollRect* scrollRect,
                                                   Lua::ListenerFunction function) {
    // The cast selects the engine overload; without it this function would call itself forever. A
    // null pointer stays null and is rejected there.
    return AddScrollListener(static_cast<Orvel::ScrollRect*>(scrollRect), std::move(function));
}

std::shared_ptr<Vector2Listener> AddScrollListener(Orvel::ScrollRect* scrollRect,
                                                   Lua::ListenerFunction function) {
    auto& rect = Existing(scrollRect, "AddScrollListener");
    return Hook(rect.onValueChanged(), std::move(function));
}

void RemoveScrollListener(Orvel::ScrollRect* scrollRect, const Vector2Listener* listener) {
    auto& rect = Existing(scrollRect, "RemoveScrollListener");
    // A null listener is ignored, but the widget is checked first, so a missing rectangle throws
    // either way.
    if (listener) Vector2Listener::Detach(rect.onValueChanged(), listener);
}

void ClearScrollListener(Orvel::ScrollRect* scrollRect) {
    // Handles that scripts still hold stay valid but are no longer hooked, so removing one
    // afterwards changes nothing.
    Existing(scrollRect, "ClearScrollListener").onValueChanged().RemoveAllListeners();
}

std::shared_ptr<Vector2Listener> AddPullDownReleaseListener(CustomScrollRect* scrollRect,
                                                            Lua::ListenerFunction function) {
    auto& rect = Existing(scrollRect, "AddPullDownReleaseListener");
    return Hook(rect.onPullDownRelease, std::move(function));
}

std::shared_ptr<Vector2Listener> AddPullUpReleaseListener(CustomScrollRect* scrollRect,
                                                          Lua::ListenerFunction function) {
    auto& rect = Existing(scrollRect, "AddPullUpReleaseListener");
    return Hook(rect.onPullUpRelease, std::move(function));
}

void ClearPullDownReleaseListener(CustomScrollRect* scrollRect) {
    // Empties this event alone; the pull-up and value-changed listeners stay.
    Existing(scrollRect, "ClearPullDownReleaseListener").onPullDownRelease.RemoveAllListeners();
}

void ClearPullUpReleaseListener(CustomScrollRect* scrollRect) {
    Existing(scrollRect, "ClearPullUpReleaseListener").onPullUpRelease.RemoveAllListeners();
}

std::shared_ptr<ListListener> AddScrollListAnimEndListener(CustomScroll* list,
                                                           Lua::ListenerFunction function) {
    auto& scroll = ExistingList(list, "AddScrollListAnimEndListener");
    // The returned listener cannot be used to unhook the function; it stays on the event while its
    // environment lives.
    return Hook(scroll.m_OnListAnimEnd, std::move(function));
}

std::shared_ptr<IndexListener> AddHeadIndexListener(CustomScroll* list,
                                                    Lua::ListenerFunction function) {
    auto& scroll = ExistingList(list, "AddHeadIndexListener");
    // No call here takes off a single index listener; clearing the event removes them all
    // together.
    return Hook(scroll.m_OnHeadIndexChange, std::move(function));
}

std::shared_ptr<IndexListener> AddTailIndexChangeListener(CustomScroll* list,
                                                          Lua::ListenerFunction function) {
    auto& scroll = ExistingList(list, "AddTailIndexChangeListener");
    return Hook(scroll.m_OnTailIndexChange, std::move(function));
}

void ClearHeadIndexChangeListener(CustomScroll* list) {
    ExistingList(list, "ClearHeadIndexChangeListener").m_OnHeadIndexChange.RemoveAllListeners();
}

void ClearTailIndexChangeListener(CustomScroll* list) {
    // Head index listeners are kept, since the two index events are separate.
    ExistingList(list, "ClearTailIndexChangeListener").m_OnTailIndexChange.RemoveAllListeners();
}

}  // namespace Utils
