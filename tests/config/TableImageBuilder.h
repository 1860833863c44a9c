/*
 * Turns typed values or raw bytes into one table image: an int32 header length, the header, then
 * page data and key tables. Callers describe fields, then add rows and keys to a Builder through
 * chained calls, and Build lays the file out. The header holds file offsets that depend on its own
 * length, so Build first measures a trial header and then writes it again with the real body
 * start. Row bytes and row values sit in parallel lists: pages are cut from the first, key tables
 * computed from the second. Mismatched values surface as standard library exceptions, not as
 * format errors.
 */
#pragma once
// Builds configuration-table file images byte by byte for the row and key
// tests. Unlike the table writer it does what it is told, so a test can also
// make the malformed images the writer refuses: a bucket count of 0, page
// heads that break their rules, rows cut short.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "config/HashCodeUtil.h"
#include "config/NCTable.h"
#include "config/NativeConfigTable.h"

namespace TableImage {

using FieldType = Framework::NativeConfigTable::FieldType;

// One cell, by the field's type: int64 for INT, double for FLOAT, string for
// STRING and TEXT, bool for BOOL, vectors for the array types (int64 for
// INT_ARRAY and BIG_INT).
using Value = std::variant<int64_t, double, std::string, bool, std::vector<int64_t>,
                           std::vector<double>, std::vector<std::string>, std::vector<bool>>;

struct Field {
    std::string name;
    FieldType type;
    // Byte width of a stored integer, used for INT and INT_ARRAY and ignored for the other types'
    // data. The header copies it unchecked, while PutInt writes 8 bytes for a width other than 1,
    // 2 or 4, which is how a test gets a field of size 3 or 0.
    int8_t size = 0;
};

// Field names are looked up when the image is built, not here. Their order is the order of the key
// parts both in the combined hash and in the key blocks.
struct Index {
    std::string name;
    std::vector<std::string> fields;
    std::optional<int32_t> buckets = std::nullopt;  // default: one per distinct key
};

// Growing byte buffer with chained calls. The width written comes from the template argument, so
// callers spell it out: Put<int32_t>(1) adds four bytes, Put<uint8_t>(1) adds one. Values go out
// in the byte order of the machine running the tests.
class Bytes {
public:
    template <class T>
    Bytes& Put(T value) {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        data.insert(data.end(), raw, raw + sizeof(T));
        return *this;
    }
    // The length prefix counts bytes, not characters, and no terminator follows: "abc" takes 4 + 3
    // = 7 bytes.
    Bytes& Str(const std::string& text) {
        Put<int32_t>(static_cast<int32_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& Append(const std::vector<uint8_t>& more) {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
    // Overwrites bytes already written and does not grow the buffer, so at + sizeof(T) must not
    // exceed data.size().
    template <class T>
    void PatchAt(size_t at, T value) {
        std::memcpy(data.data() + at, &value, sizeof(T));
    }

    std::vector<uint8_t> data;
};

inline void PutInt(Bytes& out, int64_t value, int32_t size) {
    // Narrowing keeps the low bytes, so a value too large for the width wraps: 300 at size 1 is
    // stored as 44.
    switch (size) {
        case 1:
            out.Put<int8_t>(static_cast<int8_t>(value));
            break;
        case 2:
            out.Put<int16_t>(static_cast<int16_t>(value));
            break;
        case 4:
            out.Put<int32_t>(static_cast<int32_t>(value));
            break;
        default:
            out.Put<int64_t>(value);
            break;
    }
}

// The stored bytes of one value of the field.
inline void PutValue(Bytes& out, const Field& field, const Value& value) {
    // The value must hold the variant alternative that belongs to the field's type; otherwise
    // std::get throws std::bad_variant_access and no image is made.
    switch (field.type) {
        case FieldType::INT:
            PutInt(out, std::get<int64_t>(value), field.size);
            return;
        case FieldType::FLOAT:
            out.Put<float>(static_cast<float>(std::get<double>(value)));
            return;
        case FieldType::STRING:
        case FieldType::TEXT:
            out.Str(std::get<std::string>(value));
            return;
        case FieldType::BOOL:
            out.Put<uint8_t>(std::get<bool>(value) ? 1 : 0);
            return;
        case FieldType::INT_ARRAY:
        case FieldType::BIG_INT: {
            // BIG_INT shares this alternative with INT_ARRAY, but its items are 8 bytes wide
            // whatever the field's size says.
            const auto& items = std::get<std::vector<int64_t>>(value);
            // The count keeps the low 16 bits of the length: 40000 items are stored with the bit
            // pattern of -25536, which reads as 40000 again when taken as unsigned.
            out.Put<int16_t>(static_cast<int16_t>(items.size()));
            for (int64_t item : items)
                PutInt(out, item, field.type == FieldType::BIG_INT ? 8 : field.size);
            return;
        }
        case FieldType::FLOAT_ARRAY: {
            const auto& items = std::get<std::vector<double>>(value);
            out.Put<int16_t>(static_cast<int16_t>(items.size()));
            for (double item : items) out.Put<float>(static_cast<float>(item));
            return;
        }
        case FieldType::STRING_ARRAY:
        case FieldType::TEXT_ARRAY: {
            const auto& items = std::get<std::vector<std::string>>(value);
            out.Put<int16_t>(static_cast<int16_t>(items.size()));
            for (const std::string& item : items) out.Str(item);
            return;
        }
        case FieldType::BOOL_ARRAY: {
            const auto& items = std::get<std::vector<bool>>(value);
            out.Put<int16_t>(static_cast<int16_t>(items.size()));
            for (bool item : items) out.Put<uint8_t>(item ? 1 : 0);
            return;
        }
        // A type without a case adds no bytes, so the header declares a field for which the row
        // holds nothing.
        default:
            return;
    }
}

class Builder {
public:
    explicit Builder(std::vector<Field> fields) : fields_(std::move(fields)) {}

    Builder& Row(std::vector<Value> values) {
        Bytes row;
        // One value per field is needed, in field order: at() throws std::out_of_range when a
        // value is missing, while surplus values are kept but not written. The bytes are encoded
        // before the values are moved away.
        for (size_t i = 0; i < fields_.size(); ++i) PutValue(row, fields_[i], values.at(i));
        rows_.push_back(std::move(row.data));
        values_.push_back(std::move(values));
        return *this;
    }
    // A row of raw bytes (its key values, if any, taken from `keyValues`).
    Builder& RawRow(std::vector<uint8_t> bytes, std::vector<Value> keyValues = {}) {
        // The bytes are not compared with the fields. keyValues is indexed by field position, like
        // the values of Row, and must reach as far as the last key field; left empty, it works
        // only in a table without a primary key or index, since the key code reads it with at().
        rows_.push_back(std::move(bytes));
        values_.push_back(std::move(keyValues));
        return *this;
    }
    Builder& PrimaryKey(std::string field, std::optional<int32_t> buckets = std::nullopt) {
        // A second call replaces both the field and the bucket count. An explicit count, including
        // 0, is used as given; without one, Body takes the number of distinct keys.
        primaryKey_ = std::move(field);
        primaryBuckets_ = buckets;
        return *this;
    }
    Builder& AddIndex(Index index) {
        indexes_.push_back(std::move(index));
        return *this;
    }
    Builder& Name(std::string name) {
        name_ = std::move(name);
        return *this;
    }

    // The first four bytes hold the header length, so the body starts at 4 + length: a 100-byte
    // header puts the first page at offset 104. Header runs Body itself to learn the offsets, and
    // the Body call below repeats the same layout, which holds because both are const and depend
    // on bodyStart alone.
    std::vector<uint8_t> Build() const {
        // The header's length does not depend on the offsets in it.
        const size_t headerLength = Header(0).data.size();
        const auto bodyStart = static_cast<int32_t>(4 + headerLength);
        Bytes file;
        file.Put<int32_t>(static_cast<int32_t>(headerLength));
        file.Append(Header(bodyStart).data);
        file.Append(Body(bodyStart).data);
        return file.data;
    }

private:
    // Positions that Body finds while writing and Header then stores. The ix vectors run parallel
    // to indexes_, and the offsets count from the start of the file, not of the body.
    struct Layout {
        std::vector<int32_t> pageOffsets;  // file offsets of page data
        std::vector<int32_t> pageSizes;
        int32_t pkBuckets = 0, pkBucketTable = 0, pkKeys = 0;
        std::vector<int32_t> ixBuckets, ixBucketTable, ixKeys;
    };

    int32_t PageCount() const {
        // Rounds up: 17 rows give (17 + 15) / 16 = 2 pages.
        return rows_.empty()
                   ? 0
                   : static_cast<int32_t>((rows_.size() + kRowsPerPage - 1) / kRowsPerPage);
    }
    int32_t RowsInPage(int32_t page) const {
        // A full page except for the last one: with 20 rows, page 0 has 16 and page 1 has min(16,
        // 20 - 16) = 4. The page must be below PageCount(), or the result drops to zero or less.
        return std::min<int32_t>(kRowsPerPage,
                                 static_cast<int32_t>(rows_.size()) - page * kRowsPerPage);
    }

    // A page opens with 16 two-byte slots however few rows it has, so row data starts 32 bytes in.
    // Slot offsets count from that point: rows of 4 and 6 bytes give offsets 0 and 4 and a page of
    // 42 bytes.
    Bytes PageData(int32_t page) const {
        Bytes offsets;
        Bytes rows;
        const int32_t count = RowsInPage(page);
        for (int32_t slot = 0; slot < 16; ++slot) {
            // Unused slots hold 0, which is also the offset of the first row, so it is the row
            // count in the page record that tells them apart. The offset is taken before the row
            // is appended; the bytes of the preceding rows must fit 16 bits.
            offsets.Put<uint16_t>(static_cast<uint16_t>(slot < count ? rows.data.size() : 0));
            if (slot < count) rows.Append(rows_[static_cast<size_t>(page * kRowsPerPage + slot)]);
        }
        return offsets.Append(rows.data);
    }

    const Field& FieldNamed(const std::string& name) const {
        for (const Field& field : fields_)
            if (field.name == name) return field;
        throw std::invalid_argument("no field " + name);
    }
    size_t FieldIndex(const std::string& name) const {
        // The first field with the name wins. An unknown name throws, which is where a misspelled
        // key field shows up during Build.
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].name == name) return i;
        throw std::invalid_argument("no field " + name);
    }

    static int32_t HashOf(const Value& value) {
        // Integers are hashed as int64 whatever width the field stores. Key fields are thus
        // limited to integer and string values; another alternative makes std::get throw.
        if (const auto* i = std::get_if<int64_t>(&value))
            return Framework::HashCodeUtil::GetHashCode(*i);
        return Framework::HashCodeUtil::GetHashCode(std::get<std::string>(value));
    }
    static void PutKey(Bytes& out, const Field& field, const Value& value) {
        // An integer key takes the width of its field, the same as in the row data; other keys are
        // written as a length-prefixed string.
        if (field.type == FieldType::INT) return PutInt(out, std::get<int64_t>(value), field.size);
        out.Str(std::get<std::string>(value));
    }

    // Bucket table and key blocks of a key over `keyFields`; entries in row
    // order, rows of equal keys grouped (an index) or one per row (primary).
    void KeyTables(const std::vector<std::string>& keyFields, bool primary, int32_t buckets,
                   Bytes& bucketTable, Bytes& keys) const {
        std::vector<size_t> columns;
        for (const std::string& name : keyFields) columns.push_back(FieldIndex(name));
        // Distinct key tuples with their rows, in order of first appearance.
        std::vector<std::pair<std::vector<Value>, std::vector<int16_t>>> entries;
        for (size_t r = 0; r < values_.size(); ++r) {
            std::vector<Value> key;
            for (size_t c : columns) key.push_back(values_[r].at(c));
            // For a primary key the search is skipped, so a repeated key gets an entry of its own
            // for each row. For an index, an equal key tuple adds its row to the entry already
            // there.
            auto found = primary ? entries.end()
                                 : std::find_if(entries.begin(), entries.end(),
                                                [&](const auto& e) { return e.first == key; });
            if (found == entries.end()) {
                entries.push_back({key, {}});
                // push_back may move the entries and invalidate iterators, so the position is
                // taken anew.
                found = entries.end() - 1;
            }
            // Row numbers in key blocks start at 1 and are 16 bits wide.
            found->second.push_back(static_cast<int16_t>(r + 1));
        }
        std::map<int32_t, std::vector<size_t>> byBucket;
        for (size_t e = 0; e < entries.size(); ++e) {
            int32_t hash = 0;
            for (size_t k = 0; k < columns.size(); ++k) {
                const int32_t h = HashOf(entries[e].first[k]);
                // The first key's hash is used as it is, and later ones are folded in from left to
                // right, so a one-field key involves no combining.
                hash = k == 0 ? h : Framework::HashCodeUtil::CombineHashCodes(hash, h);
            }
            // The unsigned remainder keeps the bucket in range for negative hashes: -1 with 4
            // buckets gives 4294967295 % 4 = 3, where a signed remainder would give -1. A count of
            // 0 or less avoids the division, and the loop below then writes no bucket.
            const int32_t bucket = buckets <= 0
                                       ? 0
                                       : static_cast<int32_t>(static_cast<uint32_t>(hash) %
                                                              static_cast<uint32_t>(buckets));
            byBucket[bucket].push_back(e);
        }
        for (int32_t b = 0; b < buckets; ++b) {
            const auto found = byBucket.find(b);
            if (found == byBucket.end()) {
                // A bucket without keys still takes its 6 bytes, since buckets are found by
                // position. Offset 0 also belongs to the first block written, so the length of 0
                // is what marks the bucket empty.
                bucketTable.Put<int32_t>(0).Put<uint16_t>(0);
                continue;
            }
            Bytes block;
            // A block is its entry count followed by the entries. An index entry is key, row count
            // and row numbers; a primary entry leaves the row count out. One int32 primary key
            // makes 2 + 4 + 2 = 8 bytes.
            block.Put<int16_t>(static_cast<int16_t>(found->second.size()));
            for (size_t e : found->second) {
                for (size_t k = 0; k < columns.size(); ++k)
                    PutKey(block, fields_[columns[k]], entries[e].first[k]);
                if (!primary) block.Put<int16_t>(static_cast<int16_t>(entries[e].second.size()));
                for (int16_t row : entries[e].second) block.Put<int16_t>(row);
            }
            // The offset counts from the start of this key's blocks, so it must be read before the
            // block is appended.
            bucketTable.Put<int32_t>(static_cast<int32_t>(keys.data.size()))
                .Put<uint16_t>(static_cast<uint16_t>(block.data.size()));
            keys.Append(block.data);
        }
    }

    int32_t DistinctKeys(const std::vector<std::string>& keyFields) const {
        std::vector<std::vector<Value>> seen;
        for (const auto& row : values_) {
            std::vector<Value> key;
            for (const std::string& name : keyFields) key.push_back(row.at(FieldIndex(name)));
            if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
        }
        // At least one bucket, so a table without rows still gets a usable bucket table; a count
        // of 0 has to be asked for.
        return std::max<int32_t>(1, static_cast<int32_t>(seen.size()));
    }

    // Page data, then each key's bucket table and key blocks.
    Bytes Body(int32_t bodyStart, Layout* layout = nullptr) const {
        Layout local;
        // Build's own call needs only the bytes, so positions then go to a throwaway layout. A
        // layout passed in must be empty, because positions are appended to it.
        Layout& out = layout ? *layout : local;
        Bytes body;
        for (int32_t p = 0; p < PageCount(); ++p) {
            const Bytes page = PageData(p);
            out.pageOffsets.push_back(bodyStart + static_cast<int32_t>(body.data.size()));
            out.pageSizes.push_back(static_cast<int32_t>(page.data.size()));
            body.Append(page.data);
        }
        if (primaryKey_) {
            // value_or evaluates its argument first, so DistinctKeys runs, and can throw for rows
            // without key values, even when a count was given.
            out.pkBuckets = primaryBuckets_.value_or(DistinctKeys({*primaryKey_}));
            Bytes table, keys;
            KeyTables({*primaryKey_}, true, out.pkBuckets, table, keys);
            out.pkBucketTable = bodyStart + static_cast<int32_t>(body.data.size());
            body.Append(table.data);
            out.pkKeys = bodyStart + static_cast<int32_t>(body.data.size());
            body.Append(keys.data);
        }
        for (const Index& index : indexes_) {
            const int32_t buckets = index.buckets.value_or(DistinctKeys(index.fields));
            Bytes table, keys;
            KeyTables(index.fields, false, buckets, table, keys);
            out.ixBuckets.push_back(buckets);
            out.ixBucketTable.push_back(bodyStart + static_cast<int32_t>(body.data.size()));
            body.Append(table.data);
            out.ixKeys.push_back(bodyStart + static_cast<int32_t>(body.data.size()));
            body.Append(keys.data);
        }
        return body;
    }

    Bytes Header(int32_t bodyStart) const {
        Layout layout;
        // Run for the positions alone; the bytes it returns are dropped here.
        Body(bodyStart, &layout);
        Bytes h;
        for (int i = 0; i < 7; ++i) h.Put<uint8_t>(0);
        h.Put<int32_t>(1).Str(name_);
        h.Put<int32_t>(static_cast<int32_t>(fields_.size()));
        for (const Field& field : fields_)
            h.Str(field.name)
                .Put<int32_t>(static_cast<int32_t>(field.type))
                .Put<int8_t>(field.size);

        const int32_t pages = PageCount();
        // Pages are listed in groups of up to 64, rounded up: 65 pages make two extents, of 64 and
        // 1.
        const int32_t extents = (pages + 63) / 64;
        h.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(static_cast<int32_t>(rows_.size()));
        h.Put<int32_t>(extents);
        for (int32_t e = 0; e < extents; ++e) {
            const int32_t inExtent = std::min(64, pages - e * 64);
            h.Put<int32_t>(e + 1).Put<int32_t>(0).Put<int32_t>(inExtent);
            const bool last = e == extents - 1;
            for (int32_t p = 0; p < (last ? inExtent : 64); ++p) {
                const int32_t page = e * 64 + p;
                if (p >= inExtent) {
                    h.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0);
                    continue;
                }
                // Page numbers start at 1 in the file while the layout vectors start at 0. The
                // record is four int32 values: number, file offset, byte size and row count.
                h.Put<int32_t>(page + 1)
                    .Put<int32_t>(layout.pageOffsets[static_cast<size_t>(page)])
                    .Put<int32_t>(layout.pageSizes[static_cast<size_t>(page)])
                    .Put<int32_t>(RowsInPage(page));
            }
        }

        // Without a primary key the bucket count and both offsets keep their initial 0.
        h.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(layout.pkBuckets);
        h.Put<int32_t>(layout.pkBucketTable).Put<int32_t>(layout.pkKeys);
        h.Str(primaryKey_.value_or(""));

        h.Put<int32_t>(static_cast<int32_t>(indexes_.size()));
        for (size_t i = 0; i < indexes_.size(); ++i) {
            h.Put<int32_t>(0).Put<int32_t>(0).Str(indexes_[i].name);
            h.Put<int32_t>(static_cast<int32_t>(indexes_[i].fields.size()));
            for (const std::string& name : indexes_[i].fields) h.Str(name);
            // Body walked indexes_ in this same order, so position i belongs to this index.
            h.Put<int32_t>(layout.ixBuckets[i]).Put<int32_t>(layout.ixBucketTable[i]);
            h.Put<int32_t>(layout.ixKeys[i]);
        }
        return h;
    }

    std::vector<Field> fields_;
    std::vector<std::vector<uint8_t>> rows_;
    // Same length and order as rows_: element r describes the row whose number in the file is r +
    // 1.
    std::vector<std::vector<Value>> values_;
    std::optional<std::string> primaryKey_;
    std::optional<int32_t> primaryBuckets_;
    std::vector<Index> indexes_;
    std::string name_ = "test";
    // PageData writes its slots with a literal 16, so the two must change together.
    static constexpr int32_t kRowsPerPage = 16;
};

// A test-case name from a description: "row count 0" -> "row_count_0".
inline std::string CaseName(const char* what) {
    std::string name;
    // GoogleTest accepts only letters, digits and underscores in parameterized names. The cast
    // matters because isalnum is undefined for negative char values. Different descriptions can
    // collapse to one name, such as "a b" and "a-b".
    for (const char* c = what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// An open table over the image; raises what the header parse raises.
inline std::shared_ptr<Framework::NCTable> Open(const std::vector<uint8_t>& image) {
    auto table = std::make_shared<Framework::NCTable>();
    // The bytes go in first: LoadHeader takes no argument and parses what the table already holds.
    table->OpenBytes(image);
    table->LoadHeader();
    return table;
}

}  // namespace TableImage
