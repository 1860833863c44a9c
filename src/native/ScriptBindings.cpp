/*
 * Describes ByteBuffer to a script environment: how scripts construct one, make one from string
 * bytes and read it back.
 */
#include "native/ScriptBindings.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "native/ByteBuffer.h"
#include "native/LuaClass.h"

void RegisterNativeBindings(Lua::Env& env) {
    // The environment's class registry itself records that the work is done, so no separate flag
    // is kept.
    if (env.Core().FindClass(Lua::detail::KeyOf<ByteBuffer>())) return;
    Lua::Class<ByteBuffer>(env, "ByteBuffer")
        .ctor<int32_t>()
        .staticFunction("FromString",
                        [](std::string_view bytes) { return ByteBuffer::FromString(bytes); })
        .property("Length", &ByteBuffer::Length)
        .method("GetByte", &ByteBuffer::GetByte)
        .method("GetString", &ByteBuffer::GetString);
}
