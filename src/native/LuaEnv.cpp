#include "native/LuaEnv.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

#include "native/ModuleSupport.h"

namespace Lua {

namespace {

using detail::EnvCore;

// Reached only by an error raised outside every protected call (say, memory
// running out while C++ pushes a value): make it a C++ exception rather than
// let Lua abort the process.
int Panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    throw Error(message ? message : "unprotected error in the lua environment", "");
}

std::vector<std::string> ReferencedFunctionsOf(lua_State* L, int functionsRef) {
    std::vector<std::pair<lua_Integer, std::string>> found;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, functionsRef);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // Free slots of the reference table hold integers, not functions.
        if (lua_isfunction(L, -1))
            found.emplace_back(lua_tointeger(L, -2), detail::DescribeFunctionAt(L, -1));
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    std::sort(found.begin(), found.end());
    std::vector<std::string> lines;
    lines.reserve(found.size());
    for (auto& entry : found) lines.push_back(std::move(entry.second));
    return lines;
}

int PrintFuncRefByHost(lua_State* L) {
    EnvCore& core = EnvCore::From(L);
    if (!core.reportSink) return 0;
    for (const std::string& line : ReferencedFunctionsOf(L, core.functionsRef))
        core.reportSink(line);
    return 0;
}

constexpr char kPrintFuncRefFailure[] = "host.util.print_func_ref_by_host: ";

int OpenHostUtil(lua_State* L) {
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, (&Native::Guarded<kPrintFuncRefFailure, &PrintFuncRefByHost>));
    lua_setfield(L, -2, "print_func_ref_by_host");
    return 1;
}

// Asks the host loaders for module `requested`. Pushes the chunk and its chunk
// name (2), a "not found" text (1), or an error message to raise (-1). Every
// C++ object here is gone before the caller raises.
int SearchLoaders(lua_State* L, EnvCore& core, const char* requested) {
    try {
        for (size_t i = 0; i < core.loaders.size(); ++i) {
            const Loader loader = core.loaders[i];  // a loader may add loaders
            std::string chunkName = requested;
            const LoaderResult bytes = loader(chunkName);
            if (!bytes) continue;
            const std::string source = "@" + chunkName;
            // Text only: Lua does not verify bytecode, and scripts arrive by download.
            const int status = luaL_loadbufferx(L, reinterpret_cast<const char*>(bytes->data()),
                                                bytes->size(), source.c_str(), "t");
            if (status != LUA_OK) {
                lua_pushfstring(L, "error loading module '%s' from '%s':\n\t%s", requested,
                                chunkName.c_str(), lua_tostring(L, -1));
                return -1;
            }
            lua_pushlstring(L, chunkName.data(), chunkName.size());
            return 2;
        }
    } catch (const std::exception& e) {
        lua_pushfstring(L, "error loading module '%s':\n\t%s", requested, e.what());
        return -1;
    }
    lua_pushfstring(L, "no field host.loaders['%s']", requested);
    return 1;
}

int Searcher(lua_State* L) {
    const char* requested = luaL_checkstring(L, 1);
    const int results = SearchLoaders(L, EnvCore::From(L), requested);
    if (results < 0) return lua_error(L);
    return results;
}

// package.searchers: package.preload first, then the host loaders, and
// nothing else. Scripts come from the package only: Lua's file searchers
// would load any "./x.lua" or native library from the working folder or the
// system paths whenever the package lacks a module.
void InstallSearcher(lua_State* L) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    lua_getfield(L, -1, LUA_LOADLIBNAME);
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_getfield(L, -1, "searchers");
    for (auto i = static_cast<lua_Integer>(lua_rawlen(L, -1)); i >= 2; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    lua_pushcfunction(L, &Searcher);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 3);
}

}  // namespace

Env::Env() : core_(std::make_shared<EnvCore>()) {
    lua_State* L = luaL_newstate();
    if (!L) throw std::bad_alloc();
    core_->L = L;
    *static_cast<EnvCore**>(lua_getextraspace(L)) = core_.get();
    lua_atpanic(L, &Panic);
    try {
        luaL_openlibs(L);
        lua_newtable(L);
        core_->functionsRef = luaL_ref(L, LUA_REGISTRYINDEX);
        InstallSearcher(L);
        AddPreload("host.util", &OpenHostUtil);
    } catch (...) {
        core_->alive = false;
        lua_close(L);
        core_->L = nullptr;
        throw;
    }
}

Env::~Env() {
    // Destroyed under a running script call, closing would free the frames that
    // are still executing: leave the state to the process instead.
    if (core_->running > 0) {
        core_->alive = false;
        return;
    }
    Dispose();
}

void Env::Dispose() {
    if (!core_->alive) return;
    if (core_->running > 0)
        throw std::logic_error("lua environment disposed while a script call is running");
    lua_State* L = core_->L;
    // References dropped while the state closes (host objects released by __gc)
    // must not touch it.
    core_->alive = false;
    lua_close(L);
    core_->L = nullptr;
    core_->ClearClasses();
    core_->loaders.clear();
    core_->reportSink = nullptr;
}

void Env::AddLoader(Loader loader) {
    core_->State();
    core_->loaders.push_back(std::move(loader));
}

void Env::AddPreload(const std::string& name, lua_CFunction opener) {
    lua_State* L = core_->State();
    detail::StackRestore restore(L);
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L, opener);
    lua_setfield(L, -2, name.c_str());
}

std::vector<Value> Env::DoString(std::string_view code, const std::string& chunkName) {
    lua_State* L = core_->State();
    detail::StackRestore restore(L);
    const int base = lua_gettop(L);
    if (luaL_loadbufferx(L, code.data(), code.size(), chunkName.c_str(), "t") != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        throw Error(message ? message : "chunk failed to load", "");
    }
    detail::PCall(L, 0, LUA_MULTRET);
    std::vector<Value> results;
    for (int i = base + 1; i <= lua_gettop(L); ++i) results.push_back(Value::FromStack(L, i));
    return results;
}

void Env::PushGlobal(lua_State* L, const char* name) const {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, name);
    detail::Protected(L, 2, 1, [](lua_State* S) {
        lua_gettable(S, 1);
        return 1;
    });
}

Table Env::Globals() const {
    lua_State* L = core_->State();
    detail::StackRestore restore(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    Table globals;
    Stack<Table>::Get(L, -1, globals);
    return globals;
}

Table Env::NewTable(int narr, int nrec) const {
    lua_State* L = core_->State();
    detail::StackRestore restore(L);
    lua_createtable(L, narr, nrec);
    Table table;
    Stack<Table>::Get(L, -1, table);
    return table;
}

std::function<Table()> Env::TableMaker() const {
    std::weak_ptr<detail::EnvCore> weak = core_;
    return [weak] {
        const auto core = weak.lock();
        if (!core) throw DisposedError();
        lua_State* L = core->State();
        detail::StackRestore restore(L);
        lua_newtable(L);
        Table table;
        Stack<Table>::Get(L, -1, table);
        return table;
    };
}

void Env::Tick() {
    lua_gc(core_->State(), LUA_GCSTEP, 0);
}

std::vector<std::string> Env::ReferencedFunctions() const {
    return ReferencedFunctionsOf(core_->State(), core_->functionsRef);
}

void Env::SetReportSink(ReportSink sink) {
    core_->reportSink = std::move(sink);
}

void Env::BindFunction(const std::string& path, std::unique_ptr<detail::Invoker> invoker) {
    lua_State* L = core_->State();
    const std::vector<std::string> segments = detail::SplitPath(path);
    detail::StackRestore restore(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    detail::PushTablePath(L, -1, segments, segments.size() - 1);
    detail::BindCallable(L, -1, segments.back(), path, std::move(invoker));
}

}  // namespace Lua
