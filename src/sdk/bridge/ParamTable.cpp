/*
 * Keeps the entries of a table in one vector, in the order their keys were first set, and finds
 * them by a linear scan. Set is the only way to add an entry and looks for the key first, so keys
 * stay unique; equality relies on that. Reads of an absent key, or of a missing table through
 * Field, give one shared null value instead of failing.
 */
#include "sdk/bridge/ParamTable.h"

#include <algorithm>

namespace Zendri::SDK {

namespace {

const ParamValue& Nothing() {
    // Lives until the program ends, so references to it stay valid, and is const because all
    // absent reads share it.
    static const ParamValue nothing;
    return nothing;
}

}  // namespace

ParamTable::ParamTable(std::initializer_list<Entry> entries) {
    entries_.reserve(entries.size());
    // Going through Set settles duplicates: {a:1, b:2, a:3} gives a=3, b=2, with a still first.
    for (const Entry& entry : entries) Set(entry.key, entry.value);
}

// Defaulted here, where Entry is complete; the class body only declares it.
ParamTable::ParamTable(const ParamTable&) = default;
ParamTable::ParamTable(ParamTable&&) noexcept = default;
ParamTable& ParamTable::operator=(const ParamTable&) = default;
ParamTable& ParamTable::operator=(ParamTable&&) noexcept = default;
ParamTable::~ParamTable() = default;

void ParamTable::Set(std::string_view key, ParamValue value) {
    if (ParamValue* existing = Find(key)) {
        *existing = std::move(value);
        return;
    }
    // May move all entries, so pointers and references from earlier lookups must not be used after
    // adding a key.
    entries_.push_back({std::string(key), std::move(value)});
}

const ParamValue& ParamTable::operator[](std::string_view key) const {
    const ParamValue* value = Find(key);
    // An absent key and a stored null look the same here; Find or Contains tells them apart.
    return value ? *value : Nothing();
}

// Tables of the bridge hold a handful of keys: a scan beats hashing them.
const ParamValue* ParamTable::Find(std::string_view key) const {
    for (const Entry& entry : entries_)
        if (entry.key == key) return &entry.value;
    return nullptr;
}

ParamValue* ParamTable::Find(std::string_view key) {
    for (Entry& entry : entries_)
        if (entry.key == key) return &entry.value;
    return nullptr;
}

bool ParamTable::Remove(std::string_view key) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& entry) { return entry.key == key; });
    if (it == entries_.end()) return false;
    // Later entries move up in order, which makes pointers to them stale.
    entries_.erase(it);
    return true;
}

void ParamTable::Clear() {
    entries_.clear();
}
std::size_t ParamTable::size() const {
    return entries_.size();
}
bool ParamTable::empty() const {
    return entries_.empty();
}
ParamTable::Entries::const_iterator ParamTable::begin() const {
    return entries_.begin();
}
ParamTable::Entries::const_iterator ParamTable::end() const {
    return entries_.end();
}

// Key order carries no meaning: equal tables hold the same keys with equal values.
bool ParamTable::operator==(const ParamTable& other) const {
    // With unique keys, equal sizes and a match for each entry prove the key sets equal.
    if (entries_.size() != other.entries_.size()) return false;
    for (const Entry& entry : entries_) {
        const ParamValue* theirs = other.Find(entry.key);
        // The kinds must agree as well: the integer 1 does not equal the double 1.0.
        if (!theirs || !(*theirs == entry.value)) return false;
    }
    return true;
}

const char* ParamValue::TypeName() const {
    switch (kind()) {
        case Kind::Null:
            return "nothing";
        case Kind::Bool:
            return "boolean";
        case Kind::Int:
        case Kind::UInt:
            return "integer";
        case Kind::Float:
        case Kind::Double:
            return "double";
        case Kind::Text:
            return "text";
        case Kind::List:
            return "list";
        case Kind::Table:
            return "table";
    }
    return "value";
}

const ParamValue& Field(const ParamTable* table, std::string_view key) {
    return table ? (*table)[key] : Nothing();
}

}  // namespace Zendri::SDK
