/*
 * Gives scripts the shared bus as Instance, with its two general send methods. A table sent by a
 * script takes the same path as the host's own messages.
 */
#include <cstdint>
#include <optional>

#include "core/HostSendMsgToLua.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

void RegisterMessageBindings(Lua::Env& env) {
    Lua::Class<HostSendMsgToLua>(env, "HostSendMsgToLua")
        .staticProperty("Instance", [] { return Singleton<HostSendMsgToLua>::Instance(); })
        .method("sendMsg", &HostSendMsgToLua::sendMsg)
        .method("SendMsgWithLuaTable",
                [](const HostSendMsgToLua& bus, int32_t id, std::optional<Lua::Table> table) {
                    bus.SendMsgWithLuaTable(id, table);
                });
}
