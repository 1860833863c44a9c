/*
 * Late timers stop advancing once the flow is destroyed or purged.
 */
#include "game/lateUpdateDriver.h"

#include "core/tasks/TimerMgr.h"

void lateUpdateDriver::LateUpdate() {
    if (m_gameFlow.IsNull() || m_gameFlow->_IsPurged) return;
    TimerMgr::LateInstance()->Update();
}
