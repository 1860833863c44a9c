/*
 * Finds an index by a linear scan in list order, and disposes the indexes together with the list.
 */
#include "config/SegmentIndexesList.h"

namespace Framework {

SegmentIndexes* SegmentIndexesList::IndexByName(std::string_view name) const {
    for (const auto& index : m_IndexesList) {
        if (index->Name() == name) return index.get();
    }
    return nullptr;
}

void SegmentIndexesList::OnDispose() {
    for (auto& index : m_IndexesList) index->Dispose();
    // Frees the indexes, so pointers obtained from IndexByName dangle afterwards.
    m_IndexesList.clear();
}

}  // namespace Framework
