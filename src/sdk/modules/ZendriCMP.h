#pragma once
// The platform SDK's consent-management module: the two layers of the consent
// dialog and whether the player is in the European Union. Main thread only.
#include <cstdint>

namespace Zendri::SDK {

// What opened the consent dialog.
enum class ModifySource : int32_t {
    Unknown = 0,
    AutoInit = 1,
    AdMob = 2,
    GameSetting = 3,
};

class ZendriCMP {
public:
    ZendriCMP() = delete;

    static void ShowFirstLayer(ModifySource source);
    static void ShowSecondLayer(ModifySource source);
    static bool IsInEurope();
};

}  // namespace Zendri::SDK
