// The bridge's own JSON against lua-cjson on the texts the SDK moves most: a
// request envelope of the callback-key transport (an analytics event with its
// parameters and channels) and a session envelope going out, a callback-key
// answer and a session answer coming in. Each side builds its own form: the
// bridge a parameter table, cjson a Lua table. After the runs the program
// prints bridge / cjson for encoding and decoding, from interleaved rounds.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include "Interleaved.h"
#include "native/NativeLibrary.h"
#include "sdk/bridge/BridgeJson.h"

namespace {

using Zendri::SDK::BridgeJson;
using Zendri::SDK::ParamList;
using Zendri::SDK::ParamTable;
using Zendri::SDK::ParamValue;

const std::string kRequest =
    R"({"method_class":"ZendriEventReport","method_name":"vrk_reportCustomEvent",)"
    R"("method_params":{"eventName":"level_up","parameters":{"level":"12","server":"s101",)"
    R"("uid":"8812736","power":"1289331","duration":"35.5"},"platforms":["Zendri","Adjust"]}})";
const std::string kSessionRequest =
    R"({"methodName":"vrk_sendMessage","className":"ZendriChat","args":{"groupId":"g-2001",)"
    R"("text":"hello there, see you at the castle","type":1,"extra":{"at":[1001,1002]}},)"
    R"("registerType":0,"session":4711})";
const std::string kKeyAnswer =
    R"({"method_name":"1900","method_params":{"notchScreen":true,"statusBarHeight":44,)"
    R"("screenRotation":0,"safeInsetRect":{"left":0,"top":88,"right":0,"bottom":34}}})";
const std::string kSessionAnswer =
    R"({"session":"4711","registerType":"AsyncCallback","args":{"code":1,"msgId":"m-77812",)"
    R"("time":1718000000123,"members":[{"uid":"1001","name":"Aria"},{"uid":"1002","name":"Bo"}]}})";

const std::vector<const std::string*> kEncoded = {&kRequest, &kSessionRequest};
const std::vector<const std::string*> kDecoded = {&kKeyAnswer, &kSessionAnswer};

// One Lua state with cjson loaded, its encode and decode functions and the
// request envelopes as Lua tables, kept in the registry.
struct Cjson {
    lua_State* L = luaL_newstate();
    int encode = LUA_NOREF;
    int decode = LUA_NOREF;
    std::vector<int> tables;

    Cjson() {
        luaL_openlibs(L);
        luaL_requiref(L, "cjson", Native::luaopen_cjson, 0);
        lua_getfield(L, -1, "encode");
        encode = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_getfield(L, -1, "decode");
        decode = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pop(L, 1);
        for (const std::string* text : kEncoded) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, decode);
            lua_pushlstring(L, text->data(), text->size());
            lua_call(L, 1, 1);
            tables.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
        }
    }
    ~Cjson() { lua_close(L); }
};

Cjson& TheCjson() {
    static Cjson cjson;
    return cjson;
}

std::vector<ParamValue> BridgeTables() {
    std::vector<ParamValue> tables;
    for (const std::string* text : kEncoded) tables.push_back(BridgeJson::Read(*text));
    return tables;
}

// One pass of each side over its envelopes, as the benchmarks and the ratio
// rounds run it.
struct BridgeEncoder {
    std::vector<ParamValue> tables = BridgeTables();
    std::string out;
    void operator()() {
        for (const ParamValue& table : tables) {
            out.clear();
            BridgeJson::Write(table, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
};

void CjsonEncode() {
    Cjson& cjson = TheCjson();
    lua_State* L = cjson.L;
    for (int table : cjson.tables) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cjson.encode);
        lua_rawgeti(L, LUA_REGISTRYINDEX, table);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

void BridgeDecode() {
    for (const std::string* text : kDecoded) {
        ParamValue value = BridgeJson::Read(*text);
        benchmark::DoNotOptimize(value);
    }
}

void CjsonDecode() {
    Cjson& cjson = TheCjson();
    lua_State* L = cjson.L;
    for (const std::string* text : kDecoded) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cjson.decode);
        lua_pushlstring(L, text->data(), text->size());
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_topointer(L, -1));
        lua_pop(L, 1);
    }
}

void BM_BridgeEncode(benchmark::State& state) {
    BridgeEncoder encode;
    for (auto _ : state) encode();
}
void BM_CjsonEncode(benchmark::State& state) {
    for (auto _ : state) CjsonEncode();
}
void BM_BridgeDecode(benchmark::State& state) {
    for (auto _ : state) BridgeDecode();
}
void BM_CjsonDecode(benchmark::State& state) {
    for (auto _ : state) CjsonDecode();
}

BENCHMARK(BM_BridgeEncode);
BENCHMARK(BM_CjsonEncode);
BENCHMARK(BM_BridgeDecode);
BENCHMARK(BM_CjsonDecode);

// A round: many passes on this thread, long enough for its processor clock.
template <class Pass>
Bench::Timed Passes(Pass pass) {
    return Bench::ThreadTimed([pass]() mutable {
        for (int i = 0; i < 20000; ++i) pass();
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    std::printf("\n");
    Bench::PrintRatio("bridge JSON / lua-cjson, encoding request envelopes",
                      Bench::Interleave(30, Passes(BridgeEncoder()), Passes(CjsonEncode)));
    Bench::PrintRatio("bridge JSON / lua-cjson, decoding answer envelopes",
                      Bench::Interleave(30, Passes(BridgeDecode), Passes(CjsonDecode)));
    return 0;
}
