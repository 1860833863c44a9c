#pragma once
// The engine's access to classes on the platform side, by their full names:
//
//     Platform::AndroidJavaClass utils("com.orvel.androidplugin.AndroidUtils");
//     bool found = utils.CallStatic<bool>("IsFileExists", "LuaScripts/Lua/main.lua.bytes");
//
// Only static methods over simple values cross: booleans, 32- and 64-bit
// integers, floats, doubles, texts and opaque platform objects. The classes
// themselves are stand-ins registered here (the application's plugin classes
// are known from the start; tests and later subsystems register more). An
// unknown class, an unknown method, or arguments and results of the wrong
// types fail with Platform::JavaException. Safe from any thread.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace Platform {

// An object that lives on the platform side; the engine only hands it on.
class AndroidJavaObject {
public:
    virtual ~AndroidJavaObject() = default;
};

using JavaObjectRef = std::shared_ptr<AndroidJavaObject>;
using JavaValue =
    std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, JavaObjectRef>;

class JavaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name scripts and errors use for what a JavaValue holds.
std::string_view JavaTypeName(const JavaValue& value);

class AndroidJavaClass {
public:
    using StaticMethod = std::function<JavaValue(std::span<const JavaValue> args)>;
    using Methods = std::map<std::string, StaticMethod, std::less<>>;

    // Makes the class known under its full name, replacing an earlier class of
    // that name for the handles made from now on.
    static void Register(const std::string& className, Methods methods);
    static void Unregister(const std::string& className);

    // A handle of a registered class; JavaException
    // "java.lang.ClassNotFoundException: <name>" otherwise.
    explicit AndroidJavaClass(const std::string& className);

    const std::string& ClassName() const;

    template <class R = void, class... A>
    R CallStatic(std::string_view method, const A&... args) const {
        const std::array<JavaValue, sizeof...(A)> values{ToJava(args)...};
        JavaValue result = Invoke(method, values);
        if constexpr (!std::is_void_v<R>) return FromJava<R>(method, std::move(result));
    }

    // A registered class: its name and methods (the registry's bookkeeping).
    struct Entry;

private:
    JavaValue Invoke(std::string_view method, std::span<const JavaValue> args) const;
    [[noreturn]] void ThrowBadResult(std::string_view method, const JavaValue& result,
                                     std::string_view expected) const;

    static JavaValue ToJava(bool v) { return v; }
    static JavaValue ToJava(int32_t v) { return v; }
    static JavaValue ToJava(int64_t v) { return v; }
    static JavaValue ToJava(float v) { return v; }
    static JavaValue ToJava(double v) { return v; }
    static JavaValue ToJava(std::string_view v) { return std::string(v); }
    static JavaValue ToJava(const std::string& v) { return v; }
    static JavaValue ToJava(const char* v) { return std::string(v); }
    template <class O>
    requires std::is_base_of_v<AndroidJavaObject, O>
    static JavaValue ToJava(const std::shared_ptr<O>& v) { return JavaObjectRef(v); }

    template <class R>
    R FromJava(std::string_view method, JavaValue&& result) const;

    std::shared_ptr<const Entry> entry_;
};

template <class T>
struct IsSharedObject : std::false_type {};
template <class O>
struct IsSharedObject<std::shared_ptr<O>> : std::is_base_of<AndroidJavaObject, O> {};

template <class R>
R AndroidJavaClass::FromJava(std::string_view method, JavaValue&& result) const {
    if constexpr (IsSharedObject<R>::value) {
        using O = typename R::element_type;
        if (auto* object = std::get_if<JavaObjectRef>(&result)) {
            if (!*object) return nullptr;
            if (auto cast = std::dynamic_pointer_cast<O>(*object)) return cast;
        }
        ThrowBadResult(method, result, "object");
    } else {
        if (auto* value = std::get_if<R>(&result)) return std::move(*value);
        ThrowBadResult(method, result, JavaTypeName(JavaValue(R{})));
    }
}

// For the stand-ins' methods: the arguments as exactly these types, or
// JavaException naming the method.
template <class T>
T JavaArgument(std::span<const JavaValue> args, std::size_t index, std::string_view method) {
    if constexpr (IsSharedObject<T>::value) {
        if (auto* object = std::get_if<JavaObjectRef>(&args[index])) {
            if (!*object) return nullptr;
            if (auto cast = std::dynamic_pointer_cast<typename T::element_type>(*object))
                return cast;
        }
    } else {
        if (auto* value = std::get_if<T>(&args[index])) return *value;
    }
    throw JavaException("java.lang.IllegalArgumentException: " + std::string(method) +
                        ": argument " + std::to_string(index + 1) + " is " +
                        std::string(JavaTypeName(args[index])));
}

void CheckJavaArgumentCount(std::span<const JavaValue> args, std::size_t count,
                            std::string_view method);

template <class... T>
std::tuple<T...> JavaArguments(std::span<const JavaValue> args, std::string_view method) {
    CheckJavaArgumentCount(args, sizeof...(T), method);
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::tuple<T...>{JavaArgument<T>(args, I, method)...};
    }
    (std::index_sequence_for<T...>{});
}

}  // namespace Platform
