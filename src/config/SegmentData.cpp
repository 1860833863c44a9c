#include "config/SegmentData.h"

namespace Framework {

void SegmentData::OnDispose() {
    for (auto& [index, extent] : m_Extents) extent->Dispose();
    m_Extents.clear();
}

}  // namespace Framework
