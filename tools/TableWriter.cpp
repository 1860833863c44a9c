/*
 * Turns a table description into the bytes of one file, built wholly in memory: a length-prefixed
 * header, the page area with the rows, then the bucket and key tables of the primary key and the
 * indexes. Names, sizes and key settings are checked first, rows are encoded next, keys after
 * them, and the header last because it holds the sizes and offsets of the rest. Keys must follow
 * rows: they read cells without checking type, count or range, relying on the row pass to have
 * refused bad ones. A refused description leaves through Fail as a TableError, so no partial file
 * is returned.
 */
#include "TableWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "config/HashCodeUtil.h"

namespace Tools {

namespace {

using Framework::HashCodeUtil;
using FieldType = Framework::NativeConfigTable::FieldType;
namespace Format = Framework::NCTFormat;

// Bounds where a row begins, not where it ends, so the last row of a page may run past this
// offset.
constexpr int32_t kMaxRowStart = std::numeric_limits<uint16_t>::max();
constexpr int32_t kMaxKeyBlock = std::numeric_limits<uint16_t>::max();
// The header takes exactly Format::kLeadBytes bytes from this array. The extra element makes room
// for the literal's terminator, and elements beyond the literal are zero.
constexpr char kLeadBytes[Format::kLeadBytes + 1] = "NCTABLE";

[[noreturn]] void Fail(const std::string& message) {
    throw TableError(message);
}

bool IsKeyType(FieldType type) {
    return type == FieldType::INT || type == FieldType::STRING;
}

// Changes ASCII letters only and ignores the locale, so the bytes of multi-byte characters stay
// intact. Names that differ in the case of a non-ASCII letter remain different names.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// ---- bytes ----------------------------------------------------------------

class Bytes {
public:
    // The type of the argument sets the width in the file, so the casts at the call sites are part
    // of the format: dropping one changes how many bytes are written.
    template <class T>
    void Put(T value) {
        // Memory order is then file order: 258 as an int32_t is stored as 02 01 00 00.
        static_assert(std::endian::native == std::endian::little, "the format is little-endian");
        const size_t at = data_.size();
        data_.resize(at + sizeof(T));
        std::memcpy(data_.data() + at, &value, sizeof(T));
    }
    void PutBytes(std::string_view bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }
    void PutBytes(const std::vector<uint8_t>& bytes) {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
    }
    // The length counts bytes, not characters, and no terminator follows. An empty string is just
    // four zero bytes.
    void PutString(std::string_view text) {
        Put(static_cast<int32_t>(text.size()));
        PutBytes(text);
    }
    size_t Size() const { return data_.size(); }
    // Returned as a mutable reference so that a finished buffer can be moved out instead of
    // copied.
    std::vector<uint8_t>& Data() { return data_; }

private:
    std::vector<uint8_t> data_;
};

// Narrows without a check, so the value must already have passed CheckInteger for the same size;
// otherwise its high bits are lost silently.
void PutSized(Bytes& out, int64_t value, int32_t size) {
    switch (size) {
        case 1:
            out.Put(static_cast<int8_t>(value));
            return;
        case 2:
            out.Put(static_cast<int16_t>(value));
            return;
        case 4:
            out.Put(static_cast<int32_t>(value));
            return;
        default:
            out.Put(value);
            return;
    }
}

bool FitsSize(int64_t value, int32_t size) {
    // Eight bytes hold every int64_t. The shift below would reach the sign bit for this size and
    // give no usable limit.
    if (size == 8) return true;
    // For size 1 the limit is 1 << 7 = 128, so -128 to 127 pass and 128 is refused. Sizes are
    // signed throughout.
    const int64_t limit = int64_t{1} << (8 * size - 1);
    return value >= -limit && value < limit;
}

// ---- validation -----------------------------------------------------------

// A key field as the reader resolves it: by name, ignoring letter case.
const TableField& KeyField(const TableDescription& d, const std::string& name,
                           const std::string& where) {
    const std::string wanted = Lower(name);
    // At most one field can match, since CheckFields has refused names equal but for case. The
    // result refers into d.fields, which FieldPosition depends on.
    const auto it = std::find_if(d.fields.begin(), d.fields.end(),
                                 [&](const TableField& f) { return Lower(f.name) == wanted; });
    if (it == d.fields.end()) Fail(where + ": no field " + Quoted(name));
    if (!IsKeyType(it->type)) {
        Fail(where + ": key field " + Quoted(name) + " is " +
             Framework::NativeConfigTable::FieldTypeName(it->type) + ", not INT or STRING");
    }
    return *it;
}

// Works by pointer distance, so the field must be an element of d.fields itself; a copy would give
// a meaningless position.
size_t FieldPosition(const TableDescription& d, const TableField& field) {
    return static_cast<size_t>(&field - d.fields.data());
}

void CheckFields(const TableDescription& d) {
    std::unordered_set<std::string> seen;
    for (const TableField& field : d.fields) {
        const std::string where = "field " + Quoted(field.name);
        if (field.name.empty()) Fail("a field has no name");
        if (!Framework::NativeConfigTable::IsDecodable(field.type)) {
            Fail(where + ": unknown type " + std::to_string(static_cast<int32_t>(field.type)));
        }
        // Compared in lower case because KeyField looks names up that way: "Id" and "ID" together
        // would make a key ambiguous.
        if (!seen.insert(Lower(field.name)).second) Fail(where + ": the name repeats");
        // Types without a size must carry 0, BIG_INT included, although its items take 8 bytes;
        // PutValue supplies that width itself.
        const bool validSize = HasIntSize(field.type) ? (field.size == 1 || field.size == 2 ||
                                                         field.size == 4 || field.size == 8)
                                                      : field.size == 0;
        if (!validSize) {
            Fail(where + ": size " + std::to_string(field.size) +
                 (HasIntSize(field.type) ? " is not 1, 2, 4 or 8" : " applies to INT only"));
        }
    }
}

void CheckKeys(const TableDescription& d) {
    const bool keyed = d.primaryKey.has_value() || !d.indexes.empty();
    // Has to run before the keys are written, where row numbers from 1 upwards are cast to int16_t
    // without another check. Tables without keys skip this limit.
    if (keyed && d.rows.size() > static_cast<size_t>(Format::kMaxKeyedRow)) {
        Fail(std::to_string(d.rows.size()) +
             " rows, but keys reach rows 1 to 32767 only: a "
             "table with a primary key or an index holds at most 32767 rows");
    }
    if (d.primaryKey) {
        if (d.primaryKey->empty()) Fail("primaryKey: the field name is empty");
        // Called for its refusals only; the writers look the field up again.
        KeyField(d, *d.primaryKey, "primaryKey");
        // Zero passes, and WriteBuckets later replaces it with the number of entries.
        if (d.primaryKeyBuckets < 0) Fail("primaryKey: buckets must be 1 or more");
    }
    std::unordered_set<std::string> names;
    for (const TableIndex& index : d.indexes) {
        const std::string where = "index " + Quoted(index.name);
        // Index names are compared exactly, unlike field names, so two that differ only in case
        // are both accepted.
        if (!names.insert(index.name).second) Fail(where + ": the name repeats");
        if (index.fields.empty()) Fail(where + ": no key fields");
        for (const std::string& name : index.fields) KeyField(d, name, where);
        if (index.buckets < 0) Fail(where + ": buckets must be 1 or more");
    }
}

template <class T>
const T& Cell(const TableValue& value, const std::string& where, const char* expected) {
    // Tests the alternative held and converts nothing: an int64_t in a FLOAT field is refused, so
    // whole numbers there must already be stored as double.
    const T* held = std::get_if<T>(&value);
    if (!held) Fail(where + ": " + expected + " was expected");
    return *held;
}

template <class T>
void CheckCount(const std::vector<T>& items, const std::string& where) {
    // Comes before the count is cast to int16_t, which could not represent a larger one.
    if (items.size() > static_cast<size_t>(Format::kMaxArrayCount)) {
        Fail(where + ": " + std::to_string(items.size()) +
             " items, but an array holds at most 32767");
    }
}

void CheckInteger(int64_t value, int32_t size, const std::string& where) {
    if (!FitsSize(value, size)) {
        Fail(where + ": " + std::to_string(value) + " does not fit an integer of " +
             std::to_string(size) + " bytes");
    }
}

// ---- rows -----------------------------------------------------------------

void PutFloat(Bytes& out, double value, const std::string& where) {
    // The test is made after narrowing, so 1e39, finite as a double, becomes infinite and is
    // refused. NaN is refused too, while 0.1 is merely rounded and passes.
    const auto single = static_cast<float>(value);
    if (!std::isfinite(single)) {
        std::ostringstream text;
        text << value;
        Fail(where + ": " + text.str() + " does not fit a float");
    }
    out.Put(single);
}

void PutValue(Bytes& out, const TableValue& value, const TableField& field,
              const std::string& where) {
    switch (field.type) {
        case FieldType::INT: {
            const int64_t v = Cell<int64_t>(value, where, "an integer");
            CheckInteger(v, field.size, where);
            PutSized(out, v, field.size);
            return;
        }
        case FieldType::FLOAT: {
            const double v = Cell<double>(value, where, "a number");
            PutFloat(out, v, where);
            return;
        }
        case FieldType::STRING:
        case FieldType::TEXT:
            out.PutString(Cell<std::string>(value, where, "a string"));
            return;
        case FieldType::BOOL:
            out.Put(static_cast<uint8_t>(Cell<bool>(value, where, "true or false") ? 1 : 0));
            return;
        case FieldType::INT_ARRAY:
        case FieldType::BIG_INT: {
            const auto& items = Cell<std::vector<int64_t>>(value, where, "an integer array");
            CheckCount(items, where);
            // A BIG_INT field has size 0, so its item width cannot come from the field.
            const int32_t size = field.type == FieldType::BIG_INT ? 8 : field.size;
            out.Put(static_cast<int16_t>(items.size()));
            for (const int64_t item : items) {
                CheckInteger(item, size, where);
                PutSized(out, item, size);
            }
            return;
        }
        case FieldType::FLOAT_ARRAY: {
            const auto& items = Cell<std::vector<double>>(value, where, "a number array");
            CheckCount(items, where);
            out.Put(static_cast<int16_t>(items.size()));
            for (const double item : items) PutFloat(out, item, where);
            return;
        }
        case FieldType::STRING_ARRAY:
        case FieldType::TEXT_ARRAY: {
            const auto& items = Cell<std::vector<std::string>>(value, where, "a string array");
            CheckCount(items, where);
            out.Put(static_cast<int16_t>(items.size()));
            for (const std::string& item : items) out.PutString(item);
            return;
        }
        case FieldType::BOOL_ARRAY: {
            const auto& items = Cell<std::vector<bool>>(value, where, "a boolean array");
            CheckCount(items, where);
            out.Put(static_cast<int16_t>(items.size()));
            for (const bool item : items) out.Put(static_cast<uint8_t>(item ? 1 : 0));
            return;
        }
        default:
            break;
    }
    Fail(where + ": unknown field type");
}

// Counts rows from 1, matching the row numbers stored in the key blocks.
std::string RowWhere(size_t row, const TableField& field) {
    return "row " + std::to_string(row + 1) + ", field " + Quoted(field.name);
}

std::vector<uint8_t> EncodeRow(const TableDescription& d, size_t row) {
    const auto& values = d.rows[row];
    // Keeps the loop below inside d.fields, and also lets EncodeKey index a row by field position
    // without a check of its own.
    if (values.size() != d.fields.size()) {
        Fail("row " + std::to_string(row + 1) + ": " + std::to_string(values.size()) +
             " values for " + std::to_string(d.fields.size()) + " fields");
    }
    Bytes out;
    for (size_t i = 0; i < values.size(); ++i) {
        PutValue(out, values[i], d.fields[i], RowWhere(row, d.fields[i]));
    }
    // Data() yields an lvalue reference, so without the move the whole row would be copied.
    return std::move(out.Data());
}

struct PageHead {
    int32_t offset = 0;  // from the start of the page area
    int32_t size = 0;
    int32_t rowCount = 0;
};

// Page offsets are relative to the area, which lets pages be laid out before the header's length
// is known; WriteHeader adds the file position.
struct PageArea {
    Bytes bytes;
    std::vector<PageHead> pages;
};

// Rows packed 16 to a page: a 32-byte table of row starts, then the rows.
PageArea WritePages(const TableDescription& d) {
    PageArea area;
    // With 16 rows to a page, 20 rows give one page for rows 0 to 15 and one for rows 16 to 19,
    // whose rowCount is 4.
    for (size_t first = 0; first < d.rows.size(); first += Format::kRowsPerPage) {
        const size_t last = std::min(first + Format::kRowsPerPage, d.rows.size());
        // The table has its full length even on a short page. Unused slots stay 0, which is also
        // the first row's start, so only rowCount tells them apart.
        std::vector<uint16_t> starts(Format::kRowsPerPage, 0);
        Bytes rows;
        for (size_t r = first; r < last; ++r) {
            // Tests the start before the row is added. A 70,000-byte row is accepted as the last
            // of its page, but a row after it in that page is refused.
            if (rows.Size() > static_cast<size_t>(kMaxRowStart)) {
                Fail("row " + std::to_string(r + 1) + " would start " +
                     std::to_string(rows.Size()) + " bytes into its page, beyond 65535");
            }
            starts[r - first] = static_cast<uint16_t>(rows.Size());
            rows.PutBytes(EncodeRow(d, r));
        }
        PageHead head{static_cast<int32_t>(area.bytes.Size()), 0,
                      static_cast<int32_t>(last - first)};
        for (const uint16_t start : starts) area.bytes.Put(start);
        area.bytes.PutBytes(rows.Data());
        // The page size includes the table of row starts, whereas the starts themselves count from
        // the end of that table.
        const size_t size = area.bytes.Size() - static_cast<size_t>(head.offset);
        // Stopping here also keeps the next page's offset, which equals this size, within int32_t.
        if (area.bytes.Size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            Fail("the rows take more than 2 GiB");
        }
        head.size = static_cast<int32_t>(size);
        area.pages.push_back(head);
    }
    return area;
}

// ---- keys -----------------------------------------------------------------

// One key as stored in a key block, with its hash.
struct EncodedKey {
    std::string bytes;
    int32_t hash = 0;
};

// Adds one field to the key, encoded just as PutValue encodes the cell. An INT is hashed from its
// full 64-bit value, so 5 hashes alike in a 1-byte and an 8-byte field.
void AppendKey(EncodedKey& key, const TableValue& value, const TableField& field, bool first) {
    Bytes out;
    int32_t hash = 0;
    if (field.type == FieldType::INT) {
        const int64_t v = std::get<int64_t>(value);
        PutSized(out, v, field.size);
        hash = HashCodeUtil::GetHashCode(v);
    } else {
        const std::string& text = std::get<std::string>(value);
        out.PutString(text);
        hash = HashCodeUtil::GetHashCode(std::string_view(text));
    }
    key.bytes.append(reinterpret_cast<const char*>(out.Data().data()), out.Size());
    // The first hash is taken as it is, so a key of one field has the plain hash of its value;
    // combining starts with the second field.
    key.hash = first ? hash : HashCodeUtil::CombineHashCodes(key.hash, hash);
}

EncodedKey EncodeKey(const TableDescription& d, size_t row,
                     const std::vector<const TableField*>& keyFields) {
    EncodedKey key;
    for (size_t i = 0; i < keyFields.size(); ++i) {
        const TableField& field = *keyFields[i];
        // Follows the order of the key's field list, not the table's, so reordering an index's
        // fields changes the stored bytes.
        AppendKey(key, d.rows[row][FieldPosition(d, field)], field, i == 0);
    }
    return key;
}

// One key-block entry: the key and the rows it names.
struct KeyEntry {
    EncodedKey key;
    std::vector<int16_t> rows;
};

// The bucket table has 6 bytes for each bucket, an offset and a length, which lead into keysTable.
// A default-constructed section stands for an absent primary key and adds no bytes to the file.
struct KeySection {
    int32_t bucketCount = 0;
    std::vector<uint8_t> bucketTable;
    std::vector<uint8_t> keysTable;
    int32_t Size() const { return static_cast<int32_t>(bucketTable.size() + keysTable.size()); }
};

// Groups entries into buckets by hash and writes each bucket's key block;
// an index entry also carries its row count.
KeySection WriteBuckets(const std::vector<KeyEntry>& entries, int32_t buckets, bool isIndex,
                        const std::string& where) {
    KeySection section;
    // A table without rows still gets one empty bucket, which also keeps the modulo below from
    // dividing by zero.
    section.bucketCount =
        buckets > 0 ? buckets : std::max<int32_t>(1, static_cast<int32_t>(entries.size()));
    std::vector<std::vector<const KeyEntry*>> slots(static_cast<size_t>(section.bucketCount));
    for (const KeyEntry& entry : entries) {
        // The unsigned casts keep the slot in range for negative hashes: -1 becomes 4294967295,
        // and modulo 8 that is slot 7.
        slots[static_cast<uint32_t>(entry.key.hash) % static_cast<uint32_t>(section.bucketCount)]
            .push_back(&entry);
    }
    Bytes table, keys;
    for (size_t b = 0; b < slots.size(); ++b) {
        // The zero length marks the bucket as empty; offset 0 alone would not, because the first
        // block written starts there too.
        if (slots[b].empty()) {
            table.Put(int32_t{0});
            table.Put(uint16_t{0});
            continue;
        }
        Bytes block;
        block.Put(static_cast<int16_t>(slots[b].size()));
        for (const KeyEntry* entry : slots[b]) {
            block.PutBytes(entry->key.bytes);
            // A primary key omits the count because each of its entries has exactly one row.
            if (isIndex) block.Put(static_cast<int16_t>(entry->rows.size()));
            for (const int16_t row : entry->rows) block.Put(row);
        }
        // More buckets help only if several keys share this one. A single 4-byte index key with
        // 32,767 rows needs 2 + 4 + 2 + 65,534 = 65,542 bytes and is refused whatever the bucket
        // count.
        if (block.Size() > static_cast<size_t>(kMaxKeyBlock)) {
            Fail(where + ": bucket " + std::to_string(b) + " needs a key block of " +
                 std::to_string(block.Size()) + " bytes, beyond 65535" +
                 (slots[b].size() > 1 ? " (use more buckets)" : ""));
        }
        if (keys.Size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            Fail(where + ": the key blocks take more than 2 GiB");
        }
        // Offsets count from the start of the keys table, so they do not depend on where the
        // section lands in the file.
        table.Put(static_cast<int32_t>(keys.Size()));
        table.Put(static_cast<uint16_t>(block.Size()));
        keys.PutBytes(block.Data());
    }
    section.bucketTable = std::move(table.Data());
    section.keysTable = std::move(keys.Data());
    return section;
}

KeySection WritePrimaryKey(const TableDescription& d) {
    const TableField& field = KeyField(d, *d.primaryKey, "primaryKey");
    std::vector<KeyEntry> entries;
    entries.reserve(d.rows.size());
    std::unordered_map<std::string, size_t> firstRow;
    for (size_t r = 0; r < d.rows.size(); ++r) {
        EncodedKey key = EncodeKey(d, r, {&field});
        // Repeats are found by the encoded bytes, not the hash, so different keys with colliding
        // hashes are accepted and merely share a bucket.
        const auto [it, inserted] = firstRow.emplace(key.bytes, r);
        if (!inserted) {
            Fail("row " + std::to_string(r + 1) + ": primary key repeats row " +
                 std::to_string(it->second + 1));
        }
        entries.push_back({std::move(key), {static_cast<int16_t>(r + 1)}});
    }
    return WriteBuckets(entries, d.primaryKeyBuckets, false, "primaryKey");
}

KeySection WriteIndex(const TableDescription& d, const TableIndex& index) {
    std::vector<const TableField*> fields;
    for (const std::string& name : index.fields) {
        fields.push_back(&KeyField(d, name, "index " + Quoted(index.name)));
    }
    std::vector<KeyEntry> entries;
    std::unordered_map<std::string, size_t> entryOf;
    for (size_t r = 0; r < d.rows.size(); ++r) {
        EncodedKey key = EncodeKey(d, r, fields);
        // Maps a key to its position in entries, because pointers would dangle as the vector
        // grows. The length before each string keeps ("ab", "c") apart from ("a", "bc").
        const auto [it, inserted] = entryOf.emplace(key.bytes, entries.size());
        if (inserted) entries.push_back({std::move(key), {}});
        // Rows end up ascending within a key: kinds 0, 1, 0 give key 0 rows 1 and 3, and key 1 row
        // 2.
        entries[it->second].rows.push_back(static_cast<int16_t>(r + 1));
    }
    return WriteBuckets(entries, index.buckets, true, "index " + Quoted(index.name));
}

// ---- the file -------------------------------------------------------------

struct Layout {
    PageArea pages;
    KeySection primaryKey;
    std::vector<KeySection> indexes;
};

int32_t Narrow(size_t value) {
    if (value > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        Fail("the table file would be larger than 2 GiB");
    }
    return static_cast<int32_t>(value);
}

// The header block, with every file offset counted from `body`, the file
// offset where the page area starts. Its length does not depend on `body`.
Bytes WriteHeader(const TableDescription& d, const Layout& layout, size_t body) {
    Bytes h;
    h.PutBytes(std::string_view(kLeadBytes, Format::kLeadBytes));
    h.Put(d.version);
    h.PutString(d.name);

    h.Put(static_cast<int32_t>(d.fields.size()));
    for (const TableField& field : d.fields) {
        h.PutString(field.name);
        h.Put(static_cast<int32_t>(field.type));
        h.Put(static_cast<int8_t>(field.size));
    }

    const auto& pages = layout.pages.pages;
    // Rounds up so that a partly filled last extent is counted; with no pages the result is 0 and
    // the loop writes nothing.
    const size_t extents = (pages.size() + Format::kPagesPerExtent - 1) / Format::kPagesPerExtent;
    h.Put(Narrow(layout.pages.bytes.Size()));
    h.Put(Narrow(body));
    h.Put(static_cast<int32_t>(d.rows.size()));
    h.Put(static_cast<int32_t>(extents));
    for (size_t e = 0; e < extents; ++e) {
        const size_t first = e * Format::kPagesPerExtent;
        const size_t count = std::min<size_t>(Format::kPagesPerExtent, pages.size() - first);
        // Extents and pages are numbered from 1, and page numbers run on from one extent to the
        // next.
        h.Put(static_cast<int32_t>(e + 1));
        h.Put(Narrow(body + static_cast<size_t>(pages[first].offset)));
        h.Put(static_cast<int32_t>(count));
        for (size_t p = first; p < first + count; ++p) {
            h.Put(static_cast<int32_t>(p + 1));
            h.Put(Narrow(body + static_cast<size_t>(pages[p].offset)));
            h.Put(pages[p].size);
            h.Put(pages[p].rowCount);
        }
    }

    // Runs through the file in step with the order in which Write appends the sections. With the
    // body at 100, 200 bytes of pages and a 10-byte primary key, the key lies at 300 and the first
    // index at 310.
    size_t at = body + layout.pages.bytes.Size();
    const auto putSection = [&](const KeySection& section) {
        h.Put(section.Size());
        h.Put(Narrow(at));
        h.Put(section.bucketCount);
        // The same offset again: the bucket table opens the section, and the keys table follows
        // directly.
        h.Put(Narrow(at));
        h.Put(Narrow(at + section.bucketTable.size()));
        at += static_cast<size_t>(section.Size());
    };
    // Written even without a primary key: size and bucket count are then 0, the field name is
    // empty, and the running offset does not move.
    putSection(layout.primaryKey);
    h.PutString(d.primaryKey.value_or(""));

    h.Put(static_cast<int32_t>(d.indexes.size()));
    for (size_t i = 0; i < d.indexes.size(); ++i) {
        const KeySection& section = layout.indexes[i];
        h.Put(section.Size());
        h.Put(Narrow(at));
        h.PutString(d.indexes[i].name);
        h.Put(static_cast<int32_t>(d.indexes[i].fields.size()));
        // Names go out as the index spells them, which may differ in case from the field's own
        // name.
        for (const std::string& name : d.indexes[i].fields) h.PutString(name);
        h.Put(section.bucketCount);
        h.Put(Narrow(at));
        h.Put(Narrow(at + section.bucketTable.size()));
        at += static_cast<size_t>(section.Size());
    }
    return h;
}

}  // namespace

std::vector<uint8_t> TableWriter::Write(const TableDescription& d) {
    CheckFields(d);
    CheckKeys(d);
    Layout layout;
    layout.pages = WritePages(d);
    if (d.primaryKey) layout.primaryKey = WritePrimaryKey(d);
    for (const TableIndex& index : d.indexes) layout.indexes.push_back(WriteIndex(d, index));

    // The first pass only measures. Offsets take four bytes whatever their value, so the second
    // pass, given the real body position, has the same length.
    const size_t headerLength = WriteHeader(d, layout, 0).Size();
    const size_t body = Format::kHeaderLengthSize + headerLength;
    Bytes file;
    file.Put(Narrow(headerLength));
    file.PutBytes(WriteHeader(d, layout, body).Data());
    file.PutBytes(layout.pages.bytes.Data());
    // Must keep the order and layout WriteHeader assumed, or the offsets already written would
    // point into the wrong tables.
    const auto putSection = [&](const KeySection& section) {
        file.PutBytes(section.bucketTable);
        file.PutBytes(section.keysTable);
    };
    putSection(layout.primaryKey);
    for (const KeySection& section : layout.indexes) putSection(section);
    // Called for its refusal alone: the header's offsets check where sections start, not where the
    // last one ends.
    Narrow(file.Size());
    return std::move(file.Data());
}

}  // namespace Tools
