#pragma once
// The configuration tables' start-up hooks, called by the boot sequence and
// by the script-environment start. Main thread only.
//
//     Logic::NativeConfigIntf::RuntimeConfig()->Init(nativeState);
//     ...
//     SingletonPool::PurgeAllInstances();   // on re-entry; ends the registry
//     Logic::NativeConfigIntf::DisposeAll();
#include <memory>

#include "config/NativeConfigRuntime.h"

namespace Logic {

class NativeConfigIntf {
public:
    NativeConfigIntf() = delete;

    // The one typed-table container of the process, made at the first call.
    static std::shared_ptr<NativeConfigRuntime> RuntimeConfig();
    // Disposes the container's typed tables and empties their slots (the
    // registry's purge, run just before, has closed the files under them).
    static void DisposeAll();

private:
    static inline std::shared_ptr<NativeConfigRuntime> _RuntimeConfig;
};

}  // namespace Logic
