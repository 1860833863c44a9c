#include "files/ScriptBindings.h"

void RegisterFilesBindings(Lua::Env& env) {
    RegisterFileDatabaseBindings(env);
    RegisterFileUtilsBindings(env);
    RegisterAssetsBindings(env);
    RegisterNetBindings(env);
}
