#pragma once

#include <cstdint>
#include <memory>

#include "core/EventBinding.h"
#include "core/toolbox/ScriptEventListener.h"
#include "engine/Math.h"

namespace Orvel {
class ScrollRect;
}
class CustomScrollRect;
class CustomScroll;

// The toolbox's adapters between script functions and the events of the
// scroll rectangles: the engine's (value changed) and the list's own
// CustomScrollRect (value changed, and the release of a pull past the start
// or the end); and of the recycling list CustomScroll (the end of its reveal,
// head and tail index changes). A missing (null or destroyed) widget throws
// std::invalid_argument and registers nothing.
namespace Utils {

using Vector2Listener = ScriptEventListener<Orvel::Vector2>;

// The function gets the normalised scroll position; returns the listener.
std::shared_ptr<Vector2Listener> AddScrollListener(CustomScrollRect* scrollRect,
                                                   Lua::ListenerFunction function);
std::shared_ptr<Vector2Listener> AddScrollListener(Orvel::ScrollRect* scrollRect,
                                                   Lua::ListenerFunction function);
// Removes that listener from the value-changed event; one added to another
// scroll rectangle (or none) changes nothing.
void RemoveScrollListener(Orvel::ScrollRect* scrollRect, const Vector2Listener* listener);
// Removes every run-time listener of the value-changed event (also those
// host code added).
void ClearScrollListener(Orvel::ScrollRect* scrollRect);

// The function gets the overscroll offset at the release; returns the listener.
std::shared_ptr<Vector2Listener> AddPullDownReleaseListener(CustomScrollRect* scrollRect,
                                                            Lua::ListenerFunction function);
std::shared_ptr<Vector2Listener> AddPullUpReleaseListener(CustomScrollRect* scrollRect,
                                                          Lua::ListenerFunction function);
void ClearPullDownReleaseListener(CustomScrollRect* scrollRect);
void ClearPullUpReleaseListener(CustomScrollRect* scrollRect);

using ListListener = ScriptEventListener<>;
using IndexListener = ScriptEventListener<int32_t>;

// The function runs without arguments when the list's reveal ends; there is
// no removing member.
std::shared_ptr<ListListener> AddScrollListAnimEndListener(CustomScroll* list,
                                                           Lua::ListenerFunction function);
// The function gets the new head (tail) index; returns the listener.
std::shared_ptr<IndexListener> AddHeadIndexListener(CustomScroll* list,
                                                    Lua::ListenerFunction function);
std::shared_ptr<IndexListener> AddTailIndexChangeListener(CustomScroll* list,
                                                          Lua::ListenerFunction function);
// Remove every run-time listener of that index event (also those host code
// added).
void ClearHeadIndexChangeListener(CustomScroll* list);
void ClearTailIndexChangeListener(CustomScroll* list);

}  // namespace Utils
