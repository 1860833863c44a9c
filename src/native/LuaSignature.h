#pragma once
// What a callable takes and answers, for member function pointers, function
// pointers, lambdas and std::function alike.
#include <cstddef>
#include <type_traits>

namespace Lua::detail {

template <class... T>
struct TypeList {};

template <class List>
struct ListSize;
template <class... T>
struct ListSize<TypeList<T...>> : std::integral_constant<size_t, sizeof...(T)> {};

template <class List>
struct ListHead;
template <class H, class... T>
struct ListHead<TypeList<H, T...>> {
    using Type = H;
    using Tail = TypeList<T...>;
};

template <class R, class... A>
struct Sig {
    using Result = R;
    using Args = TypeList<A...>;
};

// A function type, with the qualifiers a member function may carry.
template <class F>
struct FnSig;
template <class R, class... A>
struct FnSig<R(A...)> : Sig<R, A...> {};
template <class R, class... A>
struct FnSig<R(A...) noexcept> : Sig<R, A...> {};
template <class R, class... A>
struct FnSig<R(A...) const> : Sig<R, A...> {};
template <class R, class... A>
struct FnSig<R(A...) const noexcept> : Sig<R, A...> {};
template <class R, class... A>
struct FnSig<R(A...)&> : Sig<R, A...> {};
template <class R, class... A>
struct FnSig<R(A...) const&> : Sig<R, A...> {};
template <class R, class... A>
struct FnSig<R(A...)& noexcept> : Sig<R, A...> {};
template <class R, class... A>
struct FnSig<R(A...) const& noexcept> : Sig<R, A...> {};

template <class M>
struct MemberSig;
template <class C, class F>
requires std::is_function_v<F>
struct MemberSig<F C::*> : FnSig<F> {
    using Class = C;
};

// The signature of anything callable with fixed parameter types.
template <class F>
struct CallableSig : MemberSig<decltype(&F::operator())> {};
template <class R, class... A>
struct CallableSig<R (*)(A...)> : Sig<R, A...> {};
template <class R, class... A>
struct CallableSig<R (*)(A...) noexcept> : Sig<R, A...> {};
template <class R, class... A>
struct CallableSig<R(A...)> : Sig<R, A...> {};

}  // namespace Lua::detail
