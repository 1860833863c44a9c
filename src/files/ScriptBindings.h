#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the file layer, all under Host. Each part binds its
// classes in a function of its own file; RegisterFilesBindings calls them all.
void RegisterFilesBindings(Lua::Env& env);

void RegisterFileDatabaseBindings(Lua::Env& env);
void RegisterFileUtilsBindings(Lua::Env& env);
void RegisterFileSystemBindings(Lua::Env& env);
void RegisterAssetsBindings(Lua::Env& env);
void RegisterNetBindings(Lua::Env& env);
void RegisterUpdateBindings(Lua::Env& env);
