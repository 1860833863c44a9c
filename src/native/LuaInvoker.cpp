/*
 * Stores the overloads bound under one script name in a userdata and words the errors of failed
 * calls. BindCallable adds to the set already behind a table field, or has PushOverloadSet make
 * one and wraps it as the upvalue of a new closure. A call goes through Select unless the set
 * holds exactly one overload. Error text is pushed on the Lua stack first and raised by RaiseTop
 * last, once the C++ objects that built it are gone.
 */
#include "native/LuaInvoker.h"

#include <algorithm>
#include <new>

namespace Lua::detail {

void RaiseTop(lua_State* L) {
    lua_error(L);
    __builtin_unreachable();
}

namespace {

// A value's type name for messages: a bound class's name for its objects. The
// name string stays alive in the metatable after the pop.
const char* TypeNameAt(lua_State* L, int index) {
    // The metafield pushed next would shift a negative index.
    index = lua_absindex(L, index);
    const int type = luaL_getmetafield(L, index, "__name");
    const char* name = type == LUA_TSTRING ? lua_tostring(L, -1) : luaL_typename(L, index);
    // luaL_getmetafield pushes nothing when it answers LUA_TNIL, so there is nothing to pop then.
    if (type != LUA_TNIL) lua_pop(L, 1);
    return name;
}

int OverloadSetGc(lua_State* L) {
    static_cast<OverloadSet*>(lua_touserdata(L, 1))->Release();
    return 0;
}

}  // namespace

void PushCallFailure(lua_State* L, const char* member, const CallFailure& failure) {
    if (failure.kind == CallFailure::Kind::Argument) {
        PushProblem(L, failure.index, failure.fail, failure.expected, failure.rangeName);
        // The position leaves out the object: for obj:f(1, "x") a bad "x" sits at index 3 but is
        // reported as #2.
        lua_pushfstring(L, "%s: bad argument #%d (%s)", member, failure.position,
                        lua_tostring(L, -1));
    } else if (failure.fail == Fail::Destroyed) {
        lua_pushfstring(L, "%s: %s object has been destroyed", member, failure.expected);
    } else {
        const int index = failure.index;
        lua_pushfstring(L, "%s: bad self (%s expected, got %s); call it as object:method(...)",
                        member, failure.expected,
                        lua_type(L, index) == LUA_TNONE ? "no value" : TypeNameAt(L, index));
    }
}

OverloadSet::OverloadSet(std::string member, std::unique_ptr<Invoker> first)
    : member_(std::move(member)) {
    entries_.push_back(std::move(first));
}

void OverloadSet::PushFailure(lua_State* L, const char* what) const {
    lua_pushfstring(L, "%s: %s", member_.c_str(), what);
}

Invoker* OverloadSet::Select(lua_State* L, int base) {
    // Release empties the set, yet a script finalizer that runs later may still call the function.
    if (entries_.empty()) {
        lua_pushfstring(L, "%s: bound function already released", member_.c_str());
        RaiseTop(L);
    }
    // The first overload decides for the whole set whether the slot at base holds the object. With
    // base 1 and three values on the stack, an instance set has first = 2 and count = 2.
    const int first = base + (entries_.front()->IsInstance() ? 1 : 0);
    const int count = std::max(0, lua_gettop(L) - first + 1);
    Invoker* only = nullptr;
    int byCount = 0;
    for (const auto& entry : entries_) {
        if (!entry->TakesCount(count)) continue;
        only = entry.get();
        ++byCount;
    }
    // With a single candidate its own conversions report what is wrong.
    if (byCount == 1) return only;
    Invoker* best = nullptr;
    int bestScore = 0;
    for (const auto& entry : entries_) {
        if (!entry->TakesCount(count)) continue;
        const int score = entry->Score(L, first);
        // A score of 0 never wins, and on a tie the overload bound earlier is kept.
        if (score > bestScore) {
            best = entry.get();
            bestScore = score;
        }
    }
    if (best) return best;
    {
        // This block ends before RaiseTop so that the string is destroyed; Lua holds its own copy
        // of the text by then.
        std::string text = member_ + ": no overload takes (";
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += ", ";
            text += TypeNameAt(L, first + i);
        }
        text += "); candidates:";
        for (const auto& entry : entries_) {
            text += ' ';
            entry->Describe(L, text);
        }
        lua_pushlstring(L, text.data(), text.size());
    }
    RaiseTop(L);
}

// Lua frees the block without a destructor: give back everything it owns.
void OverloadSet::Release() noexcept {
    // Swapping with temporaries gives back the heap buffers, which clear() could keep, and leaves
    // an empty set that Select can still recognise.
    std::vector<std::unique_ptr<Invoker>>().swap(entries_);
    std::string().swap(member_);
}

OverloadSet& PushOverloadSet(lua_State* L, std::string member, std::unique_ptr<Invoker> first) {
    void* block = lua_newuserdatauv(L, sizeof(OverloadSet), 0);
    auto* set = new (block) OverloadSet(std::move(member), std::move(first));
    // The metatable is made on first use in each state. The userdata gets it only after the set is
    // constructed, so __gc can't meet raw memory.
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &Keys::overloadSet) != LUA_TTABLE) {
        lua_pop(L, 1);
        luaL_newmetatable(L, "host function");
        lua_pushcfunction(L, &OverloadSetGc);
        lua_setfield(L, -2, "__gc");
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &Keys::overloadSet);
        EnvCore::From(L).overloadSetMeta = lua_topointer(L, -1);
    }
    lua_setmetatable(L, -2);
    return *set;
}

OverloadSet* ToOverloadSet(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    // Identity of the metatable tells a set from a foreign userdata, whose block must not be cast.
    const bool ours = lua_topointer(L, -1) == EnvCore::From(L).overloadSetMeta;
    lua_pop(L, 1);
    return ours ? static_cast<OverloadSet*>(lua_touserdata(L, index)) : nullptr;
}

void BindCallable(lua_State* L, int table, const std::string& name, std::string member,
                  std::unique_ptr<Invoker> invoker, lua_CFunction dispatcher) {
    table = lua_absindex(L, table);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, table);
    // Only a closure with the same dispatcher is extended, because the dispatcher fixes where the
    // arguments start; any other value under the name is replaced below.
    if (lua_tocfunction(L, -1) == dispatcher && lua_getupvalue(L, -1, 1)) {
        OverloadSet* set = ToOverloadSet(L, -1);
        lua_pop(L, 2);
        // The set keeps the member name of its first binding; the one passed now goes unused.
        if (set) return set->Add(std::move(invoker));
    } else {
        lua_pop(L, 1);
    }
    lua_pushlstring(L, name.data(), name.size());
    PushOverloadSet(L, std::move(member), std::move(invoker));
    lua_pushcclosure(L, dispatcher, 1);
    lua_rawset(L, table);
}

}  // namespace Lua::detail
