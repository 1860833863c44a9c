#include "files/ScriptBindings.h"

void RegisterFilesBindings(Lua::Env& env) {
    RegisterFileDatabaseBindings(env);
    RegisterFileUtilsBindings(env);
    RegisterFileSystemBindings(env);
    RegisterAssetsBindings(env);
    RegisterNetBindings(env);
    RegisterUpdateBindings(env);
}
