/*
 * Passes one Lua environment to the scroll bindings, then the input bindings.
 */
#include "ui/ScriptBindings.h"

#include "ui/input/InputBindings.h"
#include "ui/scroll/ScrollBindings.h"

void RegisterUiBindings(Lua::Env& env) {
    RegisterScrollBindings(env);
    RegisterUiInputBindings(env);
}
