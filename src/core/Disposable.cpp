#include "core/Disposable.h"

void Disposable::Dispose() {
    if (m_IsDisposed) return;
    // Set before OnDispose runs, so a nested Dispose call returns at once.
    m_IsDisposed = true;
    OnDispose();
}
