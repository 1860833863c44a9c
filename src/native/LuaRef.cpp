/*
 * Keeps script values alive for C++ by storing them in a Lua table under an integer reference and
 * pushing them back when needed. Functions go into the table at functionsRef, other values into
 * the registry, so taking, pushing and releasing a reference must all choose the store by the same
 * type_. Nil takes no slot. The shared core outlives the Lua state, and its alive flag decides
 * whether a reference may still touch that state.
 */
#include "native/LuaRef.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace Lua {

namespace {

// Function references live in a table of their own so the environment can
// report which script functions the host still holds.
int StoreOf(const detail::EnvCore& core, int type, lua_State* L) {
    // For a function this leaves the store table on the stack, so callers restore the top
    // themselves.
    if (type != LUA_TFUNCTION) return LUA_REGISTRYINDEX;
    lua_rawgeti(L, LUA_REGISTRYINDEX, core.functionsRef);
    return lua_gettop(L);
}

}  // namespace

Value::Value(const Value& other) : core_(other.core_), type_(other.type_) {
    if (!core_ || other.ref_ == LUA_REFNIL) return;
    if (!core_->alive) {
        // The copy keeps its type but has no slot, so pushing it throws DisposedError rather than
        // giving nil.
        ref_ = LUA_NOREF;
        return;
    }
    lua_State* L = core_->L;
    detail::StackRestore restore(L);
    // The store goes below the value because luaL_ref pops the value from the top.
    const int store = StoreOf(*core_, type_, L);
    other.Push(L);
    ref_ = luaL_ref(L, store);
}

Value::Value(Value&& other) noexcept
    : core_(std::move(other.core_)),
      ref_(std::exchange(other.ref_, LUA_REFNIL)),
      type_(std::exchange(other.type_, LUA_TNIL)) {}

Value& Value::operator=(const Value& other) {
    // The new reference is made before the old one is released, so a throwing copy leaves this
    // value unchanged.
    if (this != &other) *this = Value(other);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    Reset();
    core_ = std::move(other.core_);
    ref_ = std::exchange(other.ref_, LUA_REFNIL);
    type_ = std::exchange(other.type_, LUA_TNIL);
    return *this;
}

Value::~Value() {
    Reset();
}

void Value::Reset() noexcept {
    // LUA_REFNIL (-1) and LUA_NOREF (-2) own no slot, so only positive references are released.
    if (core_ && core_->alive && ref_ > 0) {
        lua_State* L = core_->L;
        // A destructor may run deep in a call; without a free slot the reference
        // stays until the state closes rather than writing past the stack.
        if (lua_checkstack(L, 2)) {
            const int top = lua_gettop(L);
            luaL_unref(L, StoreOf(*core_, type_, L), ref_);
            lua_settop(L, top);
        }
    }
    core_.reset();
    ref_ = LUA_REFNIL;
    type_ = LUA_TNIL;
}

const char* Value::TypeName() const noexcept {
    return lua_typename(nullptr, type_);
}

bool Value::IsInteger() const {
    if (type_ != LUA_TNUMBER) return false;
    try {
        As<int64_t>();
        return true;
    } catch (const TypeError&) {
        return false;
    }
}

lua_State* Value::State() const {
    if (!core_) throw std::logic_error("empty Lua reference");
    return core_->State();
}

void Value::Push(lua_State* L) const {
    if (!core_ || ref_ == LUA_REFNIL) return lua_pushnil(L);
    if (!core_->alive || ref_ == LUA_NOREF) throw DisposedError();
    // A reference is just a number: 7 in another environment would name an unrelated value.
    if (&detail::EnvCore::From(L) != core_.get())
        throw std::logic_error("a Lua value of another lua environment");
    if (type_ == LUA_TFUNCTION) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, core_->functionsRef);
        lua_rawgeti(L, -1, ref_);
        lua_remove(L, -2);
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    }
}

Value Value::FromStack(lua_State* L, int index) {
    Value value;
    value.core_ = detail::EnvCore::From(L).shared_from_this();
    const int type = lua_type(L, index);
    if (type == LUA_TNIL || type == LUA_TNONE) return value;
    // StoreOf may push a table, after which a relative -1 would name that table instead of the
    // value.
    index = lua_absindex(L, index);
    const int top = lua_gettop(L);
    const int store = StoreOf(*value.core_, type, L);
    lua_pushvalue(L, index);
    value.ref_ = luaL_ref(L, store);
    value.type_ = type;
    lua_settop(L, top);
    return value;
}

size_t Table::Length() const {
    lua_State* L = State();
    detail::StackRestore restore(L);
    Push(L);
    return static_cast<size_t>(lua_rawlen(L, -1));
}

std::string Function::Describe() const {
    lua_State* L = State();
    detail::StackRestore restore(L);
    Push(L);
    if (!lua_isfunction(L, -1)) return "(not a function)";
    return detail::DescribeFunctionAt(L, -1);
}

}  // namespace Lua
