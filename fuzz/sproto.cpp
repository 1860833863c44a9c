// Feeds each input to the "sproto.core" entry points that take outside bytes:
// unpack, decode against a fixed schema (as it is and after unpacking) and
// newproto. Errors are expected; anything a decode accepts must encode again
// and decode once more, or the harness aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <lua.hpp>

#include "native/NativeLibrary.h"

namespace {

// A small encoder of the wire format, enough to write the schema bundle.
class Message {
public:
    // Values from 0 to 0x7ffe travel inside the word as (value + 1) * 2, so 0 becomes 2 and 5
    // becomes 12. The added 1 keeps word 0 free to mean that the value is in the data part, where
    // negative and larger values go as eight little-endian bytes.
    Message& Int(int tag, int64_t value) {
        if (value >= 0 && value < 0x7fff) return Word(tag, static_cast<uint16_t>((value + 1) * 2));
        return Data(tag, Little(static_cast<uint64_t>(value), 8));
    }
    Message& Bool(int tag) { return Word(tag, 4); }
    // The zero word stands for the next unread piece of data_, so words and pieces must be
    // appended together and in the same order.
    Message& Data(int tag, const std::string& bytes) {
        Word(tag, 0);
        data_ += Little(bytes.size(), 4) + bytes;
        return *this;
    }
    std::string Bytes() const {
        std::string out = Little(words_.size(), 2);
        for (uint16_t word : words_) out += Little(word, 2);
        return out + data_;
    }
    static std::string Little(uint64_t value, int size) {
        std::string out;
        for (int i = 0; i < size; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
        return out;
    }

private:
    // Words carry no tag of their own; a reader counts them, so calls must come in rising tag
    // order. An odd word 2 * gap - 1 skips gap tags: writing tag 2 right after tag 0 first stores
    // 1. One word skips at most 0x8000 tags (0xffff), so a wider gap takes several.
    Message& Word(int tag, uint16_t word) {
        for (int gap = tag - last_ - 1; gap > 0; gap -= 0x8000) {
            words_.push_back(static_cast<uint16_t>(2 * (gap < 0x8000 ? gap : 0x8000) - 1));
        }
        last_ = tag;
        words_.push_back(word);
        return *this;
    }

    std::vector<uint16_t> words_;
    std::string data_;
    // Starting at -1 lets a first field with tag 0 follow without a skip word.
    int last_ = -1;
};

// Gives each item its own length; Data then adds the length of the whole, which makes an array of
// structs.
std::string Blobs(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += Message::Little(item.size(), 4) + item;
    return out;
}

struct FieldDef {
    const char* name;
    int tag;
    int buildin;  // -1: a struct of type `type`
    int type = -1;
    bool array = false;
    // Tag of the element field that serves as the key, or -1 for none; "items" uses 0, the tag of
    // Item's "id".
    int key = -1;
    bool map = false;
};

std::string Type(const char* name, const std::vector<FieldDef>& fields) {
    std::vector<std::string> records;
    for (const FieldDef& f : fields) {
        Message m;
        m.Data(0, f.name);
        // A struct field leaves tag 1 out and names its type in tag 2, so Word writes a skip word
        // between the name and the type.
        if (f.buildin >= 0) m.Int(1, f.buildin);
        if (f.type >= 0) m.Int(2, f.type);
        m.Int(3, f.tag);
        if (f.array) m.Bool(4);
        if (f.key >= 0) m.Int(5, f.key);
        if (f.map) m.Bool(6);
        records.push_back(m.Bytes());
    }
    return Message().Data(0, name).Data(1, Blobs(records)).Bytes();
}

// Every field kind, arrays of each, a keyed array, a map, recursion and a
// wide tag gap. No decimal fields: their scaling does not round-trip the
// extremes of the integer range.
std::string SchemaBundle() {
    enum { kInteger = 0, kBoolean = 1, kString = 2, kDouble = 3, kStruct = -1 };
    // Fields refer to types by position, so these values must match the order of the Type calls
    // below.
    enum { kItem = 0, kNode = 1, kPair = 2 };
    const std::string types = Blobs({
        Type("Item", {{"id", 0, kInteger}, {"name", 1, kString}}),
        Type("Node", {{"i", 0, kInteger},
                      {"b", 1, kBoolean},
                      {"s", 2, kString},
                      {"d", 3, kDouble},
                      {"child", 4, kStruct, kNode},
                      {"ints", 5, kInteger, -1, true},
                      {"bools", 6, kBoolean, -1, true},
                      {"strs", 7, kString, -1, true},
                      {"dbls", 8, kDouble, -1, true},
                      {"nodes", 9, kStruct, kNode, true},
                      {"items", 10, kStruct, kItem, true, 0},
                      {"pairs", 11, kStruct, kPair, true, -1, true},
                      {"far", 40000, kInteger}}),
        Type("Pair", {{"k", 0, kString}, {"v", 1, kInteger}}),
    });
    const std::string protocols =
        Blobs({Message().Data(0, "call").Int(1, 1).Int(2, kNode).Int(3, kItem).Bytes()});
    return Message().Data(0, types).Data(1, protocols).Bytes();
}

// Only the first decode is protected: a refusal there ends the check quietly. The encode and
// second decode run bare, so an error in either leaves the returned function and reaches the
// caller's lua_pcall.
constexpr const char* kHarness = R"(
    local core, bundle = ...
    local st = core.querytype(core.newproto(bundle), "Node")
    local function decoded(bin)
        local ok, t = pcall(core.decode, st, bin)
        if not ok then return end
        core.decode(st, core.encode(st, t))
    end
    return function(data)
        local ok, unpacked = pcall(core.unpack, data)
        decoded(data)
        if ok then decoded(unpacked) end
        pcall(core.newproto, data)
    end
)";

lua_State* MakeState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_requiref(L, "sproto.core", Native::luaopen_sproto_core, 0);
    const std::string bundle = SchemaBundle();
    lua_pushlstring(L, bundle.data(), bundle.size());
    if (luaL_loadstring(L, kHarness) != LUA_OK) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        std::abort();
    }
    // Moves the chunk below the module, which luaL_requiref left on the stack, and the bundle, so
    // that they become its two arguments.
    lua_insert(L, -3);
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        std::abort();
    }
    lua_setglobal(L, "fuzz_one");
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The state and its parsed schema are built on the first input and shared by all later ones.
    static lua_State* const L = MakeState();
    lua_getglobal(L, "fuzz_one");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        std::fprintf(stderr, "decoded data did not round-trip: %s\n", lua_tostring(L, -1));
        std::abort();
    }
    // A collector step per input keeps the tables and strings of past inputs from piling up in the
    // shared state.
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
