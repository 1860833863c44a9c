/*
 * Switches one object between its sprite renderer and its generated mesh renderer by enabling one
 * and disabling the other, then raises the change event. Going to mesh display also refills the
 * mesh's material from the sprite shown at that moment, so a sprite changed later needs another
 * ShowAsMesh.
 */
#include "graphics/SpriteToMeshRenderer.h"

#include "engine/SpriteRenderer.h"

namespace {

// The material's view of a sprite's place in its texture: the packed rect
// inside the atlas page, or the whole texture.
Orvel::Vector4 UVOffsetOf(const Orvel::Sprite& sprite) {
    // The whole texture is offset 0, 0 with size 1, 1.
    return sprite.packed() ? sprite.GetInnerUV() : Orvel::Vector4{0, 0, 1, 1};
}

}  // namespace

void SpriteToMeshRenderer::Awake() {
    ShowAsMesh();
}

void SpriteToMeshRenderer::ShowAsMesh() {
    auto* spriteRenderer = gameObject()->GetComponent<Orvel::SpriteRenderer>();
    if (spriteRenderer) spriteRenderer->SetEnabled(false);
    if (AutoGenerateMeshObject && meshRenderer) meshRenderer->SetEnabled(true);
    if (meshRenderer) {
        Orvel::Material* own = meshRenderer->material();
        const Orvel::Sprite* shown = spriteRenderer ? spriteRenderer->sprite.Get() : nullptr;
        // With either one missing the material keeps its former values, but the event below is
        // still raised.
        if (own && shown) PrepareMaterial(*own, *shown);
    }
    OnSpriteMeshShowChanged.Raise(true);
}

void SpriteToMeshRenderer::ShowAsSprite() {
    if (auto* spriteRenderer = gameObject()->GetComponent<Orvel::SpriteRenderer>())
        spriteRenderer->SetEnabled(true);
    if (AutoGenerateMeshObject && meshRenderer) meshRenderer->SetEnabled(false);
    OnSpriteMeshShowChanged.Raise(false);
}

void SpriteToMeshRenderer::PrepareMaterial(Orvel::Material& own, const Orvel::Sprite& shown) const {
    own.SetVector("_UVOffset", UVOffsetOf(shown));
    own.SetMainTexture(shown.texture().Get());
    if (NormalMap) {
        own.EnableKeyword("_NORMALMAP_ON");
        own.SetTexture("_NormalMap", NormalMap.Get());
    }
    if (MaskMap) {
        own.SetTexture("_MainLightTex", MaskMap.Get());
        // The mask has its own rect, since its place in its texture can differ from the shown
        // sprite's.
        if (spriteMaskMap) own.SetVector("_UVOffsetM", UVOffsetOf(*spriteMaskMap));
    }
}
