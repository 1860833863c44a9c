#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the SDK's support, FAQ, community, questionnaire,
// account, terms, consent and share modules, and of the parameter tables they
// hand over as host objects.
void RegisterSdkAccountBindings(Lua::Env& env);
