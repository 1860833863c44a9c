/*
 * Builds the Lua side of bound C++ classes from registry-held tables and serves script reads,
 * writes and calls on them. RegisterClass makes the tables, the metatable shared by a class's
 * objects and the class table under Host; the Add functions fill them, and SetBase chains them to
 * a base's. At run time the index and newindex functions look a name up in these tables and hand
 * the arguments to the overload set found. They hold the tables themselves as upvalues, so members
 * bound later are seen without rebuilding them. A class is registered before members are added,
 * and a base before its derived class.
 */
#include "native/LuaClass.h"

#include <stdexcept>
#include <vector>

namespace Lua {

namespace detail {

namespace {

int NewRef(lua_State* L, int index) {
    // luaL_ref pops what it stores, so a copy is pushed first and the caller's stack stays as it
    // was.
    lua_pushvalue(L, index);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

int NewTableRef(lua_State* L) {
    lua_newtable(L);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return ref;
}

void PushRef(lua_State* L, int ref) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
}

// Writing a member that has no setter: read-only when a getter exists.
int RaiseNoSetter(lua_State* L, bool readOnly, const char* className) {
    // The key must still be at index 2 here. luaL_tolstring accepts a key of any type, so obj[5] =
    // 1 is reported with "5".
    const char* key = luaL_tolstring(L, 2, nullptr);
    if (readOnly)
        lua_pushfstring(L, "%s.%s is read-only", className, key);
    else
        lua_pushfstring(L, "%s has no member '%s' to set", className, key);
    return lua_error(L);
}

// __index of objects of a class with properties: methods first (the table
// chain reaches the bases), then getters.  Upvalues: methods, getters.
int InstanceIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    // A plain gettable, not a raw one, because inherited methods are found through the __index
    // that SetBase puts on the methods table. The whole method chain is tried before any getter,
    // so a base's method hides a property of the same name on reads.
    if (lua_gettable(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    OverloadSet* getter = ToOverloadSet(L, -1);
    // No getter either: the nil left by the lookup is the answer, so reading an unknown member
    // gives nil, while writing one raises an error.
    if (!getter) return 1;
    lua_pop(L, 1);
    return getter->Call(L, 1);  // the key at 2 is no argument of a getter
}

// __newindex of objects.  Upvalues: setters, getters, ClassInfo.
int InstanceNewIndex(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (OverloadSet* setter = ToOverloadSet(L, -1)) {
        lua_pop(L, 1);
        // The stack goes from object, key, value to object, value, so a setter call starting at 1
        // sees exactly two arguments.
        lua_remove(L, 2);  // self, value
        return setter->Call(L, 1);
    }
    lua_pushvalue(L, 2);
    const bool readOnly = lua_gettable(L, lua_upvalueindex(2)) != LUA_TNIL;
    const auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3)));
    return RaiseNoSetter(L, readOnly, info->name.c_str());
}

// __index of a class table: static properties.  Upvalue: static getters.
int StaticIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    // Lua calls this only for names absent from the class table. The lookup is raw, as the static
    // tables are not chained to a base's: static properties are not inherited.
    lua_rawget(L, lua_upvalueindex(1));
    OverloadSet* getter = ToOverloadSet(L, -1);
    if (!getter) return 1;
    lua_pop(L, 1);
    // The top is 2 here (class table, key), so arguments counted from 3 are none, as a static
    // getter takes nothing.
    return getter->Call(L, 3);
}

// __newindex of a class table.  Upvalues: static setters, static getters, ClassInfo.
int StaticNewIndex(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (OverloadSet* setter = ToOverloadSet(L, -1)) {
        lua_pop(L, 1);
        return setter->Call(L, 3);  // the value
    }
    lua_pushvalue(L, 2);
    const bool readOnly = lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL;
    const auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3)));
    return RaiseNoSetter(L, readOnly, info->name.c_str());
}

// The holder of the host object at `index`, or nullptr for any other value:
// scripts reach these metamethods through getmetatable and may pass anything.
Holder* HolderAt(lua_State* L, int index) {
    // lua_getmetatable pushes nothing when it fails, so this early return leaves the stack
    // balanced; past it, two values have to be popped.
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    // The address of Keys::classInfo is the registration mark: MakeInstanceMetatable stores a
    // pointer under it, and userdata of other libraries lack it. The cast to Holder rests on this
    // test.
    lua_rawgetp(L, -1, &Keys::classInfo);
    const bool hostObject = lua_touserdata(L, -1) != nullptr;
    lua_pop(L, 2);
    return hostObject ? static_cast<Holder*>(lua_touserdata(L, index)) : nullptr;
}

int HolderGc(lua_State* L) {
    if (Holder* holder = HolderAt(L, 1)) holder->Release();
    return 0;
}

int HolderToString(lua_State* L) {
    const Holder* holder = HolderAt(L, 1);
    if (!holder) return luaL_typeerror(L, 1, "host object");
    luaL_getmetafield(L, 1, "__name");
    const char* name = lua_tostring(L, -1);
    const void* object = holder->Get();
    if (object)
        lua_pushfstring(L, "%s: %p", name, object);
    else
        lua_pushfstring(L, "%s: destroyed", name);
    return 1;
}

// Objects look members up in the methods table directly (the fastest path)
// until the class or a base has properties; then through InstanceIndex.
void RefreshIndex(lua_State* L, ClassInfo& info) {
    PushRef(L, info.metatableRef);
    if (info.HasProperties()) {
        // The closure is made once per class and kept by reference. It holds the tables, not their
        // contents, so later calls only put it back in place.
        if (info.indexFunctionRef == LUA_NOREF) {
            PushRef(L, info.methodsRef);
            PushRef(L, info.gettersRef);
            lua_pushcclosure(L, &InstanceIndex, 2);
            info.indexFunctionRef = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        PushRef(L, info.indexFunctionRef);
    } else {
        PushRef(L, info.methodsRef);
    }
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    // Derived classes are refreshed too: when a base gains its first property after they were
    // bound, their objects must also leave the direct methods lookup.
    for (ClassInfo* derived : info.derived) RefreshIndex(L, *derived);
}

void SetFunction(lua_State* L, int table, const char* name, lua_CFunction fn, int upvalues) {
    // The closure pops its upvalues and is pushed in their place, which shifts relative positions;
    // `table` must therefore be an absolute index.
    lua_pushcclosure(L, fn, upvalues);
    lua_setfield(L, table, name);
}

void MakeInstanceMetatable(lua_State* L, ClassInfo& info) {
    lua_createtable(L, 0, 8);
    const int mt = lua_gettop(L);
    PushRef(L, info.methodsRef);
    lua_setfield(L, mt, "__index");
    // The push order fixes the upvalue numbers InstanceNewIndex reads: setters 1, getters 2,
    // ClassInfo 3.
    PushRef(L, info.settersRef);
    PushRef(L, info.gettersRef);
    // A bare address with no ownership: the ClassInfo must stay where it is for as long as scripts
    // can reach this metatable.
    lua_pushlightuserdata(L, &info);
    SetFunction(L, mt, "__newindex", &InstanceNewIndex, 3);
    SetFunction(L, mt, "__gc", &HolderGc, 0);
    SetFunction(L, mt, "__tostring", &HolderToString, 0);
    lua_pushlstring(L, info.name.data(), info.name.size());
    lua_setfield(L, mt, "__name");
    lua_pushlightuserdata(L, &info);
    lua_rawsetp(L, mt, &Keys::classInfo);
    // Taken before luaL_ref pops the table. The registry reference then keeps the metatable alive,
    // so this address stays unique to the class.
    info.metatable = lua_topointer(L, mt);
    info.metatableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // Userdata made for each object, reused while alive.
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    // Weak values let an object's userdata be collected although the cache still lists it.
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    info.cacheRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

void MakeClassTable(lua_State* L, ClassInfo& info, const std::vector<std::string>& segments) {
    PushHostTable(L);
    // All segments are walked, so the table left on top is the class table itself:
    // "Orvel.Transform" gives Host.Orvel.Transform.
    PushTablePath(L, -1, segments, segments.size());
    info.classTableRef = NewRef(L, -1);
    lua_createtable(L, 0, 3);
    const int meta = lua_gettop(L);
    PushRef(L, info.staticGettersRef);
    SetFunction(L, meta, "__index", &StaticIndex, 1);
    PushRef(L, info.staticSettersRef);
    PushRef(L, info.staticGettersRef);
    lua_pushlightuserdata(L, &info);
    SetFunction(L, meta, "__newindex", &StaticNewIndex, 3);
    // Kept by reference because AddConstructor later adds __call to this metatable.
    info.classMetaRef = NewRef(L, meta);
    lua_setmetatable(L, -2);
    lua_pop(L, 2);
}

void SetOverloadSet(lua_State* L, int tableRef, const std::string& name, std::string member,
                    std::unique_ptr<Invoker> invoker) {
    PushRef(L, tableRef);
    lua_pushlstring(L, name.data(), name.size());
    // A null invoker stores nil, which clears an entry left by an earlier binding: a property
    // bound again without a setter loses its own old one. A non-null invoker replaces the entry
    // instead of adding an overload.
    if (invoker)
        PushOverloadSet(L, std::move(member), std::move(invoker));
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

std::string MemberName(const ClassInfo& info, const std::string& name) {
    return info.name + "." + name;
}

}  // namespace

ClassInfo& RegisterClass(EnvCore& core, ClassKey key, const std::string& path) {
    lua_State* L = core.State();
    // Binding the same type at the same path again returns the existing entry, so a binding can be
    // continued in several places. The same type at another path, or another type at this path,
    // throws before any table is made.
    if (ClassInfo* known = core.FindClass(key)) {
        if (known->name != path)
            throw std::logic_error("class bound as Host." + known->name +
                                   " is bound again as Host." + path);
        return *known;
    }
    if (core.FindClass(path)) throw std::logic_error("two classes bound as Host." + path);
    const std::vector<std::string> segments = SplitPath(path);
    StackRestore restore(L);
    // Allocated on the heap because the metatables store its address; moving the pointer into the
    // core leaves the object in place.
    auto owned = std::make_unique<ClassInfo>();
    ClassInfo& info = *owned;
    info.name = path;
    info.key = key;
    // These five references must exist before the two Make functions run, since those push the
    // tables as upvalues.
    info.methodsRef = NewTableRef(L);
    info.gettersRef = NewTableRef(L);
    info.settersRef = NewTableRef(L);
    info.staticGettersRef = NewTableRef(L);
    info.staticSettersRef = NewTableRef(L);
    MakeInstanceMetatable(L, info);
    MakeClassTable(L, info, segments);
    return core.AddClass(std::move(owned));
}

void AddMethod(EnvCore& core, ClassInfo& info, const std::string& name,
               std::unique_ptr<Invoker> invoker) {
    lua_State* L = core.State();
    StackRestore restore(L);
    // Objects of the class share this table, so existing ones see the new method at once, and
    // derived classes find it through their chain.
    PushRef(L, info.methodsRef);
    BindCallable(L, -1, name, MemberName(info, name), std::move(invoker));
}

void AddStaticFunction(EnvCore& core, ClassInfo& info, const std::string& name,
                       std::unique_ptr<Invoker> invoker) {
    lua_State* L = core.State();
    StackRestore restore(L);
    PushRef(L, info.classTableRef);
    BindCallable(L, -1, name, MemberName(info, name), std::move(invoker));
}

void AddConstructor(EnvCore& core, ClassInfo& info, std::unique_ptr<Invoker> invoker) {
    lua_State* L = core.State();
    StackRestore restore(L);
    // __call belongs in the class table's metatable, not in the class table. Until a constructor
    // is added, calling the class is an ordinary Lua error.
    PushRef(L, info.classMetaRef);
    BindCallable(L, -1, "__call", info.name, std::move(invoker), &DispatchCall);
}

void AddProperty(EnvCore& core, ClassInfo& info, const std::string& name,
                 std::unique_ptr<Invoker> getter, std::unique_ptr<Invoker> setter) {
    lua_State* L = core.State();
    StackRestore restore(L);
    SetOverloadSet(L, info.gettersRef, name, MemberName(info, name), std::move(getter));
    SetOverloadSet(L, info.settersRef, name, MemberName(info, name), std::move(setter));
    // Must precede RefreshIndex, which chooses between the methods table and InstanceIndex by
    // asking HasProperties.
    info.ownProperties = true;
    RefreshIndex(L, info);
}

void AddStaticProperty(EnvCore& core, ClassInfo& info, const std::string& name,
                       std::unique_ptr<Invoker> getter, std::unique_ptr<Invoker> setter) {
    lua_State* L = core.State();
    StackRestore restore(L);
    // A field of the class table itself would hide the property.
    PushRef(L, info.classTableRef);
    lua_pushlstring(L, name.data(), name.size());
    // Raw, so that binding a static property again does not run its current getter through
    // StaticIndex. The class table has had its index functions since registration, so no refresh
    // follows.
    if (lua_rawget(L, -2) != LUA_TNIL)
        throw std::logic_error("Host." + MemberName(info, name) +
                               " is already bound as a static function");
    SetOverloadSet(L, info.staticGettersRef, name, MemberName(info, name), std::move(getter));
    SetOverloadSet(L, info.staticSettersRef, name, MemberName(info, name), std::move(setter));
}

void SetBase(EnvCore& core, ClassInfo& info, ClassKey base, void* (*toBase)(void*)) {
    lua_State* L = core.State();
    ClassInfo* baseInfo = core.FindClass(base);
    if (!baseInfo)
        throw std::logic_error(info.name + ": bind the base class before the derived one");
    // Declaring the same base again does nothing, which also keeps the class from being listed
    // twice in the base's derived list.
    if (info.base == baseInfo) return;
    if (info.base) throw std::logic_error(info.name + ": a class has one bound base");
    StackRestore restore(L);
    info.base = baseInfo;
    info.toBase = toBase;
    baseInfo->derived.push_back(&info);
    // Lookups missing in the class's own tables go on in the base's.
    const int pairs[][2] = {{info.methodsRef, baseInfo->methodsRef},
                            {info.gettersRef, baseInfo->gettersRef},
                            {info.settersRef, baseInfo->settersRef}};
    // Each kind is chained separately. For a Transform with base Component, a name missing in
    // Transform's getters is sought in Component's getters, never in its methods; those are
    // reached through the methods chain.
    for (const auto& [own, inherited] : pairs) {
        PushRef(L, own);
        lua_createtable(L, 0, 1);
        PushRef(L, inherited);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
    }
    // The base may already have properties, in which case this class needs InstanceIndex even with
    // none of its own.
    RefreshIndex(L, info);
}

}  // namespace detail

Enum::Enum(Env& env, const std::string& path) : core_(env.Core()) {
    lua_State* L = core_.State();
    const std::vector<std::string> segments = detail::SplitPath(path);
    detail::StackRestore restore(L);
    detail::PushHostTable(L);
    detail::PushTablePath(L, -1, segments, segments.size());
    // The Table keeps its own hold on the enum's table, so value() can fill it after the stack is
    // restored. The core is held by plain reference and must outlive this object.
    Stack<Table>::Get(L, -1, table_);
}

}  // namespace Lua
