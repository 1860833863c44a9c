/*
 * Writes the trigger's three values into a table under their member names.
 */
#include "sdk/modules/LocalPushTrigger.h"

namespace Zendri::SDK {

ParamTable LocalPushTrigger::ToJson() const {
    return ParamTable{
        {"timeInterval", timeInterval}, {"isRepeat", isRepeat}, {"fireDate", fireDate}};
}

}  // namespace Zendri::SDK
