#pragma once
#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK {

// When a local notification fires: at fireDate (Unix time in seconds), then
// every timeInterval seconds when it repeats.
class LocalPushTrigger {
public:
    LocalPushTrigger(double timestamp, double timeInterval, bool isRepeat)
        : fireDate(timestamp), timeInterval(timeInterval), isRepeat(isRepeat) {}

    // {"timeInterval", "isRepeat", "fireDate"}.
    ParamTable ToJson() const;

    double fireDate = 0;
    double timeInterval = 0;
    bool isRepeat = false;
};

}  // namespace Zendri::SDK
