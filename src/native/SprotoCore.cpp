// The "sproto.core" module: the native half of the sproto protocol library.
//   core.pack(bytes) -> packed bytes            zero packing
//   core.unpack(packed) -> bytes                (a multiple of 8 bytes long)
//   core.newproto(bundle) -> schema             from the binary schema bundle
//   core.querytype(schema, name) -> type, or nil
//   core.encode(type, table) -> message
//   core.decode(type, message [, start]) -> table, bytes taken
//   core.protocol(schema, name or tag) -> tag or name, request type, response type
// `start` is the 1-based position where the message begins. A protocol
// without a request or response type gives nil for it; one answered without
// content (confirm) gives true as its response. Malformed input raises a
// script error.
#include "native/ModuleSupport.h"
#include "native/NativeLibrary.h"
#include "native/SprotoCodec.h"
#include "native/SprotoPack.h"
#include "native/SprotoSchema.h"

namespace Native {
namespace {

constexpr const char* kSchemaMeta = "sproto.schema";
constexpr const char* kTypeMeta = "sproto.type";

// The schema's userdata owns it until collected.
struct SchemaBox {
    Sproto::Schema* schema;
};

// A type's userdata keeps the schema's userdata as its user value, so the
// schema lives as long as any of its types.
struct TypeBox {
    const Sproto::Type* type;
};

const Sproto::Schema& CheckSchema(lua_State* L, int index) {
    const auto* box = static_cast<SchemaBox*>(luaL_checkudata(L, index, kSchemaMeta));
    if (!box->schema) luaL_error(L, "sproto: schema already released");
    return *box->schema;
}

const Sproto::Type& CheckType(lua_State* L, int index) {
    const auto* box = static_cast<TypeBox*>(luaL_checkudata(L, index, kTypeMeta));
    // Finalizers may run in any order when the state closes: the schema can
    // be gone while a type is still reachable from another finalizer.
    lua_getiuservalue(L, index, 1);
    const auto* owner = static_cast<SchemaBox*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!owner || !owner->schema) luaL_error(L, "sproto: schema already released");
    return *box->type;
}

void PushType(lua_State* L, int schemaIndex, const Sproto::Type* type) {
    if (!type) {
        lua_pushnil(L);
        return;
    }
    auto* box = static_cast<TypeBox*>(lua_newuserdatauv(L, sizeof(TypeBox), 1));
    box->type = type;
    luaL_setmetatable(L, kTypeMeta);
    lua_pushvalue(L, schemaIndex);
    lua_setiuservalue(L, -2, 1);
}

int Pack(lua_State* L) {
    PushBytes(L, Sproto::Pack(CheckBytes(L, 1)));
    return 1;
}

int Unpack(lua_State* L) {
    const std::string_view packed = CheckBytes(L, 1);
    {
        const auto bytes = Sproto::Unpack(packed);
        if (bytes) {
            PushBytes(L, *bytes);
            return 1;
        }
    }
    return luaL_error(L, "sproto.unpack: truncated packed data");
}

int NewProto(lua_State* L) {
    const std::string_view bundle = CheckBytes(L, 1);
    {
        auto result = Sproto::Schema::Parse(bundle);
        if (!result.schema) {
            lua_pushfstring(L, "sproto.newproto: %s", result.error.c_str());
        } else {
            auto* box = static_cast<SchemaBox*>(lua_newuserdatauv(L, sizeof(SchemaBox), 0));
            box->schema = nullptr;
            luaL_setmetatable(L, kSchemaMeta);
            box->schema = result.schema.release();
            return 1;
        }
    }
    return lua_error(L);  // the parse result is gone by now
}

int DeleteSchema(lua_State* L) {
    auto* box = static_cast<SchemaBox*>(luaL_checkudata(L, 1, kSchemaMeta));
    delete box->schema;
    box->schema = nullptr;
    return 0;
}

int QueryType(lua_State* L) {
    const Sproto::Schema& schema = CheckSchema(L, 1);
    PushType(L, 1, schema.FindType(CheckBytes(L, 2)));
    return 1;
}

int Encode(lua_State* L) {
    const Sproto::Type& type = CheckType(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    bool encoded = false;
    {
        std::string message;
        encoded = Sproto::Encode(L, type, 2, message);
        if (encoded) PushBytes(L, message);
    }
    if (!encoded) return lua_error(L);  // the message's buffer is gone by now
    return 1;
}

int Decode(lua_State* L) {
    const Sproto::Type& type = CheckType(L, 1);
    const std::string_view bytes = CheckBytes(L, 2);
    const lua_Integer start = luaL_optinteger(L, 3, 1);
    luaL_argcheck(L, start >= 1 && static_cast<lua_Unsigned>(start) <= bytes.size() + 1, 3,
                  "start out of range");
    const std::size_t taken =
        Sproto::Decode(L, type, bytes.substr(static_cast<std::size_t>(start - 1)));
    lua_pushinteger(L, static_cast<lua_Integer>(taken));
    return 2;
}

int Protocol(lua_State* L) {
    const Sproto::Schema& schema = CheckSchema(L, 1);
    const Sproto::Protocol* protocol = nullptr;
    if (lua_type(L, 2) == LUA_TNUMBER) {
        protocol = schema.FindProtocol(luaL_checkinteger(L, 2));
        if (!protocol) return 0;
        PushBytes(L, protocol->name);
    } else {
        protocol = schema.FindProtocol(CheckBytes(L, 2));
        if (!protocol) return 0;
        lua_pushinteger(L, protocol->tag);
    }
    PushType(L, 1, protocol->request);
    if (!protocol->response && protocol->confirm) {
        lua_pushboolean(L, 1);
    } else {
        PushType(L, 1, protocol->response);
    }
    return 3;
}

}  // namespace

int luaopen_sproto_core(lua_State* L) {
    static const luaL_Reg schemaMethods[] = {
        {"__gc", DeleteSchema},
        {nullptr, nullptr},
    };
    luaL_newmetatable(L, kSchemaMeta);
    luaL_setfuncs(L, schemaMethods, 0);
    luaL_newmetatable(L, kTypeMeta);
    lua_pop(L, 2);

    static const luaL_Reg functions[] = {
        {"pack", Pack},     {"unpack", Unpack}, {"newproto", NewProto}, {"querytype", QueryType},
        {"encode", Encode}, {"decode", Decode}, {"protocol", Protocol}, {nullptr, nullptr},
    };
    luaL_newlib(L, functions);
    return 1;
}

}  // namespace Native
