#pragma once
#include <concepts>

// Whether ComponentSingleton<T> may make its component when none exists.
// A class states it with a static member, which derived classes inherit:
//
//   class Hud : public ComponentSingleton<Hud> {
//   public:
//       static constexpr AutoSingletonAttribute autoSingleton{false};
//   };
struct AutoSingletonAttribute {
    constexpr explicit AutoSingletonAttribute(bool autoCreateAble)
        : AutoCreateAble(autoCreateAble) {}

    bool AutoCreateAble;
};

template <class T>
concept HasAutoSingletonAttribute = requires {
    { T::autoSingleton } -> std::convertible_to<AutoSingletonAttribute>;
};

// Without the attribute, automatic creation is allowed.
template <class T>
constexpr bool IsAutoCreateAble() {
    if constexpr (HasAutoSingletonAttribute<T>) {
        return AutoSingletonAttribute(T::autoSingleton).AutoCreateAble;
    } else {
        return true;
    }
}
