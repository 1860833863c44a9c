#pragma once
// The process-wide container of the host's typed configuration tables, and
// the runtime form of it that the boot and the script-environment start hand
// their native state to. No typed table is generated yet, so it holds none.
#include "core/Disposable.h"
#include "core/LuaNative.h"

namespace Logic {

class NativeConfig : public Disposable {};

class NativeConfigRuntime : public NativeConfig {
public:
    // Receives the native state at boot and at each script-environment start;
    // nothing here needs it yet.
    void Init(LuaNative::NativeState nativeState);
};

}  // namespace Logic
