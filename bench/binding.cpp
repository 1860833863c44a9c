// What a call through the binding layer costs next to a hand-written
// lua_CFunction doing the same work: a free function of five numbers answering
// three, a member function of a host object, and a member answering an existing
// host object. Each benchmark iteration runs a script loop of kCalls calls.
// After the runs the program prints bound/raw time ratios and heap allocations
// per call (C++ operator new and the Lua allocator both counted).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>

#include "CountingNew.h"
#include "Interleaved.h"
#include "native/LuaClass.h"

namespace {

size_t g_luaAllocations = 0;

constexpr int kCalls = 10000;

struct Accumulator {
    double total = 0;
    double Add(double v) { return total += v; }
};

// An engine-like object held weakly by scripts.
struct Node {
    Node* parent = nullptr;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    Node* Parent() const { return parent; }
};

}  // namespace

template <>
struct Lua::ObjectTraits<Node> {
    struct Handle {
        Node* node;
        std::shared_ptr<bool> alive;
    };
    static Handle MakeHandle(Node* n) { return {n, n->alive}; }
    static Node* Resolve(const Handle& h) { return *h.alive ? h.node : nullptr; }
};

namespace {

std::tuple<double, double, double> Mix(double a, double b, double c, double d, double e) {
    return {a + b, c * d, e - a};
}

int RawMix(lua_State* L) {
    const double a = luaL_checknumber(L, 1), b = luaL_checknumber(L, 2), c = luaL_checknumber(L, 3);
    const double d = luaL_checknumber(L, 4), e = luaL_checknumber(L, 5);
    lua_pushnumber(L, a + b);
    lua_pushnumber(L, c * d);
    lua_pushnumber(L, e - a);
    return 3;
}

int RawAdd(lua_State* L) {
    auto* acc = *static_cast<Accumulator**>(luaL_checkudata(L, 1, "RawAccumulator"));
    lua_pushnumber(L, acc->Add(luaL_checknumber(L, 2)));
    return 1;
}

// A hand-written binding of a weakly held object does what makes it safe: the
// userdata keeps a handle that reads null once the object is gone, and the
// userdata cached for an address counts only while it is still that object.
struct RawHandle {
    Node* node;
    std::shared_ptr<bool> alive;
    Node* Get() const { return *alive ? node : nullptr; }
};

// Upvalue 1: weak table of the userdata made for each node.
int RawParent(lua_State* L) {
    const Node* node = static_cast<RawHandle*>(luaL_checkudata(L, 1, "RawNode"))->Get();
    if (!node) return luaL_error(L, "destroyed");
    if (lua_rawgetp(L, lua_upvalueindex(1), node->parent) == LUA_TUSERDATA &&
        static_cast<RawHandle*>(lua_touserdata(L, -1))->Get() == node->parent)
        return 1;
    return luaL_error(L, "no userdata for the parent");
}

void PushRawObject(lua_State* L, void* object, const char* metatable) {
    *static_cast<void**>(lua_newuserdatauv(L, sizeof(void*), 0)) = object;
    luaL_setmetatable(L, metatable);
}

int RawNodeGc(lua_State* L) {
    static_cast<RawHandle*>(lua_touserdata(L, 1))->~RawHandle();
    return 0;
}

void PushRawNode(lua_State* L, Node* node) {
    new (lua_newuserdatauv(L, sizeof(RawHandle), 0)) RawHandle{node, node->alive};
    luaL_setmetatable(L, "RawNode");
}

void* CountingAlloc(void* ud, void* ptr, size_t oldSize, size_t newSize) {
    if (newSize > 0 && (!ptr || newSize > oldSize)) ++g_luaAllocations;
    if (newSize == 0) {
        std::free(ptr);
        return nullptr;
    }
    (void)ud;
    return std::realloc(ptr, newSize);
}

// One environment with both the bound and the hand-written forms of each case.
struct Fixture {
    Lua::Env env;
    std::shared_ptr<Accumulator> bound = std::make_shared<Accumulator>();
    Accumulator raw;
    Node root, child, rawRoot, rawChild;
    std::map<std::string, Lua::Function> loops;

    Fixture() {
        lua_State* L = env.L();
        void* ud = nullptr;
        lua_getallocf(L, &ud);
        lua_setallocf(L, &CountingAlloc, nullptr);  // the default allocator is realloc/free too

        child.parent = &root;
        rawChild.parent = &rawRoot;
        env.Bind("Host.Bench.Mix", &Mix);
        Lua::Class<Accumulator>(env, "Bench.Accumulator").method("Add", &Accumulator::Add);
        Lua::Class<Node>(env, "Bench.Node").method("Parent", &Node::Parent);
        env.SetGlobal("acc", bound);
        env.SetGlobal("node", &child);

        lua_register(L, "RawMix", &RawMix);
        luaL_newmetatable(L, "RawAccumulator");
        lua_newtable(L);
        lua_pushcfunction(L, &RawAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
        PushRawObject(L, &raw, "RawAccumulator");
        lua_setglobal(L, "rawAcc");

        luaL_newmetatable(L, "RawNode");
        lua_pushcfunction(L, &RawNodeGc);
        lua_setfield(L, -2, "__gc");
        lua_newtable(L);
        lua_newtable(L);  // the cache, weak-valued
        lua_newtable(L);
        lua_pushliteral(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        PushRawNode(L, &rawRoot);
        lua_pushvalue(L, -1);
        lua_setglobal(L, "rawRoot");  // keeps the cached userdata alive, as a script would
        lua_rawsetp(L, -2, &rawRoot);
        lua_pushcclosure(L, &RawParent, 1);
        lua_setfield(L, -2, "Parent");
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
        PushRawNode(L, &rawChild);
        lua_setglobal(L, "rawNode");
        env.DoString("boundRoot = node:Parent()");  // as the raw side, the answer is alive already

        const char* sources[][2] = {
            {"mix",
             "local f = Host.Bench.Mix return function(n) for i = 1, n do local a, b, c = f(i, 2, "
             "3, 4, 5) end end"},
            {"rawMix",
             "local f = RawMix return function(n) for i = 1, n do local a, b, c = f(i, 2, 3, 4, 5) "
             "end end"},
            {"add", "local o = acc return function(n) for i = 1, n do o:Add(i) end end"},
            {"rawAdd", "local o = rawAcc return function(n) for i = 1, n do o:Add(i) end end"},
            {"parent",
             "local o = node return function(n) for i = 1, n do local p = o:Parent() end end"},
            {"rawParent",
             "local o = rawNode return function(n) for i = 1, n do local p = o:Parent() end end"},
        };
        for (const auto& [name, code] : sources)
            loops[name] = env.DoString(code, name)[0].As<Lua::Function>();
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void RunLoop(benchmark::State& state, const char* name) {
    const Lua::Function& loop = Shared().loops.at(name);
    for (auto _ : state) loop.Call(kCalls);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_BoundFreeFunction(benchmark::State& s) {
    RunLoop(s, "mix");
}
void BM_RawFreeFunction(benchmark::State& s) {
    RunLoop(s, "rawMix");
}
void BM_BoundMember(benchmark::State& s) {
    RunLoop(s, "add");
}
void BM_RawMember(benchmark::State& s) {
    RunLoop(s, "rawAdd");
}
void BM_BoundExistingObject(benchmark::State& s) {
    RunLoop(s, "parent");
}
void BM_RawExistingObject(benchmark::State& s) {
    RunLoop(s, "rawParent");
}

BENCHMARK(BM_BoundFreeFunction);
BENCHMARK(BM_RawFreeFunction);
BENCHMARK(BM_BoundMember);
BENCHMARK(BM_RawMember);
BENCHMARK(BM_BoundExistingObject);
BENCHMARK(BM_RawExistingObject);

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The ratio bound/raw from rounds that alternate the two loops, each side's
// fastest round counted: on a busy machine the benchmarks above, run one after
// the other, meet different loads.
double Ratio(const char* bound, const char* raw) {
    const Lua::Function& b = Shared().loops.at(bound);
    const Lua::Function& r = Shared().loops.at(raw);
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < 40; ++round) {
        for (int side = 0; side < 2; ++side) {
            const double start = ThreadSeconds();
            (side == 0 ? b : r).Call(kCalls);
            best[side] = std::min(best[side], ThreadSeconds() - start);
        }
    }
    return best[0] / best[1];
}

double AllocationsPerCall(const char* name) {
    const Lua::Function& loop = Shared().loops.at(name);
    loop.Call(kCalls);  // warm up: nothing made the first time counts
    const size_t cpp = BenchHeap::allocations.load();
    const size_t lua = g_luaAllocations;
    loop.Call(kCalls);
    return static_cast<double>(BenchHeap::allocations.load() - cpp + g_luaAllocations - lua) / kCalls;
}

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;

    const char* pairs[][3] = {
        {"free function (5 numbers -> 3)", "mix", "rawMix"},
        {"member function", "add", "rawAdd"},
        {"member answering an existing object", "parent", "rawParent"},
    };
    std::printf("\nbound / raw (target <= 1.2), heap allocations per bound call (target 0):\n");
    for (const auto& [label, bound, raw] : pairs)
        std::printf("  %-38s %5.2fx   %.3f allocations/call\n", label, Ratio(bound, raw),
                    AllocationsPerCall(bound));
    return 0;
}
