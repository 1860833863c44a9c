#pragma once
// Bound callables: how a C++ member, function or lambda becomes a script
// function. The callable lives in a userdata upvalue of the script function (an
// OverloadSet, destroyed by __gc), so a call costs the argument conversions and
// one virtual call: no allocation for numbers, booleans and existing objects.
#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "native/LuaRef.h"
#include "native/LuaSignature.h"
#include "native/LuaStack.h"

namespace Lua::detail {

// Why a bound call did not run: a bad argument or a bad self, kept until the
// call's C++ frames are gone. Lua's errors are a longjmp, which would skip the
// destructors of the arguments already converted.
struct CallFailure {
    enum class Kind : unsigned char { None, Argument, Self };
    Kind kind = Kind::None;
    Fail fail = Fail::None;
    int position = 0;  // of the argument, counted from the first after the object
    int index = 0;     // of the value on the stack
    const char* expected = nullptr;
    const char* rangeName = nullptr;

    void Argument(Fail f, int pos, int at, const char* type, const char* range) {
        if (kind != Kind::None) return;  // the first bad argument is the one reported
        *this = {Kind::Argument, f, pos, at, type, range};
    }
    void Self(Fail f, int at, const char* type) { *this = {Kind::Self, f, 0, at, type, nullptr}; }
};

// Pushes the message for a failure of a call of `member`.
void PushCallFailure(lua_State* L, const char* member, const CallFailure& failure);

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// What a parameter is to the script.
enum class ParamKind {
    Value,   // read from the script
    Output,  // T& of a value type: not read, returned after the result
    Object,  // a host object by pointer or reference
};

template <class P>
constexpr ParamKind KindOf() {
    using U = std::remove_reference_t<P>;
    using B = std::remove_cv_t<U>;
    if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<U> && ValueType<B>) {
        return ParamKind::Output;
    } else if constexpr (std::is_reference_v<P> && HostClass<B>) {
        return ParamKind::Object;
    } else if constexpr (std::is_pointer_v<B>) {
        return HostClass<std::remove_cv_t<std::remove_pointer_t<B>>> ? ParamKind::Object
                                                                     : ParamKind::Value;
    } else {
        return ParamKind::Value;
    }
}

template <class P, ParamKind = KindOf<P>()>
struct Param;

template <class P>
struct Param<P, ParamKind::Value> {
    using Storage = std::remove_cvref_t<P>;
    static_assert(!HostClass<Storage>,
                  "pass host objects by pointer, by reference or as std::shared_ptr");
    static_assert(ValueType<Storage>,
                  "no conversion for this parameter type: specialise Lua::Stack<T>");
    static constexpr bool kInput = true;
    static constexpr bool kOptional = IsOptional<Storage>::value ||
                                      std::is_same_v<Storage, Value> ||
                                      std::is_same_v<Storage, Nil>;

    static Storage Read(lua_State* L, int index, int position, CallFailure& failure) {
        Storage v{};
        if (Fail f = Stack<Storage>::Get(L, index, v); f != Fail::None)
            failure.Argument(f, position, index, Stack<Storage>::Name(L), RangeName<Storage>(L));
        return v;
    }
    static decltype(auto) Pass(Storage& v) {
        if constexpr (std::is_lvalue_reference_v<P>)
            return (v);
        else
            return std::move(v);
    }
    static int Match(lua_State* L, int index) { return Stack<Storage>::Match(L, index); }
    static const char* Name(lua_State* L) { return Stack<Storage>::Name(L); }
};

template <class P>
struct Param<P, ParamKind::Output> {
    using Storage = std::remove_reference_t<P>;
    static constexpr bool kInput = false;
    static constexpr bool kOptional = true;

    static Storage Read(lua_State*, int, int, CallFailure&) { return Storage{}; }
    static Storage& Pass(Storage& v) { return v; }
    static int Match(lua_State*, int) { return 1; }
    static const char* Name(lua_State*) { return "out"; }
};

template <class P>
struct Param<P, ParamKind::Object> {
    using Bare = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<P>>>;
    using Storage = Bare*;
    static constexpr bool kInput = true;
    static constexpr bool kOptional = false;

    static Storage Read(lua_State* L, int index, int position, CallFailure& failure) {
        Bare* object = nullptr;
        if (Fail f = Stack<Bare*>::Get(L, index, object); f != Fail::None)
            failure.Argument(f, position, index, Stack<Bare*>::Name(L), nullptr);
        return object;
    }
    static decltype(auto) Pass(Storage& v) {
        if constexpr (std::is_reference_v<P>)
            return (*v);
        else
            return v;
    }
    static int Match(lua_State* L, int index) { return Stack<Bare*>::Match(L, index); }
    static const char* Name(lua_State* L) { return Stack<Bare*>::Name(L); }
};

// Where each parameter's script argument sits: outputs take no slot.
template <class... P>
struct Layout {
    static constexpr size_t kCount = sizeof...(P);
    static constexpr std::array<bool, kCount> kInput{Param<P>::kInput...};
    static constexpr std::array<bool, kCount> kOptional{Param<P>::kOptional...};
    static constexpr std::array<int, kCount> kSlot = [] {
        std::array<int, kCount> slot{};
        int next = 0;
        for (size_t i = 0; i < kCount; ++i) {
            slot[i] = next;
            next += kInput[i] ? 1 : 0;
        }
        return slot;
    }();
    static constexpr int kInputs = [] {
        int n = 0;
        for (bool in : kInput) n += in ? 1 : 0;
        return n;
    }();
    // Arguments up to the last one that may not be left out.
    static constexpr int kRequired = [] {
        int required = 0;
        for (size_t i = 0; i < kCount; ++i)
            if (kInput[i] && !kOptional[i]) required = kSlot[i] + 1;
        return required;
    }();
    static constexpr int kOutputs = static_cast<int>(kCount) - kInputs;
};

// Pushes what a bound callable answered: a tuple as several results.
template <class R>
int PushReturn(lua_State* L, const std::remove_reference_t<R>& result) {
    using D = std::remove_cvref_t<R>;
    if constexpr (IsTuple<D>::value) {
        return std::apply(
            [L](const auto&... e) {
                (Lua::Push(L, e), ...);
                return static_cast<int>(sizeof...(e));
            },
            result);
    } else {
        static_assert(
            !HostClass<D> || std::is_lvalue_reference_v<R>,
            "return host objects by pointer, by reference or as std::shared_ptr, not by value");
        Lua::Push(L, result);
        return 1;
    }
}

template <class R>
constexpr int ResultCount() {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<R>)
        return 0;
    else if constexpr (IsTuple<D>::value)
        return static_cast<int>(std::tuple_size_v<D>);
    else
        return 1;
}

// One overload of a bound member.
class Invoker {
public:
    virtual ~Invoker() = default;
    // Runs the call: self (instance members) at `base`, the arguments after it.
    // Answers the result count, or -1 with `failure` filled for bad arguments
    // (nothing converted is left alive by then).
    virtual int Call(lua_State* L, int base, CallFailure& failure) = 0;
    virtual bool IsInstance() const = 0;
    virtual bool TakesCount(int count) const = 0;
    // How well the arguments from `first` on fit: 0 not at all, more is better.
    virtual int Score(lua_State* L, int first) const = 0;
    virtual void Describe(lua_State* L, std::string& out) const = 0;
};

enum class CallKind {
    Static,     // fn(args...)
    Member,     // (self->*fn)(args...)
    SelfFirst,  // fn(self, args...)
};

template <class S, class T>
constexpr bool IsSelfParam =
    (std::is_lvalue_reference_v<S> || std::is_pointer_v<S>)&&std::is_base_of_v<
        std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<S>>>, T>;

template <class S, class T>
decltype(auto) SelfArg(T* self) {
    if constexpr (std::is_pointer_v<S>)
        return self;
    else
        return (*self);
}

template <CallKind K, class T, class S, class F, class R, class... P>
class BoundCall final : public Invoker {
    using Shape = Layout<P...>;
    using Args = std::tuple<typename Param<P>::Storage...>;

public:
    explicit BoundCall(F fn) : fn_(std::move(fn)) {}

    int Call(lua_State* L, int base, CallFailure& failure) override {
        if constexpr (K == CallKind::Static) {
            return Run(L, base, nullptr, failure, std::index_sequence_for<P...>{});
        } else {
            T* self = nullptr;
            if (Fail f = Stack<T*>::Get(L, base, self); f != Fail::None) {
                failure.Self(f, base, Stack<T*>::Name(L));
                return -1;
            }
            return Run(L, base + 1, self, failure, std::index_sequence_for<P...>{});
        }
    }
    bool IsInstance() const override { return K != CallKind::Static; }
    bool TakesCount(int count) const override {
        return count >= Shape::kRequired && count <= Shape::kInputs;
    }
    int Score(lua_State* L, int first) const override {
        return ScoreAll(L, first, std::max(0, lua_gettop(L) - first + 1),
                        std::index_sequence_for<P...>{});
    }
    void Describe([[maybe_unused]] lua_State* L, std::string& out) const override {
        const char* names[] = {(Param<P>::kInput ? Param<P>::Name(L) : nullptr)..., nullptr};
        out += '(';
        bool first = true;
        for (const char* name : names) {
            if (!name) continue;
            if (!first) out += ", ";
            out += name;
            first = false;
        }
        out += ')';
    }

private:
    template <size_t... I>
    int Run(lua_State* L, [[maybe_unused]] int first, T* self,
            [[maybe_unused]] CallFailure& failure, std::index_sequence<I...>) {
        constexpr int results = ResultCount<R>() + Shape::kOutputs;
        // Raises before any argument exists.
        if constexpr (results > LUA_MINSTACK / 2) luaL_checkstack(L, results, "too many results");
        Args args{Param<P>::Read(L, first + Shape::kSlot[I], Shape::kSlot[I] + 1, failure)...};
        if (failure.kind != CallFailure::Kind::None) return -1;
        if constexpr (std::is_void_v<R>) {
            Invoke(self, args, std::index_sequence<I...>{});
            return PushOutputs(L, args, std::index_sequence<I...>{});
        } else {
            decltype(auto) result = Invoke(self, args, std::index_sequence<I...>{});
            const int n = PushReturn<R>(L, result);
            return n + PushOutputs(L, args, std::index_sequence<I...>{});
        }
    }

    template <size_t... I>
    decltype(auto) Invoke(T* self, Args& args, std::index_sequence<I...>) {
        if constexpr (K == CallKind::Static) {
            (void)self;
            return std::invoke(fn_, Param<P>::Pass(std::get<I>(args))...);
        } else if constexpr (K == CallKind::Member) {
            return std::invoke(fn_, self, Param<P>::Pass(std::get<I>(args))...);
        } else {
            return std::invoke(fn_, SelfArg<S>(self), Param<P>::Pass(std::get<I>(args))...);
        }
    }

    template <size_t... I>
    static int PushOutputs(lua_State* L, Args& args, std::index_sequence<I...>) {
        int n = 0;
        [[maybe_unused]] auto push = [&]<size_t J>(std::integral_constant<size_t, J>) {
            using PJ = std::tuple_element_t<J, std::tuple<P...>>;
            if constexpr (!Param<PJ>::kInput) {
                Lua::Push(L, std::get<J>(args));
                ++n;
            }
        };
        (push(std::integral_constant<size_t, I>{}), ...);
        return n;
    }

    template <size_t... I>
    static int ScoreAll(lua_State* L, int first, int count, std::index_sequence<I...>) {
        int score = 1;
        bool fits = true;
        [[maybe_unused]] auto one = [&](bool input, int slot, int (*match)(lua_State*, int)) {
            if (!input || slot >= count || !fits) return;
            int s = match(L, first + slot);
            if (s == 0) fits = false;
            score += s;
        };
        (one(Param<P>::kInput, Shape::kSlot[I], &Param<P>::Match), ...);
        return fits ? score : 0;
    }

    F fn_;
};

template <CallKind K, class T, class S, class F, class R, class... P>
std::unique_ptr<Invoker> MakeBound(F fn, TypeList<P...>) {
    return std::make_unique<BoundCall<K, T, S, F, R, P...>>(std::move(fn));
}

// A static function, free function or lambda: every parameter comes from the script.
template <class F>
std::unique_ptr<Invoker> MakeStatic(F fn) {
    static_assert(!std::is_member_pointer_v<F>, "bind members with .method");
    using S = CallableSig<F>;
    return MakeBound<CallKind::Static, void, void, F, typename S::Result>(std::move(fn),
                                                                          typename S::Args{});
}

// An instance member of T: a member function of T (or of a base), or a callable
// whose first parameter is the object (T&, const T& or T*).
template <class T, class F>
std::unique_ptr<Invoker> MakeMethod(F fn) {
    if constexpr (std::is_member_function_pointer_v<F>) {
        using S = MemberSig<F>;
        static_assert(std::is_base_of_v<typename S::Class, T>,
                      "a member function of an unrelated class");
        return MakeBound<CallKind::Member, T, T*, F, typename S::Result>(std::move(fn),
                                                                         typename S::Args{});
    } else {
        using S = CallableSig<F>;
        static_assert(ListSize<typename S::Args>::value > 0,
                      "a method callable takes the object first");
        using Head = ListHead<typename S::Args>;
        static_assert(IsSelfParam<typename Head::Type, T>,
                      "the first parameter of a method callable is the object: T&, const T& or T*");
        return MakeBound<CallKind::SelfFirst, T, typename Head::Type, F, typename S::Result>(
            std::move(fn), typename Head::Tail{});
    }
}

[[noreturn]] void RaiseTop(lua_State* L);

// The overloads bound under one name; the userdata behind every bound function.
class OverloadSet {
public:
    OverloadSet(std::string member, std::unique_ptr<Invoker> first);

    // Lua raises with a longjmp, which skips C++ destructors: the call runs
    // inside this frame, and its failure (a C++ exception, a bad argument)
    // becomes the script error only once every C++ object of the call is gone.
    int Call(lua_State* L, int base) {
        Invoker* invoker = entries_.size() == 1 ? entries_.front().get() : Select(L, base);
        CallFailure failure;
        try {
            const int results = invoker->Call(L, base, failure);
            if (results >= 0) return results;
        } catch (const std::exception& e) {
            PushFailure(L, e.what());
        } catch (...) {
            PushFailure(L, "unknown C++ exception");
        }
        if (failure.kind != CallFailure::Kind::None) PushCallFailure(L, member_.c_str(), failure);
        RaiseTop(L);
    }
    void Add(std::unique_ptr<Invoker> invoker) { entries_.push_back(std::move(invoker)); }
    void Release() noexcept;
    const std::string& Member() const { return member_; }

private:
    Invoker* Select(lua_State* L, int base);
    void PushFailure(lua_State* L, const char* what) const;

    std::string member_;  // "Class.name" in error messages
    std::vector<std::unique_ptr<Invoker>> entries_;
};

// Pushes a new OverloadSet userdata.
OverloadSet& PushOverloadSet(lua_State* L, std::string member, std::unique_ptr<Invoker> first);
// The OverloadSet at `index`, or nullptr when the value is something else.
OverloadSet* ToOverloadSet(lua_State* L, int index);
// The C function of every bound script function (its upvalue is the set).
inline int Dispatch(lua_State* L) {
    return static_cast<OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)))->Call(L, 1);
}
// The same for a __call metamethod, whose first argument is the called table.
inline int DispatchCall(lua_State* L) {
    return static_cast<OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)))->Call(L, 2);
}
// t[name] = a bound function; a second binding under one name adds an overload.
void BindCallable(lua_State* L, int table, const std::string& name, std::string member,
                  std::unique_ptr<Invoker> invoker, lua_CFunction dispatcher = &Dispatch);

}  // namespace Lua::detail
