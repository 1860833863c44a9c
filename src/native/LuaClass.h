#pragma once
// Binding C++ classes, enums and functions for scripts.
//
//     void RegisterCoreBindings(Lua::Env& env) {
//         Lua::Class<CSTab>(env, "CSTab")                  // Host.CSTab
//             .ctor<>()                                     // Host.CSTab()
//             .ctor<int32_t>()                              // Host.CSTab(3): overloads by count
//             and type .method("stop", &CSTab::stop)                 // tab:stop(...)
//             .method("Describe", [](const CSTab& t) { return t.Name(); })
//             .property("s1", &CSTab::s1)                   // tab.s1, tab.s1 = f
//             .property("count", &CSTab::Count, &CSTab::SetCount)
//             .staticFunction("Find", &CSTab::Find);        // Host.CSTab.Find(id)
//         Lua::Class<Framework::FileUtils>(env, "Framework.FileUtils")
//             .staticFunction("IsFileExists", &Framework::FileUtils::IsFileExists)
//             .staticProperty("Root", &GetRoot, &SetRoot); // Host.Framework.FileUtils.Root
//         Lua::Class<Orvel::Transform>(env, "Orvel.Transform")
//             .base<Orvel::Component>();                    // Component's members work on it
//         Lua::Enum(env, "Orvel.KeyCode").value("Escape", Orvel::KeyCode::Escape);
//         env.Bind("Host.Utils.Foo", &Foo);
//     }
//
// What crosses: see LuaStack.h (values) and LuaObject.h (host objects). Scripts
// make objects by calling the class table, `Host.CSTab(...)`; the result is a
// std::shared_ptr-owned object. A parameter `T&` of a value type is an output:
// the script does not pass it, and it comes back after the result, so
// `bool TryGet(int k, std::string& out)` answers `ok, out`. A C++ exception
// leaving a member becomes a script error "Class.member: <what()>"; bad
// arguments are reported as "Class.member: bad argument #n (...)", counted from
// the first argument after the object.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "native/LuaEnv.h"
#include "native/LuaInvoker.h"
#include "native/LuaObject.h"
#include "native/LuaStack.h"

namespace Lua {

namespace detail {

ClassInfo& RegisterClass(EnvCore& core, ClassKey key, const std::string& path);
void AddMethod(EnvCore& core, ClassInfo& info, const std::string& name,
               std::unique_ptr<Invoker> invoker);
void AddStaticFunction(EnvCore& core, ClassInfo& info, const std::string& name,
                       std::unique_ptr<Invoker> invoker);
void AddConstructor(EnvCore& core, ClassInfo& info, std::unique_ptr<Invoker> invoker);
// `setter` may be null: the property is read-only.
void AddProperty(EnvCore& core, ClassInfo& info, const std::string& name,
                 std::unique_ptr<Invoker> getter, std::unique_ptr<Invoker> setter);
void AddStaticProperty(EnvCore& core, ClassInfo& info, const std::string& name,
                       std::unique_ptr<Invoker> getter, std::unique_ptr<Invoker> setter);
void SetBase(EnvCore& core, ClassInfo& info, ClassKey base, void* (*toBase)(void*));

// Parameters a callable takes, the object included for instance members.
template <class F>
constexpr size_t ArityOf() {
    if constexpr (std::is_member_function_pointer_v<F>)
        return ListSize<typename MemberSig<F>::Args>::value + 1;
    else
        return ListSize<typename CallableSig<F>::Args>::value;
}

template <class M>
struct FieldOf;
template <class C, class M>
struct FieldOf<M C::*> {
    using Class = C;
    using Type = M;
};

}  // namespace detail

template <class T>
class Class {
    static_assert(HostClass<T>,
                  "a type with a value conversion (Lua::Stack<T>) is not bound as a class");

public:
    // The class at Host.<path>; naming a bound class again continues its binding.
    Class(Env& env, const std::string& path)
        : core_(env.Core()), info_(detail::RegisterClass(core_, detail::KeyOf<T>(), path)) {}

    // Host.Path(args...) makes a shared_ptr-owned T.
    template <class... A>
    Class& ctor() {
        static_assert(!WeakObject<T>, "objects owned elsewhere are not made by scripts");
        static_assert(std::is_constructible_v<T, A...>, "no such constructor");
        auto make = [](A... args) { return std::make_shared<T>(std::forward<A>(args)...); };
        detail::AddConstructor(core_, info_, detail::MakeStatic(std::move(make)));
        return *this;
    }

    // obj:name(...): a member function of T or of a base, or a callable taking
    // the object first. Binding a name again adds an overload.
    template <class F>
    Class& method(const std::string& name, F fn) {
        detail::AddMethod(core_, info_, name, detail::MakeMethod<T>(std::move(fn)));
        return *this;
    }

    // obj.name: a data member (writable unless const), or a getter alone.
    template <class G>
    Class& property(const std::string& name, G getter) {
        if constexpr (std::is_member_object_pointer_v<G>) {
            using Field = detail::FieldOf<G>;
            using M = typename Field::Type;
            static_assert(std::is_base_of_v<typename Field::Class, T>,
                          "a data member of an unrelated class");
            auto get = [getter](const T& self) -> const M& { return self.*getter; };
            std::unique_ptr<detail::Invoker> set;
            if constexpr (!std::is_const_v<M>)
                set = detail::MakeMethod<T>(
                    [getter](T& self, M value) { self.*getter = std::move(value); });
            detail::AddProperty(core_, info_, name, detail::MakeMethod<T>(std::move(get)),
                                std::move(set));
        } else {
            static_assert(detail::ArityOf<G>() == 1, "a getter takes only the object");
            detail::AddProperty(core_, info_, name, detail::MakeMethod<T>(std::move(getter)),
                                nullptr);
        }
        return *this;
    }

    // obj.name through a getter and a setter (member functions or callables).
    template <class G, class S>
    Class& property(const std::string& name, G getter, S setter) {
        static_assert(detail::ArityOf<G>() == 1, "a getter takes only the object");
        static_assert(detail::ArityOf<S>() == 2, "a setter takes the object and the value");
        detail::AddProperty(core_, info_, name, detail::MakeMethod<T>(std::move(getter)),
                            detail::MakeMethod<T>(std::move(setter)));
        return *this;
    }

    // Host.Path.name(...).
    template <class F>
    Class& staticFunction(const std::string& name, F fn) {
        detail::AddStaticFunction(core_, info_, name, detail::MakeStatic(std::move(fn)));
        return *this;
    }

    // Host.Path.name: a pointer to a variable (writable unless const), or a getter alone.
    template <class G>
    Class& staticProperty(const std::string& name, G getter) {
        if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>) {
            using V = std::remove_pointer_t<G>;
            auto get = [getter]() -> const V& { return *getter; };
            std::unique_ptr<detail::Invoker> set;
            if constexpr (!std::is_const_v<V>)
                set = detail::MakeStatic([getter](V value) { *getter = std::move(value); });
            detail::AddStaticProperty(core_, info_, name, detail::MakeStatic(std::move(get)),
                                      std::move(set));
        } else {
            static_assert(detail::ArityOf<G>() == 0, "a static getter takes nothing");
            detail::AddStaticProperty(core_, info_, name, detail::MakeStatic(std::move(getter)),
                                      nullptr);
        }
        return *this;
    }

    template <class G, class S>
    Class& staticProperty(const std::string& name, G getter, S setter) {
        static_assert(detail::ArityOf<G>() == 0, "a static getter takes nothing");
        static_assert(detail::ArityOf<S>() == 1, "a static setter takes the value");
        detail::AddStaticProperty(core_, info_, name, detail::MakeStatic(std::move(getter)),
                                  detail::MakeStatic(std::move(setter)));
        return *this;
    }

    // Declares the bound base class: a T passes where a B is expected and B's
    // members work on it. B is bound first; one base per class.
    template <class B>
    Class& base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base class of T");
        detail::SetBase(core_, info_, detail::KeyOf<B>(),
                        [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
        return *this;
    }

private:
    detail::EnvCore& core_;
    detail::ClassInfo& info_;
};

// A table of integers at Host.<path>.
class Enum {
public:
    Enum(Env& env, const std::string& path);

    template <class V>
    requires(std::is_integral_v<V> || std::is_enum_v<V>) Enum& value(const std::string& name, V v) {
        lua_State* L = core_.State();
        detail::StackRestore restore(L);
        table_.Push(L);
        lua_pushlstring(L, name.data(), name.size());
        Lua::Push(L, v);
        lua_rawset(L, -3);
        return *this;
    }

private:
    detail::EnvCore& core_;
    Table table_;
};

}  // namespace Lua
