/*
 * Adds the static and instance members of Singleton<T> to a class binding and hands the same
 * binding back, so the manager's own methods can be chained after them. The instance members are
 * called on T itself, so an override such as UnInit must be public there.
 */
#pragma once
// The singleton members scripts reach on a manager's class:
//
//     BindSingleton(Lua::Class<GameUpdateMgr>(env, "GameUpdateMgr"))
//         .method("Initialize", &GameUpdateMgr::Initialize);
#include "core/Singleton.h"
#include "native/LuaClass.h"

template <class T>
Lua::Class<T>& BindSingleton(Lua::Class<T>& bound) {
    using Base = Singleton<T>;
    return bound.staticProperty("Instance", [] { return Base::Instance(); })
        .staticFunction("GetInstance", [] { return Base::GetInstance(); })
        .staticFunction("HasInstance", [] { return Base::HasInstance(); })
        .staticFunction("CreateInstance", [] { Base::CreateInstance(); })
        .staticFunction("DestroyInstance", [] { Base::DestroyInstance(); })
        .method("Purge", [](T& self) { self.Purge(); })
        .method("OnConstruct", [](T& self) { self.OnConstruct(); })
        .method("OnDestroy", [](T& self) { self.OnDestroy(); })
        .method("UnInit", [](T& self) { self.UnInit(); });
}

// Takes a temporary binding, as in the example above. The reference returned is to that temporary,
// so the chain must end within the same statement.
template <class T>
Lua::Class<T>& BindSingleton(Lua::Class<T>&& bound) {
    return BindSingleton(bound);
}
