#pragma once
// The text an enumeration member carries for the platform side (a language
// code such as "zh-CN"), or its name when it has none. An enumeration opts in
// by listing its members:
//
//     template <>
//     struct Zendri::SDK::EnumMembers<Language> {
//         static constexpr EnumMember<Language> list[] = {
//             {Language::ZhCN, "ZhCN", "zh-CN"}, {Language::Other, "Other", nullptr}};
//     };
//     EnumDescriptionHelper::EnumToDescription(Language::ZhCN);  // "zh-CN"
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Zendri::SDK {

template <class E>
struct EnumMember {
    E value;
    const char* name;
    // nullptr: the member has no description.
    const char* description;
};

template <class E>
struct EnumMembers;

class EnumDescriptionHelper {
public:
    EnumDescriptionHelper() = delete;

    // std::invalid_argument for a value that no member has.
    template <class E>
    requires std::is_enum_v<E>
    static std::string EnumToDescription(E value) {
        for (const EnumMember<E>& member : EnumMembers<E>::list) {
            if (member.value != value) continue;
            return member.description ? member.description : member.name;
        }
        throw std::invalid_argument("no member of the enumeration has the value " +
                                    std::to_string(static_cast<long long>(value)));
    }
};

}  // namespace Zendri::SDK
