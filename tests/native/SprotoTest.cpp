/*
 * Tests the sproto module: zero-packing, schema loading, encoding and decoding. The Message
 * builder assembles wire bytes by hand, and Bundle uses it to turn C++ descriptions of types and
 * protocols into a schema bundle. The Lua fixture loads such a bundle as the global `sp`, looks up
 * a type, then encodes and decodes tables with it. Further tests feed truncated, altered or
 * contradictory bytes and check the error text. Fields must be added to a Message in ascending tag
 * order, because each tag is written relative to the one before.
 */
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "native/NativeLuaFixture.h"
#include "native/SprotoPack.h"

namespace {

// An encoder of the wire format written apart from the module's, so that the
// module is checked against bytes it did not build itself.
class Message {
public:
    // Integers from 0 to 0x7ffe are stored in the field word as (value + 1) * 2, so 13 becomes 28,
    // or 0x1c. The result is even and never 0, which keeps it apart from skip words and from the
    // data marker. Others go to the data part.
    Message& Int(int tag, int64_t value) {
        if (value >= 0 && value < 0x7fff) return Word(tag, static_cast<uint16_t>((value + 1) * 2));
        // Negative numbers are never inline; -1 takes four data bytes, and values outside the
        // 32-bit range take eight.
        const bool narrow = value >= INT32_MIN && value <= INT32_MAX;
        return Data(tag, Little(static_cast<uint64_t>(value), narrow ? 4 : 8));
    }
    // Same form as small integers: false is (0 + 1) * 2 and true is (1 + 1) * 2.
    Message& Bool(int tag, bool value) { return Word(tag, value ? 4 : 2); }
    Message& Data(int tag, const std::string& bytes) {
        // Word 0 says that the value is in the data part. Those values carry no tag, so they must
        // be appended in the same order as their words.
        Word(tag, 0);
        data_ += Little(bytes.size(), 4) + bytes;
        return *this;
    }
    // A raw field word, for data no encoder would write.
    Message& Word(int tag, uint16_t word) {
        // Unused tags between two fields become odd words 2 * n - 1, where n is how many are
        // skipped. One word covers at most 0x8000 tags, as 0xffff. For tag 40000 in first place
        // the gap is 40000, giving 0xffff and then 2 * 7232 - 1 = 0x387f.
        for (int gap = tag - last_ - 1; gap > 0; gap -= 0x8000) {
            words_.push_back(static_cast<uint16_t>(2 * std::min(gap, 0x8000) - 1));
        }
        last_ = tag;
        words_.push_back(word);
        return *this;
    }
    std::string Bytes() const {
        // The count in front includes the skip words, not just the fields.
        std::string out = Little(words_.size(), 2);
        for (uint16_t word : words_) out += Little(word, 2);
        return out + data_;
    }

    // Writes the lowest byte first: Little(28, 2) gives 1c 00. Bytes above `size` are cut off,
    // which for negative numbers in four bytes leaves the 32-bit two's complement.
    static std::string Little(uint64_t value, int size) {
        std::string out;
        for (int i = 0; i < size; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
        return out;
    }

private:
    std::vector<uint16_t> words_;
    std::string data_;
    // Starting at -1 makes the gap before tag 0 come out as 0.
    int last_ = -1;
};

// Array content for strings and structs: each item has its own four-byte length. The length of the
// whole array is added by Message::Data.
std::string Blobs(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += Message::Little(item.size(), 4) + item;
    return out;
}

// Spaces are skipped wherever they stand, so test data can be grouped for reading.
std::string FromHex(std::string_view hex) {
    std::string out;
    std::string digits;
    for (char c : hex) {
        if (c == ' ') continue;
        digits.push_back(c);
        if (digits.size() == 2) {
            out.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return out;
}

// The schema bundle, written as the script-side parser writes it.
enum Buildin { kStruct = -1, kInteger = 0, kBoolean = 1, kString = 2, kDouble = 3 };

// One field of a schema type, given to FieldRecord in plain form.
struct FieldDef {
    std::string name;
    int tag;
    // kStruct is not written to the bundle; such a field is known by having a type index but no
    // builtin number.
    int buildin;
    int64_t type = -1;  // struct index or decimal precision; -1 for none
    bool array = false;
    // Tag of the element field by which an array of structs is indexed, -1 for none; 0 is a valid
    // tag.
    int key = -1;
    bool map = false;
};

struct TypeDef {
    std::string name;
    std::vector<FieldDef> fields;
};

// A protocol with its message types, given as indexes into the type list. -1 means that there is
// none, since index 0 is a real type.
struct ProtoDef {
    std::string name;
    int tag;
    int request = -1;
    int response = -1;
    bool confirm = false;
};

// Optional parts are left out instead of written with default values. The calls follow the tags
// from 0 to 6, as Message needs.
std::string FieldRecord(const FieldDef& f) {
    Message m;
    m.Data(0, f.name);
    if (f.buildin != kStruct) m.Int(1, f.buildin);
    if (f.type >= 0) m.Int(2, f.type);
    m.Int(3, f.tag);
    if (f.array) m.Bool(4, true);
    if (f.key >= 0) m.Int(5, f.key);
    if (f.map) m.Bool(6, true);
    return m.Bytes();
}

// Builds from the inside out, because each level's length must be known before it is wrapped:
// field records go into a type record, type records into the group. A protocol's indexes are
// written unchecked, which lets tests build contradictory schemas.
std::string Bundle(const std::vector<TypeDef>& types, const std::vector<ProtoDef>& protos = {}) {
    std::vector<std::string> typeRecords;
    for (const TypeDef& t : types) {
        std::vector<std::string> fields;
        for (const FieldDef& f : t.fields) fields.push_back(FieldRecord(f));
        // A type without fields still gets an empty field array, so the record keeps both parts.
        typeRecords.push_back(Message().Data(0, t.name).Data(1, Blobs(fields)).Bytes());
    }
    std::vector<std::string> protoRecords;
    for (const ProtoDef& p : protos) {
        Message m;
        m.Data(0, p.name).Int(1, p.tag);
        if (p.request >= 0) m.Int(2, p.request);
        if (p.response >= 0) m.Int(3, p.response);
        if (p.confirm) m.Bool(4, true);
        protoRecords.push_back(m.Bytes());
    }
    Message group;
    group.Data(0, Blobs(typeRecords));
    // Without protocols the second array is left out altogether.
    if (!protos.empty()) group.Data(1, Blobs(protoRecords));
    return group.Bytes();
}

// Types sorted by name, as the parser emits them; struct fields refer to
// them by index.
const std::vector<TypeDef> kAddressBook = {
    {"AddressBook", {{"person", 0, kStruct, 1, true, 1}, {"others", 1, kStruct, 1, true}}},
    {"Person",
     {{"name", 0, kString},
      {"id", 1, kInteger},
      {"email", 2, kString},
      {"phone", 3, kStruct, 2, true}}},
    {"Person.PhoneNumber", {{"number", 0, kString}, {"type", 1, kInteger}}},
};

// The examples of the format's own documentation.
const std::vector<TypeDef> kExamples = {
    {"Data",
     {{"numbers", 0, kInteger, -1, true},
      {"bools", 1, kBoolean, -1, true},
      {"number", 2, kInteger},
      {"bignumber", 3, kInteger},
      {"double", 4, kDouble},
      {"doubles", 5, kDouble, -1, true},
      {"fpn", 6, kInteger, 100}}},
    {"Person",
     {{"name", 0, kString},
      {"age", 1, kInteger},
      {"marital", 2, kBoolean},
      {"children", 3, kStruct, 1, true}}},
};

// Two ways to fill a Lua table from an array: `items` holds whole Item structs indexed by the
// field with tag 0, id, while `counts` is a map that pairs a Count's name directly with its n.
const std::vector<TypeDef> kBag = {
    {"Bag", {{"items", 0, kStruct, 2, true, 0}, {"counts", 1, kStruct, 1, true, -1, true}}},
    {"Count", {{"name", 0, kString}, {"n", 1, kInteger}}},
    {"Item", {{"id", 0, kInteger}, {"label", 1, kString}}},
};

class SprotoCore : public NativeTest::LuaState {
protected:
    void SetUp() override {
        // The base fixture creates the Lua state, so it has to run before the module can be
        // preloaded and required.
        LuaState::SetUp();
        Preload("sproto.core", Native::luaopen_sproto_core);
        // The helpers are Lua globals, because Run clears the stack before each chunk but leaves
        // globals in place.
        ASSERT_EQ(Run(R"(
            core = require "sproto.core"
            function hex(s)
                return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end))
            end
            -- Deep equality that also tells integers from floats.
            function same(a, b)
                if type(a) ~= type(b) then return false end
                if type(a) == "number" then return math.type(a) == math.type(b) and a == b end
                if type(a) ~= "table" then return a == b end
                for k, v in pairs(a) do if not same(v, b[k]) then return false end end
                for k in pairs(b) do if a[k] == nil then return false end end
                return true
            end
        )"),
                  "");
    }

    void SetBytes(const char* name, const std::string& bytes) {
        // Passing the length keeps NUL bytes, which binary messages are full of.
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_setglobal(L, name);
    }

    // Makes the global schema `sp` from the bundle.
    void LoadSchema(const std::string& bundle) {
        // The bytes also stay available to later chunks under this global name.
        SetBytes("bundle", bundle);
        ASSERT_EQ(Run("sp = core.newproto(bundle)"), "");
    }

    // Runs `chunk` expecting an error and answers its message.
    std::string ErrorOf(const std::string& chunk) {
        const std::string error = Run(chunk);
        // A chunk that succeeds yields an empty message, reported here together with the chunk.
        EXPECT_FALSE(error.empty()) << chunk;
        return error;
    }
};

// Packing takes groups of 8 bytes. A mask byte marks the non-zero ones, lowest bit first, and just
// those follow: 08 00 00 00 03 00 02 00 has bits 0, 4 and 6 set, giving 51 08 03 02.
TEST(SprotoPack, MatchesThePublishedExamples) {
    struct Case {
        std::string unpacked;
        std::string packed;
    };
    // Thirty bytes make three full groups and one of six bytes with two zeros added. They form a
    // single run: ff, then 03 for four groups, then the bytes as they are.
    const std::string dense(30, '\x8a');
    const Case cases[] = {
        {"", ""},
        {std::string(8, '\0'), FromHex("00")},
        {FromHex("08 00 00 00 03 00 02 00 19 00 00 00 aa 01 00 00"),
         FromHex("51 08 03 02 31 19 aa 01")},
        {dense, FromHex("ff 03") + dense + FromHex("00 00")},
        // Six non-zero bytes keep a run going; five end it.
        {FromHex("0102030405060708 010203040506 0000 0102030405 000000"),
         FromHex("ff 01 0102030405060708 010203040506 0000 1f 0102030405")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Native::Sproto::Pack(c.unpacked), c.packed);
        std::string padded = c.unpacked;
        // Packing does not record the original length, so unpacking gives whole groups; 30 bytes
        // come back as 32.
        padded.resize((padded.size() + 7) / 8 * 8, '\0');
        EXPECT_EQ(Native::Sproto::Unpack(c.packed), padded);
    }
}

TEST(SprotoPack, RoundTripsAndCapsRunsAt256Groups) {
    // This makes 257 full groups and one byte more. The run's count byte holds groups minus one,
    // so 256 groups are the most it can say.
    const std::string long_run(257 * 8 + 1, '\x11');
    const std::string packed = Native::Sproto::Pack(long_run);
    EXPECT_EQ(packed.substr(0, 2), FromHex("ff ff"));
    // The first run takes 2 + 2048 bytes. Group 257 then starts a run of its own with count 00,
    // and the lone byte after it is too sparse to join.
    EXPECT_EQ(packed.substr(2 + 256 * 8, 3), FromHex("ff 00 11"));

    // The fixed seed gives the same data on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::size_t size : {1u, 7u, 8u, 9u, 63u, 64u, 1000u, 4099u}) {
        std::string bytes(size, '\0');
        // Mostly zeros, mostly dense and mixed, to take every branch.
        for (int density : {10, 80, 100}) {
            // random() % 255 + 1 is never 0, so the density is the share of non-zero bytes; at 100
            // there are no zeros at all.
            for (char& c : bytes)
                c = static_cast<char>(
                    static_cast<int>(random() % 100) < density ? random() % 255 + 1 : 0);
            std::string padded = bytes;
            padded.resize((size + 7) / 8 * 8, '\0');
            EXPECT_EQ(Native::Sproto::Unpack(Native::Sproto::Pack(bytes)), padded) << size;
        }
    }
}

// The inputs stop after ff without a count, inside a single raw group, inside the second of two
// announced groups, after one of two bytes that mask 03 asks for, and after mask 80 with its byte
// absent.
TEST(SprotoPack, UnpackRefusesDataThatEndsInsideAGroup) {
    const std::string cases[] = {
        FromHex("ff"),
        FromHex("ff 00 01020304050607"),
        FromHex("ff 01 0102030405060708 01"),
        FromHex("03 01"),
        FromHex("00 80"),
    };
    for (const std::string& packed : cases) EXPECT_FALSE(Native::Sproto::Unpack(packed)) << packed;
}

TEST_F(SprotoCore, UnpackRaisesOnTruncatedData) {
    // The count byte 1 announces two groups, 16 bytes, but three follow. At the Lua level this is
    // a raised error, not a nil result.
    EXPECT_NE(ErrorOf(R"(core.unpack("\255\1abc"))").find("sproto.unpack: truncated"),
              std::string::npos);
}

TEST_F(SprotoCore, EncodesThePublishedExamplesByteForByte) {
    LoadSchema(Bundle(kExamples));
    struct Case {
        const char* type;
        const char* table;
        const char* hex;
    };
    // In the first case the count 3 is followed by 0000 for the name in the data part, 1c00 for 13
    // and 0200 for false, then the length 5 and "Alice". Integer arrays begin with an element
    // size: 0x15 is 1 + 5 * 4 bytes. The value 1.82 is stored as 182, so its word is 183 * 2 =
    // 0x16e, after a skip word 0x0b for six unused tags.
    const Case cases[] = {
        {"Person", R"({name = "Alice", age = 13, marital = false})",
         "0300 0000 1c00 0200 05000000 416c696365"},
        {"Person",
         R"({name = "Bob", age = 40, children = {{name = "Alice", age = 13}, {name = "Carol", age = 5}}})",
         "0400 0000 5200 0100 0000 03000000 426f62 26000000"
         "0f000000 0200 0000 1c00 05000000 416c696365"
         "0f000000 0200 0000 0c00 05000000 4361726f6c"},
        {"Data", "{numbers = {1, 2, 3, 4, 5}}",
         "0100 0000 15000000 04 01000000 02000000 03000000 04000000 05000000"},
        {"Data", "{numbers = {(1 << 32) + 1, (1 << 32) + 2, (1 << 32) + 3}}",
         "0100 0000 19000000 08 0100000001000000 0200000001000000 0300000001000000"},
        {"Data", "{bools = {false, true, false}}", "0200 0100 0000 03000000 000100"},
        {"Data", "{number = 100000, bignumber = -10000000000}",
         "0300 0300 0000 0000 04000000 a0860100 08000000 001cf4abfdffffff"},
        {"Data", "{double = 0.01171875, doubles = {0.01171875, 23.0, 4.0}}",
         "0300 0700 0000 0000 08000000 000000000000883f"
         "19000000 08 000000000000883f 0000000000003740 0000000000001040"},
        {"Data", "{fpn = 1.82}", "0200 0b00 6e01"},
    };
    for (const Case& c : cases) {
        std::string expected = c.hex;
        // The spaces separate the parts for the reader; the script's hex has none.
        std::erase(expected, ' ');
        // Each case is also decoded again: the bytes taken must equal the message length and the
        // table must match, before the hex is returned for comparison.
        const std::string chunk = std::string("local st = core.querytype(sp, '") + c.type +
                                  "') local t = " + c.table + R"(
            local bin = core.encode(st, t)
            local back, taken = core.decode(st, bin)
            if taken ~= #bin then return "took " .. taken .. " of " .. #bin end
            if not same(back, t) then return "decoded differently" end
            return hex(bin))";
        EXPECT_EQ(Eval(chunk), expected) << c.table;
    }
}

TEST_F(SprotoCore, RoundTripsAnAddressBookThroughPacking) {
    LoadSchema(Bundle(kAddressBook));
    // `person` is keyed by id, so its outer keys must equal the ids inside. Packing adds zeros up
    // to a multiple of 8; decode must stop at the message's own end and report the unpadded
    // length. The empty phone list and the empty name must survive as well.
    EXPECT_EQ(Eval(R"(
        local book = {
            person = {
                [10000] = {name = "Alice", id = 10000, phone = {{number = "123456789", type = 1},
                                                              {number = "87654321", type = 2}}},
                [20000] = {name = "Bob", id = 20000, email = "bob@example.com", phone = {}},
            },
            others = {{name = "Carol", id = -7}, {name = "", id = 0}},
        }
        local st = core.querytype(sp, "AddressBook")
        local bin = core.encode(st, book)
        local unpacked = core.unpack(core.pack(bin))
        if #unpacked % 8 ~= 0 or unpacked:sub(1, #bin) ~= bin then return "packing changed the data" end
        local back, taken = core.decode(st, unpacked)
        if taken ~= #bin then return "took " .. taken .. " of " .. #bin end
        return tostring(same(back, book))
    )"),
              "true");
}

TEST_F(SprotoCore, IntegersTakeTheShortestForm) {
    LoadSchema(Bundle(kAddressBook));
    // Person.id has tag 1: a header of two words, then a blob when not inline.
    EXPECT_EQ(Eval(R"(
        local st = core.querytype(sp, "Person")
        local cases = {
            {0, 6}, {0x7ffe, 6}, {0x7fff, 14}, {-1, 14}, {0x7fffffff, 14}, {-0x80000000, 14},
            {0x80000000, 18}, {-0x80000001, 18}, {math.maxinteger, 18}, {math.mininteger, 18},
        }
        for _, c in ipairs(cases) do
            local bin = core.encode(st, {id = c[1]})
            if #bin ~= c[2] then return c[1] .. " took " .. #bin end
            local back = core.decode(st, bin)
            if not same(back.id, c[1]) then return c[1] .. " came back as " .. tostring(back.id) end
        end
        if core.decode(st, core.encode(st, {id = 3.0})).id ~= 3 then return "3.0" end
        return "ok"
    )"),
              "ok");
}

TEST_F(SprotoCore, DecimalIntegersScaleAndRound) {
    LoadSchema(Bundle(kExamples));
    // The field has precision 100, so values are stored as whole hundredths: -2.5 becomes -250,
    // and 0.005 becomes 0.5, which rounds up to 1 and reads back as 0.01. Decoding gives a float
    // even for 3.
    EXPECT_EQ(Eval(R"(
        local st = core.querytype(sp, "Data")
        local function trip(v) return core.decode(st, core.encode(st, {fpn = v})).fpn end
        return string.format("%s %s %s %s", trip(1.82), trip(-2.5), trip(0.005), math.type(trip(3)))
    )"),
              "1.82 -2.5 0.01 float");
    // Multiplied by 100 this is far beyond a 64-bit integer, so it must be refused before it is
    // converted.
    EXPECT_NE(ErrorOf(R"(core.encode(core.querytype(sp, "Data"), {fpn = 1e300}))")
                  .find("Data.fpn: number out of range"),
              std::string::npos);
}

TEST_F(SprotoCore, EmptyArraysComeBackEmptyAndNilEndsAnArray) {
    LoadSchema(Bundle(kExamples));
    // An empty array is written as a field with no elements, not left out, so it returns as an
    // empty table instead of nil. The element after the nil hole is not sent.
    EXPECT_EQ(Eval(R"(
        local st = core.querytype(sp, "Data")
        local t = {numbers = {}, bools = {}, doubles = {}}
        if not same(core.decode(st, core.encode(st, t)), t) then return "empty arrays lost" end
        local back = core.decode(st, core.encode(st, {numbers = {1, 2, nil, 4}}))
        return tostring(same(back.numbers, {1, 2}))
    )"),
              "true");
}

TEST_F(SprotoCore, KeyedArraysAndMapsRoundTrip) {
    LoadSchema(Bundle(kBag));
    // The decoded tables are indexed by id and by name, not by position. Zero, negative values and
    // the empty string as a map key are ordinary entries.
    EXPECT_EQ(Eval(R"(
        local st = core.querytype(sp, "Bag")
        local bag = {
            items = {[5] = {id = 5, label = "five"}, [900000] = {id = 900000, label = "big"}},
            counts = {apple = 3, pear = 0, [""] = -1},
        }
        return tostring(same(core.decode(st, core.encode(st, bag)), bag))
    )"),
              "true");
    // An element that lacks its key cannot be placed.
    const std::string noKey =
        Message().Data(0, Blobs({Message().Data(1, "label").Bytes()})).Bytes();
    // The one Item in these bytes has a label but no id.
    SetBytes("bin", noKey);
    EXPECT_NE(ErrorOf(R"(core.decode(core.querytype(sp, "Bag"), bin))")
                  .find("sproto.decode Bag.items: element without its key id"),
              std::string::npos);
}

TEST_F(SprotoCore, EncodeRejectsValuesThatDoNotFit) {
    LoadSchema(Bundle(kAddressBook));
    struct Case {
        const char* table;
        const char* error;
    };
    // Messages name the type and field that failed. For a nested struct that is the inner type, so
    // the bad number is reported as Person.PhoneNumber.number, not by a path from the top.
    const Case cases[] = {
        {"{name = {}}", "sproto.encode Person.name: string expected, got table"},
        {"{id = 'x'}", "Person.id: integer expected, got string"},
        {"{id = 1.5}", "Person.id: integer expected, got a non-integral number"},
        {"{phone = 5}", "Person.phone: table expected, got number"},
        {"{phone = {5}}", "Person.phone: table expected, got number"},
        {"{phone = {{number = true}}}", "Person.PhoneNumber.number: string expected, got boolean"},
    };
    for (const Case& c : cases) {
        const std::string error =
            ErrorOf(std::string("core.encode(core.querytype(sp, 'Person'), ") + c.table + ")");
        EXPECT_NE(error.find(c.error), std::string::npos) << c.table << " -> " << error;
    }
    // A schema and a type are both userdata; passing the schema where a type belongs must be
    // noticed.
    EXPECT_NE(ErrorOf("core.encode(sp, {})").find("sproto.type expected"), std::string::npos);
}

// A field read may run the script's __index, which may raise: its error
// reaches the caller unchanged, and the message built so far is freed.
TEST_F(SprotoCore, EncodePassesOnAnErrorOfAFieldRead) {
    LoadSchema(Bundle(kAddressBook));
    // The name is present in the table, so __index runs for absent fields, after some output may
    // exist. Error level 0 adds no position, which allows an exact comparison.
    EXPECT_EQ(ErrorOf(R"(
        local t = setmetatable({name = string.rep("n", 200)},
                               {__index = function() error("refused by __index", 0) end})
        core.encode(core.querytype(sp, 'Person'), t))"),
              "refused by __index");
}

TEST_F(SprotoCore, EncodeStopsAtATableThatHoldsItself) {
    LoadSchema(Bundle(kExamples));
    // The table is its own child, so the encoder would go down for ever without a depth limit.
    EXPECT_NE(ErrorOf(R"(
        local t = {name = "loop"}
        t.children = {t}
        core.encode(core.querytype(sp, "Person"), t))")
                  .find("nested too deep"),
              std::string::npos);
    // Lua's truthiness is not applied: 1 is not taken for true.
    EXPECT_NE(ErrorOf(R"(core.encode(core.querytype(sp, "Person"), {marital = 1}))")
                  .find("Person.marital: boolean expected, got number"),
              std::string::npos);
}

TEST_F(SprotoCore, DecodeRefusesEveryTruncation) {
    LoadSchema(Bundle(kAddressBook));
    // Each shorter prefix must fail, the empty one included, because the count and the lengths
    // announce bytes that are no longer there. pcall keeps the loop going, and the search for the
    // module's name tells its own errors from others.
    EXPECT_EQ(Eval(R"(
        local st = core.querytype(sp, "AddressBook")
        local bin = core.encode(st, {
            person = {[1] = {name = "A", id = 1, phone = {{number = "5", type = 100000}}}},
            others = {{email = "e", id = -3}},
        })
        for n = 0, #bin - 1 do
            local ok, err = pcall(core.decode, st, bin:sub(1, n))
            if ok then return "prefix " .. n .. " decoded" end
            if not err:find("sproto.decode", 1, true) then return err end
        end
        return "ok"
    )"),
              "ok");
}

TEST_F(SprotoCore, DecodeRejectsMalformedData) {
    LoadSchema(Bundle(kExamples));
    struct Case {
        const char* type;
        std::string bytes;
        const char* error;
    };
    // The first entry announces a string of 0xffffffff bytes but holds one; the second announces
    // 65535 words. Further down, an array element claims 16 bytes with 2 present, an empty struct
    // element lacks even its two-byte count, and number arrays have an element size that is not
    // allowed or does not divide the content.
    const Case cases[] = {
        {"Person", FromHex("01 00 00 00 ff ff ff ff 41"), "Person: truncated data"},
        {"Person", FromHex("ff ff 00 00"), "Person: truncated header"},
        {"Person", FromHex("01"), "Person: truncated header"},
        {"Person", Message().Int(0, 5).Bytes(), "Person.name: unexpected small integer"},
        {"Person", Message().Data(1, "abc").Bytes(), "Person.age: integer of 3 bytes"},
        {"Person", Message().Data(2, "x").Bytes(), "Person.marital: boolean in the data part"},
        {"Person", Message().Int(3, 1).Bytes(), "Person.children: unexpected small integer"},
        {"Person", Message().Data(3, FromHex("10000000 0200")).Bytes(),
         "Person.children: truncated array"},
        {"Person", Message().Data(3, Blobs({""})).Bytes(), "Person: truncated header"},
        {"Data", Message().Data(0, FromHex("05 0102030405")).Bytes(),
         "Data.numbers: malformed array"},
        {"Data", Message().Data(0, FromHex("04 0102030405")).Bytes(),
         "Data.numbers: malformed array"},
        {"Data", Message().Data(5, FromHex("04 01020304")).Bytes(),
         "Data.doubles: malformed array"},
        {"Data", Message().Data(4, "1234").Bytes(), "Data.double: malformed double"},
    };
    for (const Case& c : cases) {
        // The bytes go in through a global, since spelling them inside the chunk would need
        // escaping.
        SetBytes("bin", c.bytes);
        const std::string error =
            ErrorOf(std::string("core.decode(core.querytype(sp, '") + c.type + "'), bin)");
        EXPECT_NE(error.find(std::string("sproto.decode ") + c.error), std::string::npos)
            << c.error << " -> " << error;
    }
}

TEST_F(SprotoCore, DecodeBoundsNesting) {
    LoadSchema(Bundle(kExamples));
    // Person.children nests a struct per level; the outermost is level 0.
    auto nested = [](int levels) {
        // Starts with the innermost Person and wraps it levels - 1 times, so nested(1) is a plain
        // message.
        std::string bin = Message().Int(1, 1).Bytes();
        for (int i = 1; i < levels; ++i) bin = Message().Data(3, Blobs({bin})).Bytes();
        return bin;
    };
    // With 65 levels the innermost is level 64, the last one allowed; one more wrapping is
    // refused.
    SetBytes("deepest", nested(65));
    SetBytes("deeper", nested(66));
    EXPECT_EQ(Run(R"(core.decode(core.querytype(sp, "Person"), deepest))"), "");
    EXPECT_NE(
        ErrorOf(R"(core.decode(core.querytype(sp, "Person"), deeper))").find("nested too deep"),
        std::string::npos);
}

TEST_F(SprotoCore, DecodeSkipsUnknownFieldsAndStartsWhereAsked) {
    LoadSchema(Bundle(kExamples));
    // Tags 7, 8 and 40000 are not in the schema, and reaching the last takes two skip words. Their
    // content must be passed over but still counted in the bytes taken.
    SetBytes("newer", Message().Data(0, "Ann").Data(7, "future").Int(8, 3).Int(40000, 9).Bytes());
    // Positions count from 1 as in Lua, so decoding starts at 3, behind "xy". The first message
    // takes 6 bytes: a count and two words. The second starts at 9 and takes 2 + 2 + 4 + 6 = 14.
    EXPECT_EQ(Eval(R"(
        local st = core.querytype(sp, "Person")
        local t, taken = core.decode(st, newer)
        if not same(t, {name = "Ann"}) or taken ~= #newer then return "unknown fields not skipped" end
        local a, b = core.encode(st, {age = 1}), core.encode(st, {name = "second"})
        local bin = "xy" .. a .. b
        local first, n = core.decode(st, bin, 3)
        local second, m = core.decode(st, bin, 3 + n)
        return string.format("%d %d %d %s", first.age, n, m, second.name)
    )"),
              "1 6 14 second");
    // A negative start does not count from the end, unlike in Lua's string functions.
    for (const char* start : {"0", "#bin + 2", "-1"}) {
        EXPECT_NE(ErrorOf(std::string(
                              "local bin = 'abc' core.decode(core.querytype(sp, 'Person'), bin, ") +
                          start + ")")
                      .find("start out of range"),
                  std::string::npos)
            << start;
    }
    // For three bytes, start 4 lies just behind the end. It is within range, but nothing is left
    // to hold a header.
    EXPECT_NE(
        ErrorOf("core.decode(core.querytype(sp, 'Person'), 'abc', 4)").find("truncated header"),
        std::string::npos);
}

TEST_F(SprotoCore, WideTagGapsTakeSeveralSkipWords) {
    LoadSchema(
        Bundle({{"Far", {{"a", 0, kInteger}, {"b", 40000, kInteger}, {"c", 65535, kInteger}}}}));
    // The lone b skips 40000 tags in two words, 0xffff for 32768 and 0x387f for the other 7232,
    // followed by 4 for the value 1. In the count these are three words.
    EXPECT_EQ(Eval(R"(
        local st = core.querytype(sp, "Far")
        local t = {a = 1, b = 2, c = 3}
        if not same(core.decode(st, core.encode(st, t)), t) then return "lost" end
        return hex(core.encode(st, {b = 1}))
    )"),
              "0300ffff7f380400");
}

TEST_F(SprotoCore, NewProtoRefusesEveryTruncation) {
    const std::string bundle = Bundle(kAddressBook, {{"login", 1, 1, 1}});
    SetBytes("bundle", bundle);
    // The whole bundle is loaded first, to prove that the failures below come from the cut. It
    // holds a protocol too, so cuts fall into that part as well.
    EXPECT_EQ(Eval(R"(
        assert(core.newproto(bundle))
        for n = 0, #bundle - 1 do
            local ok, err = pcall(core.newproto, bundle:sub(1, n))
            if ok then return "prefix " .. n .. " accepted" end
            if not err:find("sproto.newproto: ", 1, true) then return err end
        end
        return "ok"
    )"),
              "ok");
}

TEST_F(SprotoCore, NewProtoRejectsInconsistentSchemas) {
    // With A as type 0 this type gets index 1, the index most struct fields below refer to.
    const TypeDef item = {"Item", {{"id", 0, kInteger}, {"label", 1, kString}, {"n", 2, kInteger}}};
    struct Case {
        std::string bundle;
        const char* error;
    };
    // Each bundle breaks one rule. Tags must rise, so using 3 twice is out of order. Keys belong
    // to arrays of structs and must name a builtin field of the element, which x fails when A
    // contains itself. Map elements have exactly two fields, but Item has three. The last two are
    // built directly with Message, because Bundle writes a string name for each type.
    const Case cases[] = {
        {"hello", "truncated"},
        {Bundle({{"A", {{"x", 0, kStruct, 7}}}}), "type A: field x: type index 7 out of range"},
        {Bundle({{"A", {{"x", 0, 9}}}}), "type A: field x: unknown builtin type 9"},
        {Bundle({{"A", {{"x", 0, kStruct}}}}), "type A: field x: no type"},
        {Bundle({{"A", {{"x", 3, kInteger}, {"y", 3, kInteger}}}}),
         "type A: field y: tags out of order"},
        {Bundle({{"A", {{"x", 70000, kInteger}}}}), "type A: field x: bad tag"},
        {Bundle({{"A", {{"x", 0, kInteger, -1, true, 0}}}}), "only arrays of structs have a key"},
        {Bundle({{"A", {{"x", 0, kStruct, 1, false, 0}}}, item}),
         "only arrays of structs have a key"},
        {Bundle({{"A", {{"x", 0, kStruct, 1, true, 5}}}, item}),
         "type A: field x: key is no field of Item"},
        {Bundle({{"A", {{"x", 0, kStruct, 1, true, -1, true}}}, item}),
         "map element Item needs exactly two fields"},
        {Bundle({{"A", {{"x", 0, kStruct, 0, true, 0}}}}), "key x is not a builtin value"},
        {Bundle({{"A", {}}, {"A", {}}}), "type A defined twice"},
        {Bundle({{"A", {}}}, {{"p", 1, 4}}), "type index 4 out of range"},
        {Bundle({{"A", {}}}, {{"p", 1}, {"q", 1}}), "protocol tag 1 used twice"},
        {Bundle({{"A", {}}}, {{"p", 1}, {"p", 2}}), "protocol p defined twice"},
        {Bundle({{"A", {}}}, {{"p", -5}}), "protocol p: bad tag"},
        {Message().Data(0, Blobs({Message().Data(1, "").Bytes()})).Bytes(), "type without a name"},
        {Message().Data(0, Blobs({Message().Int(0, 3).Bytes()})).Bytes(),
         "type name: expected a string"},
    };
    for (const Case& c : cases) {
        SetBytes("bundle", c.bundle);
        const std::string error = ErrorOf("core.newproto(bundle)");
        EXPECT_NE(error.find(std::string("sproto.newproto: ")), std::string::npos) << error;
        // The text must also say which type, field or protocol is at fault, so a rejection for
        // another reason does not pass.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.error << " -> " << error;
    }
}

TEST_F(SprotoCore, ProtocolAnswersByNameOrTag) {
    LoadSchema(
        Bundle(kAddressBook, {{"login", 1, 1, 1}, {"ping", 2, -1, -1, true}, {"push", 30, 2}}));
    // Asked by name the first result is the tag, asked by tag it is the name; the request and
    // response types follow. ping has no request, and its confirm flag gives true in place of a
    // response type, while push has neither a response nor the flag and gives nil. The extra
    // parentheses cut the results to one value for tostring.
    EXPECT_EQ(Eval(R"(
        local out = {}
        local tag, req, resp = core.protocol(sp, "login")
        out[#out + 1] = tag
        out[#out + 1] = core.decode(resp, core.encode(req, {name = "n"})).name
        out[#out + 1] = core.protocol(sp, 1)
        out[#out + 1] = table.concat({tostring(select(2, core.protocol(sp, "ping"))),
                                      tostring(select(3, core.protocol(sp, "ping")))}, ",")
        local name, _, none = core.protocol(sp, 30)
        out[#out + 1] = name .. "," .. tostring(none)
        out[#out + 1] = tostring((core.protocol(sp, "nope"))) .. "," .. tostring((core.protocol(sp, 99)))
        return table.concat(out, " ")
    )"),
              "1 n login nil,true push,nil nil,nil");
}

TEST_F(SprotoCore, TypesKeepTheirSchemaAlive) {
    SetBytes("bundle", Bundle(kAddressBook));
    // After the first line nothing but `st` refers to the schema, so the two collections would
    // free it if a type did not hold on to it. An unknown type name gives nil, not an error.
    // Further down the finalizer is called twice by hand, and the second call must find nothing
    // left to release.
    EXPECT_EQ(Eval(R"(
        local st = core.querytype(core.newproto(bundle), "Person")
        collectgarbage() collectgarbage()
        local missing = core.querytype(core.newproto(bundle), "Nobody")
        return core.decode(st, core.encode(st, {name = "kept"})).name .. " " .. tostring(missing)
    )"),
              "kept nil");
    // A finalizer that runs early (as when the state closes) leaves the types
    // refusing work instead of reading freed memory.
    EXPECT_NE(ErrorOf(R"(
        local sp = core.newproto(bundle)
        local st = core.querytype(sp, "Person")
        getmetatable(sp).__gc(sp)
        getmetatable(sp).__gc(sp)
        core.encode(st, {}))")
                  .find("schema already released"),
              std::string::npos);
}

TEST_F(SprotoCore, MutatedMessagesFailCleanly) {
    LoadSchema(Bundle(kAddressBook));
    // Six values are tried in each byte position, among them 0, 0xff and both sides of the sign
    // bit, so counts, field words and lengths all get damaged. Some changes still decode, which is
    // fine; an error has to come from the decoder. The same bytes go to newproto and unpack, where
    // any outcome is accepted as long as the process survives.
    EXPECT_EQ(Eval(R"(
        local st = core.querytype(sp, "AddressBook")
        local bin = core.encode(st, {
            person = {[7] = {name = "A", id = 7, email = "x", phone = {{number = "1", type = 2}}}},
            others = {{id = 100000}, {id = -1, name = "B"}},
        })
        for i = 1, #bin do
            for _, b in ipairs({0, 1, 2, 0x7f, 0x80, 0xff}) do
                local mutated = bin:sub(1, i - 1) .. string.char(b) .. bin:sub(i + 1)
                local ok, err = pcall(core.decode, st, mutated)
                if not ok and not err:find("sproto.decode", 1, true) then return err end
                pcall(core.newproto, mutated)
                pcall(core.unpack, mutated)
            end
        end
        return "ok"
    )"),
              "ok");
}

}  // namespace
