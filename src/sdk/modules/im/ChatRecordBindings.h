#pragma once

namespace Lua {
class Env;
}

// The chat records the scripts fill in (configuration, rich cards) and the
// chat enumerations they pass.
void RegisterChatRecordBindings(Lua::Env& env);
