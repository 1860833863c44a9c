#include "sdk/core/ZendriSDKInitializer.h"

#include <cstdint>
#include <string>
#include <utility>

#include "engine/Debug.h"
#include "sdk/core/ScriptArg.h"
#include "sdk/core/ZendriSDK.h"

namespace {

using Zendri::SDK::ZendriSDK;

// The boot has nothing to do when the first stage completes; one function
// serves every boot.
const ZendriSDK::Completion& DoNothing() {
    static const ZendriSDK::Completion nothing = [] {};
    return nothing;
}

// Marked with U+032C so the stage lines stand out in a device log.
void LogStage(const char* stage) {
    const int32_t status = ZendriSDK::GetSDKStatus();
    Orvel::Debug::Log(std::string("\xCC\xAC") + stage + std::to_string(status));
}

}  // namespace

void ZendriSDKInitializer::SDKInit() {
    ZendriSDK::Init(DoNothing());
}

std::shared_ptr<CSTab> ZendriSDKInitializer::TabInitThirdPartySDKs(
    std::optional<Zendri::SDK::ParamTable> options) {
    auto tab = std::make_shared<CSTab>();
    tab->s1_event = true;
    tab->s1 = [options = std::move(options)](CSTab& task) {
        LogStage("SDK初始化第二阶段开始");
        // The answer's record holds the task, so the answer ends it even when
        // the scripts keep no reference meanwhile; it lives no longer than the
        // scripts that started it.
        ZendriSDK::InitThirdPartySDKs(
            options,
            [running = task.shared_from_this()] {
                LogStage("SDK初始化第二阶段完成");
                running->stop();
            },
            Zendri::SDK::LifeOf(task.luaTab));
    };
    return tab;
}
