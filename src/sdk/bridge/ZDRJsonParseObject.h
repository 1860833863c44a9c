#pragma once
// Base of the SDK's data records: their JSON form and their reading from
// answers. A record lists its properties once:
//
//     struct ZendriToolRect : Core::ZDRJsonParseObject<ZendriToolRect> {
//         int32_t left = 0, top = 0, right = 0, bottom = 0;
//         static constexpr auto JsonProperties() {
//             return std::tuple{Core::Property("left", &ZendriToolRect::left), ...};
//         }
//     };
//
// Writing: camel-case names (a leading run of capitals lower-cased, also for
// the keys of tables inside the record), enumerations as numbers, members
// equal to their type's default (0, false, empty text, empty table or list,
// nothing) left out, indented, text outside ASCII left as UTF-8. A member
// that must be able to say "nothing" apart from its default is a
// std::optional; nested records by value are always written; a nested
// record or list item held as std::shared_ptr is left out (or written as
// null in a list) when empty.
//
// Reading: property names match without regard to letter case; keys without
// a property are ignored; values convert as the answer conversions do
// (ParamConvert.h). A failed read logs "FromJson error: {0}" and gives a
// record of defaults.
#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/TextCompare.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK::Core {

template <class C, class M>
struct JsonProperty {
    const char* name;
    M C::*member;
};

template <class C, class M>
constexpr JsonProperty<C, M> Property(const char* name, M C::*member) {
    return {name, member};
}

template <class T>
class ZDRJsonParseObject;

// "URLValue" -> "urlValue", "ID" -> "id", "Name" -> "name".
std::string CamelCase(std::string_view name);

namespace detail {

std::string WriteRecordJson(const ParamTable& table);
bool ReadRecordText(std::string_view text, ParamValue& out, std::string& error);
ParamTable ReadRecordTable(const std::string& json);
void LogFromJsonError(const std::string& error);
ParamTable CamelCaseKeys(const ParamTable& table);
ParamValue CamelCaseKeys(const ParamValue& value);

template <class M>
struct IsOptional : std::false_type {};
template <class M>
struct IsOptional<std::optional<M>> : std::true_type {};
template <class M>
struct IsShared : std::false_type {};
template <class M>
struct IsShared<std::shared_ptr<M>> : std::true_type {};
template <class M>
struct IsVector : std::false_type {};
template <class M>
struct IsVector<std::vector<M>> : std::true_type {};

template <class M>
concept Record = std::is_base_of_v<ZDRJsonParseObject<M>, M>;

// The value to write, or nothing when the member is left out.
template <class M>
std::optional<ParamValue> ToParam(const M& value);

template <class M>
ParamValue ToParamAlways(const M& value);

template <class M>
void FromParam(const ParamValue& value, M& out);

template <class T>
ParamTable RecordToTable(const T& record) {
    ParamTable table;
    std::apply(
        [&](const auto&... property) {
            (
                [&] {
                    if (auto written = ToParam(record.*(property.member)))
                        table.Set(CamelCase(property.name), std::move(*written));
                }(),
                ...);
        },
        T::JsonProperties());
    return table;
}

template <class T>
void RecordFromTable(const ParamTable& table, T& record) {
    for (const auto& entry : table) {
        std::apply(
            [&](const auto&... property) {
                // The first property of that name takes the value.
                (void)((Orvel::SameName(entry.key, property.name) &&
                        (FromParam(entry.value, record.*(property.member)), true)) ||
                       ...);
            },
            T::JsonProperties());
    }
}

template <class M>
std::optional<ParamValue> ToParam(const M& value) {
    if constexpr (IsOptional<M>::value) {
        if (!value) return std::nullopt;
        if constexpr (Record<typename M::value_type>) return ParamValue(RecordToTable(*value));
        auto written = ToParam(*value);
        // Present but default still says something: write it.
        return written ? std::move(written) : ToParamAlways(*value);
    } else if constexpr (IsShared<M>::value) {
        // A shared member is one the scripts fill in place: null is nothing.
        if (!value) return std::nullopt;
        return ToParamAlways(*value);
    } else if constexpr (Record<M>) {
        return ParamValue(RecordToTable(value));
    } else if constexpr (std::same_as<M, bool>) {
        if (!value) return std::nullopt;
        return ParamValue(value);
    } else if constexpr (std::is_enum_v<M>) {
        if (value == M{}) return std::nullopt;
        return ParamValue(static_cast<int64_t>(value));
    } else if constexpr (std::is_arithmetic_v<M>) {
        if (value == M{}) return std::nullopt;
        return ParamValue(value);
    } else if constexpr (std::same_as<M, std::string>) {
        if (value.empty()) return std::nullopt;
        return ParamValue(value);
    } else if constexpr (std::same_as<M, ParamTable>) {
        if (value.empty()) return std::nullopt;
        return ParamValue(CamelCaseKeys(value));
    } else if constexpr (std::same_as<M, ParamValue>) {
        if (value.IsNull()) return std::nullopt;
        return CamelCaseKeys(value);
    } else if constexpr (IsVector<M>::value) {
        if (value.empty()) return std::nullopt;
        ParamList list;
        list.reserve(value.size());
        for (const auto& item : value) list.push_back(ToParamAlways(item));
        return ParamValue(std::move(list));
    } else {
        static_assert(sizeof(M) == 0, "this member type has no JSON form");
    }
}

// A list item or a present optional: written even when it is the default.
template <class M>
ParamValue ToParamAlways(const M& value) {
    if constexpr (Record<M>) {
        return ParamValue(RecordToTable(value));
    } else if constexpr (std::is_enum_v<M>) {
        return ParamValue(static_cast<int64_t>(value));
    } else if constexpr (std::same_as<M, ParamTable>) {
        return ParamValue(CamelCaseKeys(value));
    } else if constexpr (IsOptional<M>::value || IsShared<M>::value) {
        return value ? ToParamAlways(*value) : ParamValue();
    } else if constexpr (IsVector<M>::value) {
        ParamList list;
        for (const auto& item : value) list.push_back(ToParamAlways(item));
        return ParamValue(std::move(list));
    } else if constexpr (std::same_as<M, ParamValue>) {
        return CamelCaseKeys(value);
    } else {
        return ParamValue(value);
    }
}

[[noreturn]] void ThrowWrongKind(const ParamValue& value, const char* wanted);

template <class M>
void FromParam(const ParamValue& value, M& out) {
    if constexpr (IsOptional<M>::value) {
        if (value.IsNull()) {
            out.reset();
            return;
        }
        typename M::value_type item{};
        FromParam(value, item);
        out = std::move(item);
    } else if (value.IsNull()) {
        // Nothing leaves the default.
        out = M{};
    } else if constexpr (IsShared<M>::value) {
        auto item = std::make_shared<typename M::element_type>();
        FromParam(value, *item);
        out = std::move(item);
    } else if constexpr (Record<M>) {
        const ParamTable* table = value.Get<ParamTable>();
        if (!table) ThrowWrongKind(value, "object");
        M record{};
        RecordFromTable(*table, record);
        out = std::move(record);
    } else if constexpr (std::same_as<M, bool>) {
        out = ReadFlag(value);
    } else if constexpr (std::is_enum_v<M>) {
        out = static_cast<M>(ReadInteger<std::make_signed_t<std::underlying_type_t<M>>>(value));
    } else if constexpr (std::is_floating_point_v<M>) {
        out = static_cast<M>(ReadDouble(value));
    } else if constexpr (std::is_integral_v<M> && std::is_signed_v<M>) {
        out = ReadInteger<M>(value);
    } else if constexpr (std::is_integral_v<M>) {
        const int64_t wide = ReadInt64(value);
        if (wide < 0 || static_cast<uint64_t>(wide) > std::numeric_limits<M>::max())
            ::Zendri::SDK::detail::ThrowIntegerOverflow(wide, std::numeric_limits<M>::digits);
        out = static_cast<M>(wide);
    } else if constexpr (std::same_as<M, std::string>) {
        if (value.Get<ParamTable>() || value.Get<ParamList>()) ThrowWrongKind(value, "text");
        out = ReadText(value);
    } else if constexpr (std::same_as<M, ParamTable>) {
        const ParamTable* table = value.Get<ParamTable>();
        if (!table) ThrowWrongKind(value, "object");
        out = *table;
    } else if constexpr (std::same_as<M, ParamValue>) {
        out = value;
    } else if constexpr (IsVector<M>::value) {
        const ParamList* list = value.Get<ParamList>();
        if (!list) ThrowWrongKind(value, "array");
        M items;
        items.reserve(list->size());
        for (const ParamValue& item : *list) FromParam(item, items.emplace_back());
        out = std::move(items);
    } else {
        static_assert(sizeof(M) == 0, "this member type has no JSON form");
    }
}

}  // namespace detail

template <class T>
class ZDRJsonParseObject {
public:
    std::string ToJson() const { return detail::WriteRecordJson(detail::RecordToTable(Self())); }
    // ToJson read back as a table.
    ParamTable ToTable() const { return detail::ReadRecordTable(ToJson()); }
    std::string ToString() const { return ToJson(); }

    // A text is read as a JSON object; a table is read the same way; nothing
    // gives nothing.
    static std::optional<T> FromJson(const ParamValue& value) {
        if (value.IsNull()) return std::nullopt;
        try {
            return Read(value);
        } catch (const std::exception& error) {
            // Conversions only: no script code runs while a record is read.
            detail::LogFromJsonError(error.what());
            return T{};
        }
    }

private:
    const T& Self() const { return static_cast<const T&>(*this); }

    static std::optional<T> Read(const ParamValue& value) {
        if (const std::string* text = value.Get<std::string>()) {
            ParamValue parsed;
            std::string error;
            if (!detail::ReadRecordText(*text, parsed, error)) throw std::runtime_error(error);
            if (parsed.IsNull()) return std::nullopt;
            return Read(parsed);
        }
        const ParamTable* table = value.Get<ParamTable>();
        if (!table) detail::ThrowWrongKind(value, "object");
        T record{};
        detail::RecordFromTable(*table, record);
        return record;
    }
};

}  // namespace Zendri::SDK::Core
