#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the file layer, all under Host. Each folder binds
// its classes in its own ScriptBindings.cpp; RegisterFilesBindings calls them
// all.
void RegisterFilesBindings(Lua::Env& env);

// files/ScriptBindings.cpp
void RegisterFileDatabaseBindings(Lua::Env& env);
void RegisterFileUtilsBindings(Lua::Env& env);
void RegisterFileSystemBindings(Lua::Env& env);
// files/assets, files/dev, files/net and files/update
void RegisterAssetsBindings(Lua::Env& env);
void RegisterDevBindings(Lua::Env& env);
void RegisterNetBindings(Lua::Env& env);
void RegisterUpdateBindings(Lua::Env& env);
