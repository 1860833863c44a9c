/*
 * Marks the vertices of the neighbouring graphic dirty when an effect goes on or off; without a
 * graphic the call does nothing.
 */
#include "engine/ui/BaseMeshEffect.h"

#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"

namespace Orvel {

Graphic* BaseMeshEffect::graphic() const {
    return gameObject()->GetComponent<Graphic>();
}

void BaseMeshEffect::SetGraphicDirty() const {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnEnable() {
    SetGraphicDirty();
}

void BaseMeshEffect::OnDisable() {
    SetGraphicDirty();
}

}  // namespace Orvel
