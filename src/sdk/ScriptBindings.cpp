#include "sdk/ScriptBindings.h"

#include "sdk/core/ScriptBindings.h"

void RegisterSdkBindings(Lua::Env& env) {
    RegisterSdkCoreBindings(env);
}
