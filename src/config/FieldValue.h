#pragma once
// One decoded field of a typed row. Which part holds the value follows the
// field's type:
//
//     INT of size 1, 2, 4      value.nValue
//     INT of size 8            value.n64Value
//     FLOAT                    value.fValue
//     BOOL                     value.bValue
//     STRING, TEXT             sValue (the file's UTF-8 bytes)
//     INT_ARRAY                Items<int32_t>() (sizes 1, 2, 4) or Items<int64_t>() (size 8)
//     BIG_INT                  Items<int64_t>()
//     FLOAT_ARRAY              Items<float>()
//     BOOL_ARRAY               Items<bool>()
//     STRING_ARRAY, TEXT_ARRAY Items<std::string>()
//
// Only the union member named for the type is set; reading another one is
// not defined. An array holds arraySize items; the rented array behind it
// may be longer.
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "config/TypedArrayPool.h"

namespace Framework {

union FieldValueUnion {
    int32_t nValue;
    int64_t n64Value;
    float fValue;
    bool bValue;
};

struct FieldValue {
    FieldValueUnion value{.n64Value = 0};
    std::string sValue;
    // The rented array of an array field; none for other fields and for an
    // array of count 0.
    std::variant<std::monostate, PooledArray<int32_t>, PooledArray<int64_t>, PooledArray<float>,
                 PooledArray<bool>, PooledArray<std::string>>
        array;
    int32_t arraySize = 0;

    // The arraySize items when the array holds T; empty otherwise.
    template <class T>
    std::span<const T> Items() const {
        const auto* held = std::get_if<PooledArray<T>>(&array);
        return held ? held->first(arraySize) : std::span<const T>();
    }

    // Back to no value, the array given back to its pool. The text keeps its
    // storage for the next decode.
    void Clear() {
        std::visit(
            [](auto& held) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(held)>, std::monostate>) {
                    using Item = std::decay_t<decltype(*held.items.get())>;
                    TypedArrayPool<Item>::Shared().Return(std::move(held));
                }
            },
            array);
        array = std::monostate{};
        arraySize = 0;
        value.n64Value = 0;
        sValue.clear();
    }
};

}  // namespace Framework
