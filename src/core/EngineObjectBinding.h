#pragma once
// Engine objects cross into scripts weakly: the script's value holds an
// Orvel::Ref, so an object destroyed by the engine reads as destroyed (a
// script error on use) instead of leaving the script a dangling pointer.
// Include this before binding any class derived from Orvel::Object.
#include <concepts>

#include "engine/Object.h"
#include "native/LuaObject.h"

namespace Lua {

template <class T>
requires std::derived_from<T, Orvel::Object>
struct ObjectTraits<T> {
    using Handle = Orvel::Ref<T>;
    static Handle MakeHandle(T* object) { return Handle(object); }
    static T* Resolve(const Handle& handle) { return handle.Get(); }
};

}  // namespace Lua
