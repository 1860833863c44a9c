#pragma once
// The key-value table of every SDK request, reply and answer: the host-side
// form of one JSON object. Keys are texts; values are nothing, a flag, a
// 64-bit integer, a double, a text, a list or a nested table. Requests may
// also carry unsigned integers beyond the signed range and 32-bit floats, which
// the bridge's writer prints in their own forms (see BridgeJson.h).
//
//     ParamTable params{{"callback", 101}, {"options", ParamTable{{"debug", true}}}};
//     params.Set("name", "中");
//     int32_t code = ReadInt(params["code"]);   // ParamConvert.h; absent reads as nothing
//
// Entries keep the order they were first set in (a replaced key keeps its
// place), so what the writer prints is deterministic. Plain values: copying
// a table copies it deeply.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace Zendri::SDK {

class ParamValue;
using ParamList = std::vector<ParamValue>;

class ParamTable {
public:
    struct Entry;
    using Entries = std::vector<Entry>;

    ParamTable() = default;
    ParamTable(std::initializer_list<Entry> entries);
    ParamTable(const ParamTable&);
    ParamTable(ParamTable&&) noexcept;
    ParamTable& operator=(const ParamTable&);
    ParamTable& operator=(ParamTable&&) noexcept;
    ~ParamTable();

    // Adds the entry, or replaces the value of an existing key in its place.
    void Set(std::string_view key, ParamValue value);
    // The value under the key; a shared nothing when the key is absent.
    const ParamValue& operator[](std::string_view key) const;
    const ParamValue* Find(std::string_view key) const;
    ParamValue* Find(std::string_view key);
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // True when the key was there.
    bool Remove(std::string_view key);
    void Clear();

    std::size_t size() const;
    bool empty() const;
    Entries::const_iterator begin() const;
    Entries::const_iterator end() const;

    bool operator==(const ParamTable& other) const;

private:
    Entries entries_;
};

class ParamValue {
public:
    enum class Kind { Null, Bool, Int, UInt, Float, Double, Text, List, Table };

    ParamValue() = default;
    ParamValue(std::nullptr_t) {}
    template <class B>
    requires std::same_as<B, bool> ParamValue(B v) : v_(v) {}
    // A single character travels as a one-character text.
    ParamValue(char c) : v_(std::string(1, c)) {}
    template <std::signed_integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>) ParamValue(I v)
        : v_(static_cast<int64_t>(v)) {}
    // Unsigned numbers that fit the signed range are plain integers; only the
    // top half of the 64-bit range keeps a kind of its own.
    template <std::unsigned_integral U>
    requires(!std::same_as<U, bool> && !std::same_as<U, char>) ParamValue(U v) {
        if (static_cast<uint64_t>(v) <= static_cast<uint64_t>(INT64_MAX))
            v_ = static_cast<int64_t>(v);
        else
            v_ = static_cast<uint64_t>(v);
    }
    ParamValue(float v) : v_(v) {}
    ParamValue(double v) : v_(v) {}
    ParamValue(const char* text) {
        if (text) v_ = std::string(text);
    }
    ParamValue(std::string text) : v_(std::move(text)) {}
    ParamValue(std::string_view text) : v_(std::string(text)) {}
    ParamValue(ParamList list) : v_(std::move(list)) {}
    ParamValue(ParamTable table) : v_(std::move(table)) {}
    // A list of texts, numbers or tables.
    template <class T>
    requires(!std::same_as<T, ParamValue> && std::constructible_from<ParamValue, const T&>)
        ParamValue(const std::vector<T>& items)
        : v_(ParamList(items.begin(), items.end())) {}
    // An enumeration has no name the bridge could write here: a facade puts in
    // the member's name as text, or the number as a 32-bit integer.
    template <class E>
    requires std::is_enum_v<E> ParamValue(E)
    = delete;

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool IsNull() const { return kind() == Kind::Null; }
    // "nothing", "boolean", "integer", "double", "text", "list" or "table".
    const char* TypeName() const;

    // The value when it is held as exactly this type (bool, int64_t, uint64_t,
    // float, double, std::string, ParamList, ParamTable); nullptr otherwise.
    template <class T>
    const T* Get() const {
        return std::get_if<T>(&v_);
    }
    template <class T>
    T* Get() {
        return std::get_if<T>(&v_);
    }

    bool operator==(const ParamValue& other) const { return v_ == other.v_; }

private:
    std::variant<std::monostate, bool, int64_t, uint64_t, float, double, std::string, ParamList,
                 ParamTable>
        v_;
};

struct ParamTable::Entry {
    std::string key;
    ParamValue value;

    bool operator==(const Entry& other) const = default;
};

// The value under the key of a table that may be missing: parse functions get
// the answer's table or nothing.
const ParamValue& Field(const ParamTable* table, std::string_view key);

}  // namespace Zendri::SDK
