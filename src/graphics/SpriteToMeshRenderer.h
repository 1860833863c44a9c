#pragma once
// Shows a sprite either through the mesh generated for it (with normal and
// mask maps) or as the plain sprite of its object's sprite renderer. The mesh
// and its renderer are made ahead of time with the content; here they are
// only switched. It starts in mesh display.
#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/MeshRenderer.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

class SpriteToMeshRenderer final : public Orvel::Behaviour {
public:
    // The generated mesh renderer and its object.
    Orvel::Ref<Orvel::MeshRenderer> meshRenderer;
    Orvel::Ref<Orvel::GameObject> AutoGenerateMeshObject;
    // What the generation step worked from; not read at run time.
    Orvel::Ref<Orvel::Material> material;
    Orvel::Ref<Orvel::Sprite> sprite;
    // Optional maps for the mesh's material.
    Orvel::Ref<Orvel::Texture2D> NormalMap;
    Orvel::Ref<Orvel::Texture2D> MaskMap;
    Orvel::Ref<Orvel::Sprite> spriteMaskMap;
    // Raised after every switch: true for mesh display, false for sprite.
    Orvel::Event<bool> OnSpriteMeshShowChanged{"SpriteToMeshRenderer.OnSpriteMeshShowChanged"};

    void ShowAsMesh();
    void ShowAsSprite();

private:
    void Awake() override;
    // Points the mesh's own material at the sprite's texture and our maps.
    void PrepareMaterial(Orvel::Material& own, const Orvel::Sprite& shown) const;
};
