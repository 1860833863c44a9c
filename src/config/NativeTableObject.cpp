/*
 * Opens a table from its file and reopens it through the virtual LoadTable once it is no longer
 * valid, so that a derived table also resolves its columns anew.
 */
#include "config/NativeTableObject.h"

#include <stdexcept>

namespace Logic {

NativeTableObject::~NativeTableObject() {
    Dispose();
}

void NativeTableObject::LoadTable() {
    if (m_NativeConfigTable) m_NativeConfigTable->Dispose();
    // The new table is held before Open is tried, so after a failed load the member is not null.
    m_NativeConfigTable = std::make_shared<Framework::NativeConfigTable>();
    if (!m_NativeConfigTable->Open(m_Name, m_FileName)) {
        throw std::runtime_error("failed load native table " + m_Name + " " + m_FileName);
    }
}

void NativeTableObject::EnsureLoaded() {
    if (!m_NativeConfigTable || !m_NativeConfigTable->IsValid()) LoadTable();
}

std::optional<NativeTableObject::Field> NativeTableObject::FieldOf(std::string_view column) const {
    const Field* field = m_NativeConfigTable ? m_NativeConfigTable->FieldByName(column) : nullptr;
    if (field == nullptr) return std::nullopt;
    return *field;
}

void NativeTableObject::OnDispose() {
    if (m_NativeConfigTable) m_NativeConfigTable->Dispose();
    Disposable::OnDispose();
}

}  // namespace Logic
