#pragma once
// The process-wide container of the host's typed configuration tables, and
// the runtime form of it that the boot and the script-environment start hand
// their native state to. Its slots start empty; host code that reads a
// generated table through it fills the slot. "diy_mapping" has no slot: its
// table is kept by whoever uses it.
#include <memory>

#include "config/NativeTable_audio.h"
#include "config/NativeTable_diy_career_model.h"
#include "config/NativeTable_diy_component.h"
#include "config/NativeTable_diy_component_model.h"
#include "config/NativeTable_diy_pattern.h"
#include "config/NativeTable_local_en.h"
#include "config/NativeTable_local_zh_cn.h"
#include "core/Disposable.h"
#include "core/LuaNative.h"

namespace Logic {

class NativeConfig : public Disposable {
public:
    ~NativeConfig() override;

    // Disposes every table present and empties its slot; the container
    // stays usable (it lives as long as the process, and the boot disposes
    // its tables at every restart).
    void DisposeTables();

    std::shared_ptr<NativeTable_audio> _audio;
    std::shared_ptr<NativeTable_diy_career_model> _diy_career_model;
    std::shared_ptr<NativeTable_diy_component> _diy_component;
    std::shared_ptr<NativeTable_diy_component_model> _diy_component_model;
    std::shared_ptr<NativeTable_diy_pattern> _diy_pattern;
    std::shared_ptr<NativeTable_local_en> _local_en;
    std::shared_ptr<NativeTable_local_zh_cn> _local_zh_cn;

protected:
    void OnDispose() override { DisposeTables(); }
};

class NativeConfigRuntime : public NativeConfig {
public:
    // Receives the native state at boot and at each script-environment start;
    // nothing here needs it yet.
    void Init(LuaNative::NativeState nativeState);
};

}  // namespace Logic
