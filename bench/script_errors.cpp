// What a script's coroutine switch and raised error cost in the host's
// environment next to a bare lua_State of the same Lua library running the
// same script: resume plus yield of a waiting coroutine, and pcall of a
// function that raises. Each benchmark iteration runs a script loop of
// kRounds. After the runs the program prints host/bare time ratios, measured
// in interleaved rounds.
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include "Interleaved.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"

namespace {

constexpr int kRounds = 10000;

constexpr const char* kResumeYield = R"(
local create, resume, yield = coroutine.create, coroutine.resume, coroutine.yield
local waiter = create(function() while true do yield() end end)
return function(n) for i = 1, n do resume(waiter) end end
)";

constexpr const char* kPcallError = R"(
local pcall, error = pcall, error
return function(n) for i = 1, n do pcall(error, "failed") end end
)";

// The host side: loops made by Lua::Env and run through Lua::Function.
struct Host {
    Lua::Env env;
    Lua::Function resumeYield = Load(kResumeYield, "resume_yield");
    Lua::Function pcallError = Load(kPcallError, "pcall_error");

    Lua::Function Load(const char* code, const char* name) {
        return env.DoString(code, name)[0].As<Lua::Function>();
    }
};

// The anchor: a bare state, its loops kept in the registry, called with
// lua_pcall.
class Bare {
public:
    Bare() : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        resumeYield_ = Load(kResumeYield);
        pcallError_ = Load(kPcallError);
    }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;
    ~Bare() { lua_close(L_); }

    void ResumeYield(int n) { Run(resumeYield_, n); }
    void PcallError(int n) { Run(pcallError_, n); }

private:
    int Load(const char* code) {
        if (luaL_loadstring(L_, code) != LUA_OK || lua_pcall(L_, 0, 1, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(L_, -1));
        return luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    void Run(int ref, int n) {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, ref);
        lua_pushinteger(L_, n);
        if (lua_pcall(L_, 1, 0, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L_, -1));
    }

    lua_State* L_;
    int resumeYield_ = LUA_NOREF;
    int pcallError_ = LUA_NOREF;
};

Host& TheHost() {
    static Host host;
    return host;
}

Bare& TheBare() {
    static Bare bare;
    return bare;
}

void HostResumeYield() {
    TheHost().resumeYield.Call(kRounds);
}
void BareResumeYield() {
    TheBare().ResumeYield(kRounds);
}
void HostPcallError() {
    TheHost().pcallError.Call(kRounds);
}
void BarePcallError() {
    TheBare().PcallError(kRounds);
}

void Rounds(benchmark::State& state, void (*loop)()) {
    for (auto _ : state) loop();
    state.SetItemsProcessed(state.iterations() * kRounds);
}

BENCHMARK_CAPTURE(Rounds, HostResumeYield, &HostResumeYield);
BENCHMARK_CAPTURE(Rounds, BareResumeYield, &BareResumeYield);
BENCHMARK_CAPTURE(Rounds, HostPcallError, &HostPcallError);
BENCHMARK_CAPTURE(Rounds, BarePcallError, &BarePcallError);

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;

    const Bench::Ratio resume = Bench::Interleave(40, Bench::ThreadTimed(&HostResumeYield),
                                                  Bench::ThreadTimed(&BareResumeYield));
    const Bench::Ratio error = Bench::Interleave(40, Bench::ThreadTimed(&HostPcallError),
                                                 Bench::ThreadTimed(&BarePcallError));
    std::printf("\nhost environment / bare lua_State of the same Lua library:\n");
    Bench::PrintRatio("  resume + yield", resume, "<= 3.00");
    Bench::PrintRatio("  pcall(error, ...)", error, "<= 3.00");
    return 0;
}
