#pragma once
// Readable type names for log lines and object names, taken from the
// compiler's own spelling of a template argument so nothing is demangled at
// run time.
#include <cstddef>
#include <string_view>

namespace TypeNameDetail {

template <class T>
constexpr std::string_view Signature() {
    return __PRETTY_FUNCTION__;
}

// g++: "... [with T = ns::Name; std::string_view = ...]"; clang: "... [T = ns::Name]".
constexpr std::string_view ExtractArgument(std::string_view signature) {
    constexpr std::string_view marker = "T = ";
    const std::size_t start = signature.find(marker);
    if (start == std::string_view::npos) return signature;
    std::string_view rest = signature.substr(start + marker.size());
    const std::size_t end = rest.find(';');
    if (end != std::string_view::npos) return rest.substr(0, end);
    const std::size_t bracket = rest.rfind(']');
    return bracket == std::string_view::npos ? rest : rest.substr(0, bracket);
}

// The part after the last "::" that is not inside template arguments or
// parentheses, so "ns::Box<a::B>" gives "Box<a::B>".
constexpr std::string_view StripNamespace(std::string_view name) {
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '<' || c == '(') ++depth;
        if (c == '>' || c == ')') --depth;
        if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return name.substr(start);
}

}  // namespace TypeNameDetail

// "Framework::FileSystem" for Framework::FileSystem.
template <class T>
constexpr std::string_view TypeName() {
    return TypeNameDetail::ExtractArgument(TypeNameDetail::Signature<T>());
}

// "FileSystem" for Framework::FileSystem.
template <class T>
constexpr std::string_view TypeNameWithoutNamespace() {
    return TypeNameDetail::StripNamespace(TypeName<T>());
}
