/*
 * Parses a JSON document once, keeps it with an optional block of binary bytes, and hands out
 * light views that look values up on demand. Create checks size, nesting and top-level type before
 * World adopts the asset; root() then gives the first view, from which GetNode and GetNodes reach
 * deeper ones. A view holds raw pointers to the asset and into its parsed document, plus a path
 * used for error texts. Getters share one pattern: Member finds the value, a type check rejects a
 * wrong one through Fail, and the rest converts it. Numeric arrays all pass through Numbers, which
 * reads them inline or from the binary bytes.
 */
#include "engine/DataAsset.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/JsonValue.h"
#include "engine/World.h"

namespace Orvel {

using nlohmann::json;

// Wraps the JSON type so the header needs no JSON include. Nodes point straight into this value,
// so it must not be changed or moved once views exist.
struct DataAsset::Document {
    json value;
};

namespace {

// Deep enough for any data the tools write; parsing stops before our stack
// would suffer for a hostile file.
constexpr int kMaxDepth = 64;

// Undoes the type erasure of DataNode::node_; the pointer must have come from a json value, as
// those set by root, GetNode and GetNodes do.
const json& Json(const void* node) {
    return *static_cast<const json*>(node);
}

bool IsInt32(const json& v) {
    // Non-negative literals parse as unsigned, and is_number_integer is true for them too. Testing
    // them first keeps a value above INT64_MAX from wrapping in the signed read below; 3000000000
    // is refused here because it exceeds 2147483647.
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t{INT32_MAX};
    // A number written with a fraction, even 1.0, is stored as floating point and is refused.
    if (!v.is_number_integer()) return false;
    const auto n = v.get<int64_t>();
    return n >= INT32_MIN && n <= INT32_MAX;
}

bool IsInt16(const json& v) {
    // IsInt32 comes first, so the int64 reads run on a value already known to be a small integer.
    return IsInt32(v) && v.get<int64_t>() >= INT16_MIN && v.get<int64_t>() <= INT16_MAX;
}

// Arrays report their length, since a wrong count is often the actual problem: [1, 2, 3] gives "an
// array of 3".
std::string TypeOf(const json& v) {
    return v.is_array() ? "an array of " + std::to_string(v.size()) : std::string(v.type_name());
}

// Little-endian values of the companion.
template <class T>
T ReadLittle(const uint8_t* at) {
    using Bits = std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>;
    Bits bits = 0;
    // Byte i supplies bits 8*i and up, so the bytes 34 12 (hex) give 0x1234 on a host of either
    // byte order. Reading bytewise also means the source needs no alignment.
    for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<Bits>(Bits{at[i]} << (8 * i));
    return std::bit_cast<T>(bits);
}

// What one element of a numeric array is made of.
template <class T>
struct Element;
template <>
struct Element<float> {
    static constexpr size_t kScalars = 1;
    using Scalar = float;
    static float From(const float* s) { return s[0]; }
};
template <>
struct Element<int32_t> {
    static constexpr size_t kScalars = 1;
    using Scalar = int32_t;
    static int32_t From(const int32_t* s) { return s[0]; }
};
template <>
struct Element<int16_t> {
    static constexpr size_t kScalars = 1;
    using Scalar = int16_t;
    static int16_t From(const int16_t* s) { return s[0]; }
};
template <>
struct Element<Vector2> {
    static constexpr size_t kScalars = 2;
    using Scalar = float;
    static Vector2 From(const float* s) { return {s[0], s[1]}; }
};
template <>
struct Element<Matrix4x4> {
    static constexpr size_t kScalars = 16;
    using Scalar = float;
    // Copies the 16 numbers in the order given, so that order must match how Matrix4x4 lays out
    // its cells in memory. bit_cast refuses to compile if the sizes differ.
    static Matrix4x4 From(const float* s) {
        Matrix4x4 m;
        std::array<float, 16> cells;
        std::memcpy(cells.data(), s, sizeof cells);
        m = std::bit_cast<Matrix4x4>(cells);
        return m;
    }
};

// The final branch stands for int16_t, the one remaining Scalar among the Element specializations;
// a new scalar type needs its own branch.
template <class S>
bool IsScalar(const json& v) {
    if constexpr (std::is_same_v<S, float>)
        return detail::IsFloatNumber(v);
    else if constexpr (std::is_same_v<S, int32_t>)
        return IsInt32(v);
    else
        return IsInt16(v);
}

}  // namespace

DataAsset* DataAsset::Create(std::string_view text, std::vector<uint8_t> companion,
                             std::string name) {
    // Captures name by reference, so it must not be called once name has been moved into the asset
    // below.
    auto fail = [&](const std::string& problem) {
        throw std::invalid_argument("DataAsset '" + name + "': " + problem);
    };
    if (companion.size() > kMaxCompanionSize)
        fail("a companion of " + std::to_string(companion.size()) + " bytes is too big");
    // Runs during parsing, so an over-deep document is abandoned early. The std::invalid_argument
    // it throws is not a json::exception and passes the catch below unchanged; returning true
    // keeps the parsed element.
    auto limitDepth = [&](int depth, json::parse_event_t, json&) {
        if (depth > kMaxDepth) fail("the JSON nests deeper than " + std::to_string(kMaxDepth));
        return true;
    };
    auto doc = std::make_unique<Document>();
    try {
        doc->value = json::parse(text.begin(), text.end(), limitDepth);
    } catch (const json::exception& e) {
        fail(std::string("malformed JSON: ") + e.what());
    }
    if (!doc->value.is_object())
        fail(std::string("the JSON must be an object, not ") + doc->value.type_name());
    // The constructor is private, so make_unique cannot call it. Adopt then takes ownership, and
    // the caller gets a plain pointer it must not delete.
    auto asset = std::unique_ptr<DataAsset>(
        new DataAsset(std::move(doc), std::move(companion), std::move(name)));
    return static_cast<DataAsset*>(World::Get().Adopt(std::move(asset)));
}

DataAsset::DataAsset(std::unique_ptr<Document> doc, std::vector<uint8_t> companion,
                     std::string name)
    : Object(std::move(name)), doc_(std::move(doc)), companion_(std::move(companion)) {}

DataAsset::~DataAsset() = default;

DataNode DataAsset::root() const {
    return DataNode(this, &doc_->value, {});
}

// Gives, for example, "DataAsset 'Level' at layers[2].shape", or just the asset part for the root,
// whose path is empty.
std::string DataNode::where() const {
    return "DataAsset '" + asset_->GetName() + "'" + (path_.empty() ? "" : " at " + path_);
}

void DataNode::Fail(std::string_view key, std::string_view problem) const {
    throw std::invalid_argument(where() + ": '" + std::string(key) + "' " + std::string(problem));
}

// Returns a pointer into the document, not a copy. Treating JSON null like a missing key here is
// what gives the getters the same answer for both.
const void* DataNode::Member(std::string_view key) const {
    const json& node = Json(node_);
    auto it = node.find(key);
    if (it == node.end() || it->is_null()) return nullptr;
    return &*it;
}

bool DataNode::Has(std::string_view key) const {
    return Member(key) != nullptr;
}

std::string DataNode::GetString(std::string_view key, std::string fallback) const {
    const void* m = Member(key);
    if (!m) return fallback;
    if (!Json(m).is_string()) Fail(key, "must be a string, not " + TypeOf(Json(m)));
    return Json(m).get<std::string>();
}

float DataNode::GetFloat(std::string_view key, float fallback) const {
    const void* m = Member(key);
    if (!m) return fallback;
    if (!detail::IsFloatNumber(Json(m)))
        Fail(key, "must be a number within the range of a float, not " + TypeOf(Json(m)));
    return Json(m).get<float>();
}

int32_t DataNode::GetInt(std::string_view key, int32_t fallback) const {
    const void* m = Member(key);
    if (!m) return fallback;
    if (!IsInt32(Json(m)))
        Fail(key, "must be an integer within the range of int32, not " + TypeOf(Json(m)));
    // The range check has already passed, so narrowing from int64 loses nothing.
    return static_cast<int32_t>(Json(m).get<int64_t>());
}

bool DataNode::GetBool(std::string_view key, bool fallback) const {
    const void* m = Member(key);
    if (!m) return fallback;
    if (!Json(m).is_boolean()) Fail(key, "must be true or false, not " + TypeOf(Json(m)));
    return Json(m).get<bool>();
}

Vector2 DataNode::GetVector2(std::string_view key, Vector2 fallback) const {
    // Needed before Numbers, which returns an empty list for an absent key; the size check would
    // then throw instead of giving the fallback.
    if (!Has(key)) return fallback;
    const auto v = Numbers<float>(key, "[x, y]");
    if (v.size() != 2) Fail(key, "must be [x, y], not " + std::to_string(v.size()) + " numbers");
    return {v[0], v[1]};
}

Rect DataNode::GetRect(std::string_view key, Rect fallback) const {
    if (!Has(key)) return fallback;
    // Going through Numbers means the four values may also be a companion reference with a count
    // of 4.
    const auto v = Numbers<float>(key, "[x, y, width, height]");
    if (v.size() != 4)
        Fail(key, "must be [x, y, width, height], not " + std::to_string(v.size()) + " numbers");
    return {v[0], v[1], v[2], v[3]};
}

std::optional<DataNode> DataNode::GetNode(std::string_view key) const {
    const void* m = Member(key);
    if (!m) return std::nullopt;
    if (!Json(m).is_object()) Fail(key, "must be an object, not " + TypeOf(Json(m)));
    // Extends the path with a dot, so "shape" inside "layers[2]" becomes "layers[2].shape";
    // directly under the root there is no leading dot.
    return DataNode(asset_, m, path_.empty() ? std::string(key) : path_ + "." + std::string(key));
}

std::vector<std::optional<DataNode>> DataNode::GetNodes(std::string_view key) const {
    std::vector<std::optional<DataNode>> nodes;
    const void* m = Member(key);
    if (!m) return nodes;
    const json& list = Json(m);
    if (!list.is_array()) Fail(key, "must be an array of objects, not " + TypeOf(list));
    nodes.reserve(list.size());
    const std::string base = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
    for (size_t i = 0; i < list.size(); ++i) {
        const json& item = list[i];
        if (item.is_null()) {
            // Keeps the empty slot, so result indices still match those in the JSON.
            nodes.emplace_back();
            continue;
        }
        if (!item.is_object())
            Fail(key, "must be an array of objects, but item " + std::to_string(i) + " is " +
                          TypeOf(item));
        nodes.emplace_back(DataNode(asset_, &item, base + "[" + std::to_string(i) + "]"));
    }
    return nodes;
}

// Element<T> tells how many scalars make one T and how to build it, so one body serves all five
// array getters. An absent or null key gives an empty vector. The template is defined in this
// source file, so it can be instantiated implicitly only from here.
template <class T>
std::vector<T> DataNode::Numbers(std::string_view key, const char* what) const {
    using E = Element<T>;
    using S = typename E::Scalar;
    std::vector<T> out;
    const void* m = Member(key);
    if (!m) return out;
    const json& v = Json(m);
    if (v.is_object()) {
        // {"bin": offset, "count": elements} into the companion.
        auto bin = v.find("bin");
        auto count = v.find("count");
        // The unsigned test rejects negative and fractional values, and the size test rejects
        // extra keys.
        const bool ok = v.size() == 2 && bin != v.end() && count != v.end() &&
                        bin->is_number_unsigned() && count->is_number_unsigned();
        if (!ok) Fail(key, "must name its companion bytes as {\"bin\": offset, \"count\": n}");
        const auto& bytes = asset_->companion();
        const uint64_t offset = bin->get<uint64_t>();
        const uint64_t n = count->get<uint64_t>();
        // The count is in elements, not bytes. With 100 companion bytes, offset 40 and 8-byte
        // Vector2 elements, (100 - 40) / 8 allows at most 7. The offset is compared first, so the
        // subtraction cannot wrap below zero.
        const uint64_t elementSize = sizeof(S) * E::kScalars;
        // n * elementSize cannot overflow once n is within the companion.
        if (offset > bytes.size() || n > (bytes.size() - offset) / elementSize)
            Fail(key, "reaches past the companion: " + std::to_string(n) + " x " +
                          std::to_string(elementSize) + " bytes at " + std::to_string(offset) +
                          " of " + std::to_string(bytes.size()));
        out.reserve(n);
        const uint8_t* at = bytes.data() + offset;
        std::array<S, E::kScalars> scalars;
        for (uint64_t i = 0; i < n; ++i) {
            for (auto& s : scalars) {
                s = ReadLittle<S>(at);
                at += sizeof(S);
            }
            out.push_back(E::From(scalars.data()));
        }
        return out;
    }
    // Inline: a flat list of numbers, or for Vector2 a list of [x, y].
    if (!v.is_array()) Fail(key, std::string("must be ") + what + ", not " + TypeOf(v));
    // The first item decides the form for the whole list, and mixing fails: a bare number is not a
    // pair, and a pair is not a scalar. A Vector2 list may therefore also be flat, as in [1, 2, 3,
    // 4].
    const bool pairs = std::is_same_v<T, Vector2> && !v.empty() && v[0].is_array();
    std::vector<S> flat;
    flat.reserve(v.size() * (pairs ? 2 : 1));
    for (const json& item : v) {
        if (pairs) {
            const bool ok =
                item.is_array() && item.size() == 2 && IsScalar<S>(item[0]) && IsScalar<S>(item[1]);
            if (!ok) Fail(key, std::string("must be ") + what + ", but holds " + TypeOf(item));
            flat.push_back(item[0].get<S>());
            flat.push_back(item[1].get<S>());
            continue;
        }
        if (!IsScalar<S>(item))
            Fail(key, std::string("must be ") + what + ", but holds " + TypeOf(item));
        flat.push_back(item.get<S>());
    }
    // Always passes for one-scalar types. For matrices, 32 numbers make two, while 33 leave a
    // remainder of 1 and are refused.
    if (flat.size() % E::kScalars != 0)
        Fail(key, "holds " + std::to_string(flat.size()) + " numbers, not whole groups of " +
                      std::to_string(E::kScalars));
    out.reserve(flat.size() / E::kScalars);
    // Steps one group at a time: a flat [1, 2, 3, 4] read as Vector2 gives (1, 2) and (3, 4).
    for (size_t i = 0; i < flat.size(); i += E::kScalars) out.push_back(E::From(flat.data() + i));
    return out;
}

// An empty result may mean an absent key or an empty array; Has tells them apart.
std::vector<float> DataNode::GetFloats(std::string_view key) const {
    return Numbers<float>(key, "an array of numbers");
}

std::vector<int32_t> DataNode::GetInts(std::string_view key) const {
    return Numbers<int32_t>(key, "an array of int32 integers");
}

std::vector<int16_t> DataNode::GetInt16s(std::string_view key) const {
    return Numbers<int16_t>(key, "an array of int16 integers");
}

std::vector<Vector2> DataNode::GetVector2s(std::string_view key) const {
    return Numbers<Vector2>(key, "an array of [x, y] pairs");
}

std::vector<Matrix4x4> DataNode::GetMatrices(std::string_view key) const {
    return Numbers<Matrix4x4>(key, "an array of 16 numbers per matrix");
}

}  // namespace Orvel
