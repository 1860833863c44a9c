#pragma once
// The shared part of one Lua environment: what references, bound classes and
// the loader searcher need to reach from a lua_State. Internal to the binding
// layer; users work with Lua::Env.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

#include "native/LuaError.h"

namespace Lua {

// What a script loader answers: the chunk's bytes, or nothing when it does not
// have the module. The bytes stay owned by the loader.
using LoaderResult = std::optional<std::span<const uint8_t>>;
// A script loader: gets the required module name and may rewrite it into the
// chunk name the chunk is loaded under.
using Loader = std::function<LoaderResult(std::string& moduleName)>;
using ReportSink = std::function<void(const std::string&)>;

namespace detail {

// Addresses that serve as unique keys. Writable on purpose: identical
// read-only constants may be folded by the linker.
template <class T>
struct TypeKey {
    static inline char id = 0;
};
using ClassKey = const void*;
template <class T>
ClassKey KeyOf() {
    return &TypeKey<std::remove_cv_t<T>>::id;
}
struct Keys {
    static inline char classInfo = 0;    // metatable field: the ClassInfo of a bound class
    static inline char overloadSet = 0;  // registry: metatable of bound callables
};

// One bound class of one environment.
struct ClassInfo {
    std::string name;  // dotted path below Host, e.g. "Framework.FileUtils"
    ClassKey key = nullptr;
    const void* metatable = nullptr;  // identity of the objects' metatable
    ClassInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;  // upcast of an object pointer to `base`
    std::vector<ClassInfo*> derived;
    bool ownProperties = false;
    int metatableRef = LUA_NOREF;
    int cacheRef = LUA_NOREF;  // weak-valued: object pointer -> its userdata
    int methodsRef = LUA_NOREF;
    int gettersRef = LUA_NOREF;
    int settersRef = LUA_NOREF;
    int indexFunctionRef = LUA_NOREF;  // __index used once the class has properties
    int classTableRef = LUA_NOREF;
    int classMetaRef = LUA_NOREF;
    int staticGettersRef = LUA_NOREF;
    int staticSettersRef = LUA_NOREF;

    bool HasProperties() const {
        for (const ClassInfo* c = this; c; c = c->base)
            if (c->ownProperties) return true;
        return false;
    }
};

class EnvCore : public std::enable_shared_from_this<EnvCore> {
public:
    lua_State* L = nullptr;
    bool alive = true;
    int functionsRef = LUA_NOREF;  // registry ref of the table holding every function reference
    const void* overloadSetMeta = nullptr;  // identity of the bound callables' metatable
    int running = 0;                        // calls from C++ into Lua now on the stack
    std::vector<Loader> loaders;
    ReportSink reportSink;

    // The environment a state (or one of its threads) belongs to.
    static EnvCore& From(lua_State* L) { return **static_cast<EnvCore**>(lua_getextraspace(L)); }

    lua_State* State() const {
        if (!alive) throw DisposedError();
        return L;
    }

    ClassInfo& AddClass(std::unique_ptr<ClassInfo> info);
    ClassInfo* FindClass(ClassKey key) const;
    ClassInfo* FindClass(const std::string& name) const;
    // The class on the path of every bound call: a direct-mapped cache in front
    // of the lookup, so the call hashes nothing through a table.
    const ClassInfo* Class(ClassKey key) {
        Slot& slot =
            slots_[(reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
        if (slot.key != key) slot = {key, FindClass(key)};
        return slot.info;
    }
    void ClearClasses();

private:
    struct Slot {
        ClassKey key = nullptr;
        const ClassInfo* info = nullptr;
    };
    static constexpr int kSlotBits = 7;
    std::array<Slot, size_t{1} << kSlotBits> slots_{};
    std::vector<std::unique_ptr<ClassInfo>> classes_;
    std::unordered_map<ClassKey, ClassInfo*> byKey_;
};

// "Framework.FileUtils" -> {"Framework", "FileUtils"}; std::invalid_argument for
// an empty path or an empty segment.
std::vector<std::string> SplitPath(const std::string& path);
// Walks (making what is missing) the tables root.s[0].s[1]...s[count-1] and
// pushes the last; std::logic_error when a step holds something else.
void PushTablePath(lua_State* L, int root, const std::vector<std::string>& segments, size_t count);
// Pushes the global table Host under which every bound class sits.
void PushHostTable(lua_State* L);
// "source:line" where the function at `index` was defined, "[C]" for a native one.
std::string DescribeFunctionAt(lua_State* L, int index);

}  // namespace detail
}  // namespace Lua
