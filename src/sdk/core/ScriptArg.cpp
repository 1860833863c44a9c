#include "sdk/core/ScriptArg.h"

namespace Zendri::SDK {

ScriptLife LifeOf(const Lua::Value& value) {
    if (value.IsNil()) return {};
    // Reading the value back hands its state to the conversion.
    return value.As<ScriptArg<Lua::Value>>().life;
}

}  // namespace Zendri::SDK
