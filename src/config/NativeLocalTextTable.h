#pragma once
// The shape of the generated text tables, one per language: a text by its
// key.
#include <optional>
#include <string>

#include "config/GeneratedNativeTable.h"

namespace Logic {

template <class Derived>
class NativeLocalTextTable : public GeneratedNativeTable<Derived> {
public:
    using Field = NativeTableObject::Field;
    using Data = typename GeneratedNativeTable<Derived>::Data;

    struct Fields {
        std::optional<Field> key;
        std::optional<Field> DES;
    };

    using GeneratedNativeTable<Derived>::GeneratedNativeTable;

    void LoadTable() override {
        NativeTableObject::LoadTable();
        m_Fields = {.key = this->FieldOf("key"), .DES = this->FieldOf("DES")};
    }
    // Resolved at each load; all none before the first.
    const Fields& GetFields() const { return m_Fields; }

    bool GetPrimaryKey(const std::string& key, Data& data) {
        return this->FindPrimaryKey(LuaNative::KeyStruct(key), data);
    }

private:
    Fields m_Fields;
};

}  // namespace Logic
