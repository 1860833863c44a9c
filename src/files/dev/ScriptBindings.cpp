// Host.RemoteDebugUtils: the developer override folder's switch and path.
#include "files/ScriptBindings.h"
#include "files/dev/RemoteDebugUtils.h"
#include "native/LuaClass.h"

void RegisterDevBindings(Lua::Env& env) {
    // The host's setting that allows the override folder stays out of the
    // scripts' reach: they could otherwise allow it themselves.
    Lua::Class<RemoteDebugUtils>(env, "RemoteDebugUtils")
        .staticFunction("Initialize", &RemoteDebugUtils::Initialize)
        .staticProperty("bRemoteDebugEnabled", &RemoteDebugUtils::bRemoteDebugEnabled,
                        &RemoteDebugUtils::SetRemoteDebugEnabled)
        .staticProperty("RemoteDebugPath", &RemoteDebugUtils::RemoteDebugPath,
                        &RemoteDebugUtils::SetRemoteDebugPath);
}
