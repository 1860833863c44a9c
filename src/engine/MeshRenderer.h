#pragma once
#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/Material.h"
#include "engine/Object.h"

namespace Orvel {

// Draws a mesh with a material. The headless engine draws nothing; the
// renderer holds its materials and whether it draws (enabled).
class MeshRenderer final : public Behaviour {
public:
    // The material the renderer shares with every other renderer given it;
    // null when unset or destroyed.
    Material* sharedMaterial() const { return shared_.Get(); }
    // A new shared material ends the renderer's own instance of the old one.
    void SetSharedMaterial(Material* material);

    // The renderer's own material: made at the first call as a copy of the
    // shared material (named "<name> (Instance)"), so that changes to it
    // reach this renderer only. Null while there is no shared material.
    Material* material();

    // Scene and template files: {"material": <asset reference to a Material>}.
    void ApplyFields(const ComponentFields& fields);

private:
    void OnDestroy() override;

    Ref<Material> shared_;
    Ref<Material> instance_;
};

}  // namespace Orvel
