#pragma once

#include "engine/Behaviour.h"
#include "engine/ui/IMeshModifier.h"

namespace Orvel {

class Graphic;

// Base of the mesh effects: a behaviour next to a graphic that rewrites the
// graphic's mesh. Turning the effect on or off rebuilds the graphic's mesh.
class BaseMeshEffect : public Behaviour, public IMeshModifier {
public:
    // The graphic on the same object, or null.
    Graphic* graphic() const;

protected:
    BaseMeshEffect() = default;

    void OnEnable() override;
    void OnDisable() override;
    // Call after changing a setting of the effect.
    void SetGraphicDirty() const;
};

}  // namespace Orvel
