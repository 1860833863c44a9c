/*
 * Registers the map widgets with the engine's class registry and then with the script environment.
 * Parents are declared before the classes that name them as base: the engine base classes come
 * first for Orvel::Component, then DisplayObject, then the three widgets derived from it.
 */
#include "mapui/ScriptBindings.h"

#include "core/EngineObjectBinding.h"
#include "core/ScriptBindings.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "mapui/Container.h"
#include "mapui/DisplayObject.h"
#include "mapui/MapImage.h"
#include "mapui/text/MapSdfText.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

void RegisterMapUIBindings(Lua::Env& env) {
    DeclareEngineBaseClasses(env);
    Lua::RegisterEngineClass<MapUI::DisplayObject>();
    Lua::RegisterEngineClass<MapUI::Container>();
    Lua::RegisterEngineClass<MapUI::MapImage>();
    Lua::RegisterEngineClass<MapUI::MapSdfText>();
    Lua::Class<MapUI::DisplayObject>(env, "MapUI.DisplayObject").base<Orvel::Component>();
    Lua::Class<MapUI::Container>(env, "MapUI.Container").base<MapUI::DisplayObject>();
    Lua::Class<MapUI::MapImage>(env, "MapUI.MapImage").base<MapUI::DisplayObject>();
    Lua::Class<MapUI::MapSdfText>(env, "MapUI.MapSdfText").base<MapUI::DisplayObject>();
}
