/*
 * Disposes the typed tables slot by slot, on request or when the container is destroyed.
 */
#include "config/NativeConfigRuntime.h"

namespace Logic {

namespace {

template <class Table>
void DisposeSlot(std::shared_ptr<Table>& slot) {
    // Other holders see the table disposed too; the reset alone would only drop this share.
    if (slot) slot->Dispose();
    slot.reset();
}

}  // namespace

NativeConfig::~NativeConfig() {
    Dispose();
}

void NativeConfig::DisposeTables() {
    DisposeSlot(_audio);
    DisposeSlot(_diy_career_model);
    DisposeSlot(_diy_component);
    DisposeSlot(_diy_component_model);
    DisposeSlot(_diy_pattern);
    DisposeSlot(_local_en);
    DisposeSlot(_local_zh_cn);
}

void NativeConfigRuntime::Init(LuaNative::NativeState /*nativeState*/) {}

}  // namespace Logic
