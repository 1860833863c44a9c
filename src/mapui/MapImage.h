#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "mapui/DisplayObject.h"
#include "mapui/FillMesh.h"
#include "mapui/IMeshFactory.h"
#include "mapui/NTexture.h"

namespace MapUI {

class NGraphics;
class VertexBuffer;

// The map's picture widget: one sprite of an atlas, stretched, nine-sliced,
// tiled, filled or drawn with the sprite's own mesh, tinted and faded. Its
// setters store the new state and queue the image for the next rebuild
// pass; every image on one atlas texture shares one material, which is what
// lets the sorting pass group them. The image is the mesh factory of its
// mesh holder.
class MapImage : public DisplayObject, public IMeshFactory {
public:
    static constexpr const char* TypeName = "MapUI.MapImage";

    MapImage();
    ~MapImage() override;

    void Init() override;
    // Shows the sprite (nothing when it is the one shown); nativeSize sizes
    // the image to the sprite's region. Throws std::invalid_argument for a
    // null or destroyed sprite.
    void SetImage(Orvel::Sprite* sprite, bool nativeSize);
    // Loads the sprite of the address through the object's sprite loader
    // and shows it; only the latest request may show its sprite. An empty
    // address does nothing.
    void SetDataAsync(const std::string& spritePath, bool nativeSize);
    void SetImageSize(float width, float height);
    // Tint in gamma space (0..1); vertices get it in linear space.
    void SetColor(float r, float g, float b, float a);
    // Fades the image by the factor (clamped to 0..1, NaN as 0).
    void SetAlpha(float alpha);
    // The fill's amount, or 0 without a fill.
    float fillAmount() const;
    void SetFillAmount(float amount);
    // The fill's method, or None without a fill.
    FillMethod fillMethod() const;
    void SetFillMethod(FillMethod method);
    // True for a local point in the content rectangle (left and bottom edges
    // in, right and top edges out); z is ignored.
    bool IsContainPoint(float x, float y, float z) const;
    float GetWidth() const { return _contentRect.width; }
    int32_t GroupId() const { return groupId; }

    // The mesh holder's material, none while there is no texture.
    Orvel::Material* material() const override;
    // A custom material for the mesh holder (the map never sets one).
    void SetMaterial(Orvel::Material* material) override;
    int32_t RenderingOrder() const override { return renderOrder; }
    void SetRenderingOrder(int32_t order) override;
    void updateContent() override;

    void SetBoundDirty() { boundDirty = true; }
    // Projects the content rectangle to the screen when marked.
    void UpdateBounds();

    void CollectForBatching(std::vector<DisplayObject*>& descendants,
                            std::vector<int32_t>& dynamicGroupIdList, int32_t dyGroupId) override;
    void ApplyTreeAlpha(float alpha) override { SetAlpha(alpha); }
    void MarkTreeBoundDirty() override { SetBoundDirty(); }

    // Template files: "curSprite" ({"asset": address} of a Sprite),
    // "renderOrder", "isScale9Grid", "_scale9Grid.x" / ".y" / ".width" /
    // ".height", "_scaleByTile", "_tileGridIndice", "pivot.x" / ".y",
    // "size.x" / ".y", "color.r" / ".g" / ".b" / ".a", "groupId", "isFill",
    // "isUseSpriteMesh".
    void ApplyFields(const Orvel::ComponentFields& fields);
    // The same fields, so a copy (GameObject::Instantiate) keeps them.
    void WriteFields(Orvel::ComponentFieldsWriter& fields) const;

    // The wrapper of the sprite shown, or null.
    NTexture* texture() const { return _texture.get(); }
    const Orvel::Rect& contentRect() const { return _contentRect; }
    bool contentDirty() const { return _contentDirty; }

    // geometry (MapImageMesh.cpp)
    void OnPopulateMesh(VertexBuffer& vb) override;
    static const std::array<int32_t, 54> TRIANGLES_9_GRID;
    static const std::array<int32_t, 9> gridTileIndice;
    static std::array<float, 4> gridX;
    static std::array<float, 4> gridY;
    static std::array<float, 4> gridTexX;
    static std::array<float, 4> gridTexY;
    // end of geometry

    Orvel::Ref<Orvel::Sprite> curSprite;
    std::unique_ptr<NGraphics> graphics;
    int32_t renderOrder = 0;
    bool isScale9Grid = false;
    Orvel::Rect _scale9Grid;
    bool _scaleByTile = false;
    int32_t _tileGridIndice = 0;
    std::unique_ptr<FillMesh> _fillMesh;
    Orvel::Vector2 pivot{0.5f, 0.5f};
    Orvel::Vector2 size{0, 0};
    Orvel::Color color = Orvel::Color::white();
    Orvel::Rect _contentRect;
    int32_t groupId = -1;
    bool isFill = false;
    bool isUseSpriteMesh = false;
    bool _contentDirty = false;
    bool boundDirty = true;

private:
    void Queue();
    void SetTexture(std::shared_ptr<NTexture> texture);
    void MakeNativeSize();
    void SetSize(float width, float height);
    FillMesh& EnsureFill();
    void OnSpriteLoaded(uint32_t request, bool nativeSize);

    // Keeps the wrapper shown alive for the mesh holder.
    std::shared_ptr<NTexture> _texture;
    // Number of the latest sprite load; an earlier one's completion is ignored.
    uint32_t _loadRequest = 0;
};

}  // namespace MapUI
