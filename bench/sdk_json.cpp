// The bridge's own JSON against lua-cjson on the texts the SDK moves most: a
// request envelope of the callback-key transport (an analytics event with its
// parameters and channels) and a session envelope going out, a callback-key
// answer and a session answer coming in. Each side builds its own form: the
// bridge a parameter table, cjson a Lua table. After the runs the program
// prints bridge / cjson for encoding and decoding.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <lua.hpp>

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

void BM_BridgeEncode(benchmark::State& state) {
    const std::vector<ParamValue> tables = BridgeTables();
    std::string out;
    for (auto _ : state) {
        for (const ParamValue& table : tables) {
            out.clear();
            BridgeJson::Write(table, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
}

void BM_CjsonEncode(benchmark::State& state) {
    Cjson& cjson = TheCjson();
    lua_State* L = cjson.L;
    for (auto _ : state) {
        for (int table : cjson.tables) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, cjson.encode);
            lua_rawgeti(L, LUA_REGISTRYINDEX, table);
            lua_call(L, 1, 1);
            benchmark::DoNotOptimize(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }
}

void BM_BridgeDecode(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string* text : kDecoded) {
            ParamValue value = BridgeJson::Read(*text);
            benchmark::DoNotOptimize(value);
        }
    }
}

void BM_CjsonDecode(benchmark::State& state) {
    Cjson& cjson = TheCjson();
    lua_State* L = cjson.L;
    for (auto _ : state) {
        for (const std::string* text : kDecoded) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, cjson.decode);
            lua_pushlstring(L, text->data(), text->size());
            lua_call(L, 1, 1);
            benchmark::DoNotOptimize(lua_topointer(L, -1));
            lua_pop(L, 1);
        }
    }
}

BENCHMARK(BM_BridgeEncode);
BENCHMARK(BM_CjsonEncode);
BENCHMARK(BM_BridgeDecode);
BENCHMARK(BM_CjsonDecode);

// Prints as usual and keeps each run's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    double Ratio(const std::string& ours, const std::string& theirs) const {
        const auto a = nanoseconds.find(ours);
        const auto b = nanoseconds.find(theirs);
        if (a == nanoseconds.end() || b == nanoseconds.end() || b->second == 0) return 0;
        return a->second / b->second;
    }

    std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nbridge JSON / lua-cjson, encoding request envelopes: %.2fx\n",
                reporter.Ratio("BM_BridgeEncode", "BM_CjsonEncode"));
    std::printf("bridge JSON / lua-cjson, decoding answer envelopes:  %.2fx\n",
                reporter.Ratio("BM_BridgeDecode", "BM_CjsonDecode"));
    return 0;
}
