/*
 * Makes the typed-table container on the first request and hands out that same object from then
 * on, even after its tables were disposed.
 */
#include "config/NativeConfigIntf.h"

#include "core/Log.h"

namespace Logic {

std::shared_ptr<NativeConfigRuntime> NativeConfigIntf::RuntimeConfig() {
    if (!_RuntimeConfig) {
        _RuntimeConfig = std::make_shared<NativeConfigRuntime>();
        Common::Log::Debug("NativeConfigIntf.RuntimeConfig CreateInstance");
    }
    return _RuntimeConfig;
}

void NativeConfigIntf::DisposeAll() {
    if (_RuntimeConfig) _RuntimeConfig->DisposeTables();
}

}  // namespace Logic
