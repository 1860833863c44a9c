#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the store, the operations features and the ads.
void RegisterStoreBindings(Lua::Env& env);
