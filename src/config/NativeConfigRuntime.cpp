#include "config/NativeConfigRuntime.h"

namespace Logic {

void NativeConfigRuntime::Init(LuaNative::NativeState /*nativeState*/) {}

}  // namespace Logic
