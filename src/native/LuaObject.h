#pragma once
// Host objects in scripts. A host object crosses as a userdata of its bound
// class (Lua::Class<T>), held in one of two ways:
//  - std::shared_ptr<T>: the userdata holds one share of the object;
//  - a weak handle, for objects owned elsewhere (engine objects): specialise
//        template <> struct Lua::ObjectTraits<T> {
//            using Handle = ...;                      // copyable, reads null once destroyed
//            static Handle MakeHandle(T* object);
//            static T* Resolve(const Handle& handle);  // nullptr once destroyed
//        };
//    (a constrained partial specialisation serves a whole family of types). Such
//    objects cross as T* or T&; a script using one that was destroyed gets a
//    script error.
// Pushing an object that already has a live userdata of that class reuses it, so
// returning existing objects allocates nothing.
#include <concepts>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "native/LuaEnvCore.h"
#include "native/LuaStack.h"

namespace Lua {

template <class T>
struct ObjectTraits {};

template <class T>
concept WeakObject = requires(T* object, const typename ObjectTraits<T>::Handle& handle) {
    {
        ObjectTraits<T>::MakeHandle(object)
        } -> std::convertible_to<typename ObjectTraits<T>::Handle>;
    { ObjectTraits<T>::Resolve(handle) } -> std::convertible_to<T*>;
};

namespace detail {

// The C++ side of an object's userdata. Lua frees the block without running a
// destructor; __gc calls Release, after which the object reads as destroyed.
class Holder {
public:
    // The object as the class it was pushed as; nullptr once destroyed or released.
    virtual void* Get() const noexcept = 0;
    // A share of the object when the userdata owns one.
    virtual std::shared_ptr<void> Share() const noexcept { return {}; }
    virtual void Release() noexcept = 0;

protected:
    ~Holder() = default;
};

template <class T>
class SharedHolder final : public Holder {
public:
    explicit SharedHolder(std::shared_ptr<T> object) : object_(std::move(object)) {}
    void* Get() const noexcept override { return object_.get(); }
    std::shared_ptr<void> Share() const noexcept override { return object_; }
    void Release() noexcept override { object_.reset(); }

private:
    std::shared_ptr<T> object_;
};

template <class T>
class WeakHolder final : public Holder {
public:
    using Handle = typename ObjectTraits<T>::Handle;
    explicit WeakHolder(T* object) : handle_(ObjectTraits<T>::MakeHandle(object)) {}
    void* Get() const noexcept override {
        return handle_ ? ObjectTraits<T>::Resolve(*handle_) : nullptr;
    }
    void Release() noexcept override { handle_.reset(); }

private:
    std::optional<Handle> handle_;
};

// Finds the object of the class `key` (or of a class derived from it) at
// `index`; `object` gets it cast to that class.
Fail ToObject(lua_State* L, int index, ClassKey key, void** object, Holder** holder);
int MatchObject(lua_State* L, int index, ClassKey key);
const char* ClassName(lua_State* L, ClassKey key);
// Pushes the live userdata made earlier for `object` as that class; false (and
// nothing pushed) when there is none. std::logic_error when the class is not bound.
bool PushCachedObject(lua_State* L, ClassKey key, const void* object);
// Gives the new userdata on the top its class and remembers it for `object`.
void AdoptObject(lua_State* L, ClassKey key, const void* object);

template <class T, class H, class A>
void PushObject(lua_State* L, T* object, A&& holderArg) {
    if (!object) return lua_pushnil(L);
    const ClassKey key = KeyOf<T>();
    if (PushCachedObject(L, key, object)) return;
    void* block = lua_newuserdatauv(L, sizeof(H), 0);
    new (block) H(std::forward<A>(holderArg));
    AdoptObject(L, key, object);
}

}  // namespace detail

template <class T>
requires HostClass<T>
struct Stack<T*> {
    static void Push(lua_State* L, T* object) {
        static_assert(
            WeakObject<T>,
            "a raw pointer crosses only for weakly held types (specialise Lua::ObjectTraits<T>); "
            "pass shared_ptr-owned objects as std::shared_ptr<T>");
        detail::PushObject<T, detail::WeakHolder<T>>(L, object, object);
    }
    static Fail Get(lua_State* L, int index, T*& out) {
        void* object = nullptr;
        Fail f = detail::ToObject(L, index, detail::KeyOf<T>(), &object, nullptr);
        if (f == Fail::None) out = static_cast<T*>(object);
        return f;
    }
    static int Match(lua_State* L, int index) {
        return detail::MatchObject(L, index, detail::KeyOf<T>());
    }
    static const char* Name(lua_State* L) { return detail::ClassName(L, detail::KeyOf<T>()); }
};

template <class T>
requires HostClass<T>
struct Stack<std::shared_ptr<T>> {
    static void Push(lua_State* L, const std::shared_ptr<T>& object) {
        detail::PushObject<T, detail::SharedHolder<T>>(L, object.get(), object);
    }
    static Fail Get(lua_State* L, int index, std::shared_ptr<T>& out) {
        void* object = nullptr;
        detail::Holder* holder = nullptr;
        Fail f = detail::ToObject(L, index, detail::KeyOf<T>(), &object, &holder);
        if (f != Fail::None) return f;
        std::shared_ptr<void> share = holder->Share();
        if (!share) return Fail::Type;  // a weakly held object has no share to give
        out = std::shared_ptr<T>(std::move(share), static_cast<T*>(object));
        return Fail::None;
    }
    static int Match(lua_State* L, int index) {
        return detail::MatchObject(L, index, detail::KeyOf<T>());
    }
    static const char* Name(lua_State* L) { return detail::ClassName(L, detail::KeyOf<T>()); }
};

}  // namespace Lua
