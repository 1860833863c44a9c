/*
 * Disposes the extents built so far, skipping null slots, before freeing them.
 */
#include "config/SegmentData.h"

namespace Framework {

void SegmentData::OnDispose() {
    for (const auto& extent : m_Extents) {
        if (extent) extent->Dispose();
    }
    m_Extents.clear();
}

}  // namespace Framework
