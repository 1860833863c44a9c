/*
 * Turns a binary bundle into linked type and protocol descriptions that can be looked up by name
 * or tag. The parser first gives every type its final address, then fills the types, resolves the
 * keys that point into them, and indexes names; protocols follow, and are sorted before anything
 * points at them. Errors travel as exceptions that gain context on the way up, and Schema::Parse
 * turns them into text. Names are copied, so the bundle may go once parsing ends, but pointers
 * from the lookups live only as long as the Schema.
 */
#include "native/SprotoSchema.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "native/SprotoWire.h"

namespace Native::Sproto {
namespace {

// Tags above this would need more skip words than a header can count.
constexpr int64_t kMaxFieldTag = 0xffff;
// Protocol::tag is 32 bits wide; this bound keeps the narrowing in ParseProtocol lossless.
constexpr int64_t kMaxProtocolTag = std::numeric_limits<int32_t>::max();

enum Buildin : int64_t { kInteger = 0, kBoolean = 1, kString = 2, kDouble = 3 };

// Thrown inside the parser only; Schema::Parse turns it into its error text.
struct SchemaError {
    std::string message;
};

// Being noreturn, it lets callers dereference an optional right after the check that fails on an
// empty one.
[[noreturn]] void Fail(std::string message) {
    throw SchemaError{std::move(message)};
}

// Fields before a malformed one have already reached onField when the error shows up, so whatever
// it stored counts only if this returns.
template <class OnField>
void ReadRecord(std::string_view bytes, const char* what, OnField&& onField) {
    const ReadResult result = ReadStruct(bytes, onField);
    if (result.error) Fail(std::string(what) + ": " + result.error);
}

// The views point into the array, which must outlive them. An empty array gives an empty list,
// which is how an absent list field reads. Counting first checks every length, so the loop behind
// it cannot stop early.
std::vector<std::string_view> Blobs(std::string_view array, const char* what) {
    const auto count = CountBlobs(array);
    if (!count) Fail(std::string(what) + ": truncated list");
    std::vector<std::string_view> blobs;
    blobs.reserve(*count);
    ForEachBlob(array, [&](std::string_view blob) { blobs.push_back(blob); });
    return blobs;
}

int64_t Integer(const WireField& field, const char* what) {
    const auto value = ReadInteger(field);
    if (!value) Fail(std::string(what) + ": malformed integer");
    return *value;
}

// Only an inline value will do, and anything but zero is true: field word 2 carries 0 (false),
// word 4 carries 1 (true).
bool Boolean(const WireField& field, const char* what) {
    if (!field.inlineValue) Fail(std::string(what) + ": malformed boolean");
    return *field.inlineValue != 0;
}

std::string_view Data(const WireField& field, const char* what) {
    if (field.inlineValue) Fail(std::string(what) + ": expected a string or list");
    return field.data;
}

// The meta-schema's field record as read, before it is checked.
struct FieldRecord {
    // The optionals keep an absent field apart from a zero one: buildin 0 is an integer, while no
    // buildin means a struct.
    std::optional<std::string_view> name;
    std::optional<int64_t> buildin;
    std::optional<int64_t> type;
    std::optional<int64_t> tag;
    std::optional<int64_t> key;
    bool array = false;
    bool map = false;
};

FieldRecord ReadFieldRecord(std::string_view bytes) {
    FieldRecord record;
    // Other tags come from newer parsers and are passed over.
    ReadRecord(bytes, "field", [&](const WireField& f) {
        if (f.tag == 0) record.name = Data(f, "field name");
        if (f.tag == 1) record.buildin = Integer(f, "field buildin");
        if (f.tag == 2) record.type = Integer(f, "field type");
        if (f.tag == 3) record.tag = Integer(f, "field tag");
        if (f.tag == 4) record.array = Boolean(f, "field array");
        if (f.tag == 5) record.key = Integer(f, "field key");
        if (f.tag == 6) record.map = Boolean(f, "field map");
    });
    return record;
}

// Counts one word per field plus the skip words in front of it, the gap divided by kMaxSkip and
// rounded up, just as StructWriter::SkipTo emits them. Tags 0, 1 and 5 leave gaps of 0, 0 and 3
// and need 1 + 1 + 2 = 4 words. Tags must ascend, or the gap goes negative.
std::size_t WordsFor(const std::vector<Field>& fields) {
    std::size_t words = 0;
    int64_t last = -1;
    for (const Field& field : fields) {
        const int64_t gap = field.tag - last - 1;
        words += static_cast<std::size_t>((gap + kMaxSkip - 1) / kMaxSkip) + 1;
        last = field.tag;
    }
    return words;
}

}  // namespace

// Fills one Schema through friend access. If it throws, the schema is left half built and has to
// be dropped, as Schema::Parse does.
class SchemaParser {
public:
    explicit SchemaParser(Schema& schema) : schema_(schema) {}

    void Parse(std::string_view bundle) {
        std::string_view types;
        std::string_view protocols;
        ReadRecord(bundle, "bundle", [&](const WireField& f) {
            if (f.tag == 0) types = Data(f, "type list");
            if (f.tag == 1) protocols = Data(f, "protocol list");
        });
        const auto typeBlobs = Blobs(types, "type list");
        // Sized in one step before any type is parsed: a field may refer to its own type or a
        // later one, and the addresses TypeAt hands out must not move.
        schema_.types_.resize(typeBlobs.size());
        for (std::size_t i = 0; i < typeBlobs.size(); ++i)
            ParseType(typeBlobs[i], schema_.types_[i]);
        // Runs after the loop above because the field vectors are complete only now, so pointers
        // to their elements stay valid.
        for (const PendingKey& pending : pending_) ResolveKey(pending);
        for (const Type& type : schema_.types_) {
            // The map's key is a view of type.name itself, so the name must not change from here
            // on.
            if (!schema_.typesByName_.emplace(type.name, &type).second) {
                Fail("type " + type.name + " defined twice");
            }
        }
        for (std::string_view blob : Blobs(protocols, "protocol list")) ParseProtocol(blob);
        IndexProtocols();
    }

private:
    // A key names a field of the element type, which may come later in the
    // bundle; keys are resolved once every type is read.
    struct PendingKey {
        Type* owner;
        std::size_t field;
        // Empty only for a map that names no key; ResolveKey then takes the element's first field.
        std::optional<int64_t> keyTag;
        bool map;
    };

    // The type behind the pointer may not be parsed yet, so callers here store the address without
    // reading through it.
    const Type* TypeAt(int64_t index) const {
        if (index < 0 || static_cast<uint64_t>(index) >= schema_.types_.size()) {
            Fail("type index " + std::to_string(index) + " out of range");
        }
        return &schema_.types_[static_cast<std::size_t>(index)];
    }

    void ParseType(std::string_view bytes, Type& type) {
        std::optional<std::string_view> name;
        std::string_view fields;
        ReadRecord(bytes, "type", [&](const WireField& f) {
            if (f.tag == 0) name = Data(f, "type name");
            if (f.tag == 1) fields = Data(f, "field list");
        });
        if (!name) Fail("type without a name");
        type.name = *name;
        try {
            const auto fieldBlobs = Blobs(fields, "field list");
            type.fields.reserve(fieldBlobs.size());
            for (std::string_view blob : fieldBlobs) AddField(type, ReadFieldRecord(blob));
            type.maxWords = WordsFor(type.fields);
            // The header counts words in 16 bits. A type using every tag from 0 to 0xffff needs
            // 65536 words, one too many.
            if (type.maxWords > kMaxWords) Fail("too many fields");
        } catch (SchemaError& error) {
            // The exception is caught by reference and rethrown as the same object, so prefixes
            // add up to texts like "type A: field b: bad tag".
            error.message = "type " + type.name + ": " + error.message;
            throw;
        }
    }

    void AddField(Type& type, const FieldRecord& record) {
        if (!record.name) Fail("field without a name");
        try {
            type.fields.push_back(
                MakeField(record, type.fields.empty() ? -1 : type.fields.back().tag));
        } catch (SchemaError& error) {
            error.message = "field " + std::string(*record.name) + ": " + error.message;
            throw;
        }
        if (record.key || record.map) {
            pending_.push_back({&type, type.fields.size() - 1, record.key, record.map});
        }
    }

    Field MakeField(const FieldRecord& record, int64_t previousTag) const {
        if (!record.tag || *record.tag < 0 || *record.tag > kMaxFieldTag) Fail("bad tag");
        // Equal tags fail too, so a tag is unique within its type.
        if (*record.tag <= previousTag) Fail("tags out of order");
        Field field;
        field.name = *record.name;
        field.tag = static_cast<int32_t>(*record.tag);
        field.array = record.array;
        SetType(field, record);
        // ResolveKey relies on this check when it dereferences structType.
        if ((record.key || record.map) && (!field.array || field.type != FieldType::Struct)) {
            Fail("only arrays of structs have a key");
        }
        return field;
    }

    // The record's type number depends on buildin: without one it is an index into the type list,
    // for an integer it is the decimal multiplier, and a missing multiplier becomes 0, a plain
    // integer.
    void SetType(Field& field, const FieldRecord& record) const {
        if (!record.buildin) {
            if (!record.type) Fail("no type");
            field.type = FieldType::Struct;
            field.structType = TypeAt(*record.type);
            return;
        }
        switch (*record.buildin) {
            case kInteger:
                field.type = FieldType::Integer;
                if (record.type && *record.type < 0) Fail("bad decimal precision");
                field.decimal = record.type.value_or(0);
                return;
            case kBoolean:
                field.type = FieldType::Boolean;
                return;
            case kString:
                field.type = FieldType::String;
                return;  // binary reads the same
            case kDouble:
                field.type = FieldType::Double;
                return;
            default:
                Fail("unknown builtin type " + std::to_string(*record.buildin));
        }
    }

    static const Field* FieldByTag(const Type& type, int64_t tag) {
        const auto it = std::find_if(type.fields.begin(), type.fields.end(),
                                     [&](const Field& f) { return f.tag == tag; });
        return it == type.fields.end() ? nullptr : &*it;
    }

    // Sets key, and for a map also value, to fields inside the element type. For an element with
    // fields id 0 and name 1, a map with key tag 1 gets key name and value id; without a key tag
    // it gets key id and value name.
    static void ResolveKey(const PendingKey& pending) {
        Field& field = pending.owner->fields[pending.field];
        const Type& element = *field.structType;
        const std::string what = "type " + pending.owner->name + ": field " + field.name;
        if (pending.map && element.fields.size() != 2) {
            Fail(what + ": map element " + element.name + " needs exactly two fields");
        }
        if (element.fields.empty()) Fail(what + ": element " + element.name + " has no key");
        field.key = pending.keyTag ? FieldByTag(element, *pending.keyTag) : &element.fields[0];
        if (!field.key) Fail(what + ": key is no field of " + element.name);
        // Only the key has to be a single builtin value; a map's value may be an array or a
        // struct.
        if (field.key->array || field.key->type == FieldType::Struct) {
            Fail(what + ": key " + field.key->name + " is not a builtin value");
        }
        if (pending.map) {
            field.value = field.key == &element.fields[0] ? &element.fields[1] : &element.fields[0];
        }
    }

    // Name and tag are required. A request or response that is absent leaves its pointer null.
    void ParseProtocol(std::string_view bytes) {
        Protocol protocol;
        std::optional<int64_t> tag;
        std::optional<std::string_view> name;
        ReadRecord(bytes, "protocol", [&](const WireField& f) {
            if (f.tag == 0) name = Data(f, "protocol name");
            if (f.tag == 1) tag = Integer(f, "protocol tag");
            if (f.tag == 2) protocol.request = TypeAt(Integer(f, "protocol request"));
            if (f.tag == 3) protocol.response = TypeAt(Integer(f, "protocol response"));
            if (f.tag == 4) protocol.confirm = Boolean(f, "protocol confirm");
        });
        if (!name) Fail("protocol without a name");
        protocol.name = *name;
        if (!tag || *tag < 0 || *tag > kMaxProtocolTag) {
            Fail("protocol " + protocol.name + ": bad tag");
        }
        protocol.tag = static_cast<int32_t>(*tag);
        schema_.protocols_.push_back(std::move(protocol));
    }

    // Sorting moves the protocols, so the name index, which holds their addresses and views of
    // their names, is built afterwards. The order also puts equal tags side by side for the
    // duplicate check and serves the binary search in FindProtocol.
    void IndexProtocols() {
        auto& protocols = schema_.protocols_;
        std::sort(protocols.begin(), protocols.end(),
                  [](const Protocol& a, const Protocol& b) { return a.tag < b.tag; });
        for (std::size_t i = 0; i < protocols.size(); ++i) {
            if (i > 0 && protocols[i].tag == protocols[i - 1].tag) {
                Fail("protocol tag " + std::to_string(protocols[i].tag) + " used twice");
            }
            if (!schema_.protocolsByName_.emplace(protocols[i].name, &protocols[i]).second) {
                Fail("protocol " + protocols[i].name + " defined twice");
            }
        }
    }

    Schema& schema_;
    std::vector<PendingKey> pending_;
};

// On a SchemaError the partial schema is destroyed and only the text returned. Other exceptions,
// such as a failed allocation, pass through.
Schema::ParseResult Schema::Parse(std::string_view bundle) {
    auto schema = std::make_unique<Schema>();
    try {
        SchemaParser(*schema).Parse(bundle);
    } catch (const SchemaError& error) {
        return {nullptr, error.message};
    }
    return {std::move(schema), {}};
}

const Type* Schema::FindType(std::string_view name) const {
    const auto it = typesByName_.find(name);
    return it == typesByName_.end() ? nullptr : it->second;
}

const Protocol* Schema::FindProtocol(std::string_view name) const {
    const auto it = protocolsByName_.find(name);
    return it == protocolsByName_.end() ? nullptr : it->second;
}

// The tag is compared at 64 bits, so a value outside the 32-bit range is simply not found instead
// of being cut down to a match.
const Protocol* Schema::FindProtocol(int64_t tag) const {
    const auto it = std::lower_bound(protocols_.begin(), protocols_.end(), tag,
                                     [](const Protocol& p, int64_t t) { return p.tag < t; });
    return it != protocols_.end() && it->tag == tag ? &*it : nullptr;
}

}  // namespace Native::Sproto
