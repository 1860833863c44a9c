/*
 * Shows one sprite on a map object and keeps its size, colour, fill and order in step with the
 * mesh holder in `graphics`, which Init creates. Most setters called before Init only store their
 * value for Init to pick up. Later changes queue the image with the manager, and updateContent
 * hands over the rectangle and rebuilds. Screen bounds follow a separate flag, boundDirty, and are
 * worked out when the image is collected for sorting.
 */
#include "mapui/MapImage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/GameObject.h"
#include "files/assets/AddressableSpriteLoader.h"
#include "mapui/MapUIManager.h"
#include "mapui/NGraphics.h"
#include "mapui/ShaderConfig.h"

namespace MapUI {

namespace {

// A factor above 1 would wrap an 8-bit alpha; NaN means nothing to show.
float ClampedAlpha(float alpha) {
    // NaN is tested first because std::clamp would hand it back: every comparison with NaN is
    // false.
    return std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
}

// Null when no manager is live.
std::shared_ptr<NTexture> WrapperOf(Orvel::Sprite* sprite) {
    MapUIManager* manager = MapUIManager::_manager.Get();
    return manager ? manager->GetNTexture(sprite) : nullptr;
}

}  // namespace

MapImage::MapImage() = default;

MapImage::~MapImage() = default;

void MapImage::Init() {
    // Once only: a second mesh holder would take the renderer twice.
    if (graphics) return;
    _visible = gameObject()->activeSelf();
    graphics = std::make_unique<NGraphics>(transform());
    graphics->SetShader(ShaderConfig::imageShader);
    graphics->SetMeshFactory(this);
    // A positive groupId serves as the sorting order and overwrites renderOrder.
    // CollectForBatching leaves such an image out.
    if (groupId > 0)
        SetRenderingOrder(groupId);
    else
        graphics->SetSortingOrder(renderOrder);
    graphics->SetColor(color.linear());
    // Places the pivot on the object's origin: a size of 100 by 40 with pivot 0.5, 0.5 starts at
    // -50, -20. This has to come before SetTexture, which takes a width of 0 as a sign to use the
    // texture's own size.
    _contentRect = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
    if (Orvel::Sprite* sprite = curSprite.Get()) SetTexture(WrapperOf(sprite));
    // A fill mesh made here starts at amount 1, the full width; one made by an earlier
    // SetFillAmount keeps its amount.
    if (isFill) SetFillMethod(FillMethod::Horizontal);
    if (!_contentDirty) Queue();
}

// The flag keeps an image from being queued twice before its rebuild. It is set only after a
// manager has taken the image, so a call made while none is live leaves the next call free to try
// again.
void MapImage::Queue() {
    if (_contentDirty) return;
    MapUIManager* manager = Manager();
    if (!manager) return;
    manager->AddContentDirtyUi(this);
    _contentDirty = true;
}

void MapImage::SetImage(Orvel::Sprite* sprite, bool nativeSize) {
    if (Orvel::IsNull(sprite))
        throw std::invalid_argument("MapImage.SetImage: the sprite is missing");
    // Asking again for the sprite already held does nothing, whatever nativeSize says.
    if (curSprite.Get() == sprite) return;
    curSprite = sprite;
    // Before Init the sprite waits for it.
    if (!graphics) return;
    SetTexture(WrapperOf(sprite));
    if (nativeSize) MakeNativeSize();
    Queue();
}

void MapImage::SetTexture(std::shared_ptr<NTexture> texture) {
    if (texture.get() == graphics->texture()) return;
    // The mesh holder lets go of the old wrapper before it may be released.
    graphics->SetTexture(texture.get());
    _texture = std::move(texture);
    // MakeNativeSize reads _texture, so this follows the assignment.
    if (_contentRect.width == 0) MakeNativeSize();
}

void MapImage::MakeNativeSize() {
    if (!_texture) return;
    size = {static_cast<float>(_texture->width()), static_cast<float>(_texture->height())};
    SetSize(size.x, size.y);
}

// Changes only the rectangle: callers store `size` themselves and queue the image where a rebuild
// is wanted.
void MapImage::SetSize(float width, float height) {
    if (width == _contentRect.width && height == _contentRect.height) return;
    _contentRect = {-pivot.x * width, -pivot.y * height, width, height};
    if (graphics) graphics->SetContentRect(_contentRect);
    boundDirty = true;
}

void MapImage::SetDataAsync(const std::string& spritePath, bool nativeSize) {
    if (spritePath.empty()) return;
    // Each request takes the next number, and its callback compares that with the newest. If
    // request 1 finishes after request 2 was made, it finds 2 here and drops its sprite.
    const uint32_t request = ++_loadRequest;
    AddressableSpriteLoader::LoadSpriteFor(this, spritePath,
                                           [this, request, nativeSize](Orvel::Sprite* sprite) {
                                               // A later request took over: only the latest may
                                               // show its sprite.
                                               if (request == _loadRequest)
                                                   SetImage(sprite, nativeSize);
                                           });
}

void MapImage::SetImageSize(float width, float height) {
    size = {width, height};
    SetSize(width, height);
    Queue();
}

// The field keeps the colour as given, which is what WriteFields saves; the mesh holder gets the
// linear conversion.
void MapImage::SetColor(float r, float g, float b, float a) {
    color = {r, g, b, a};
    if (graphics) graphics->SetColor(color.linear());
    Queue();
}

// Leaves `color` as it is, so a fade never reaches the saved fields. Before Init the call has no
// effect.
void MapImage::SetAlpha(float alpha) {
    if (!graphics) return;
    graphics->ChangeAlpha(ClampedAlpha(alpha), _contentDirty);
}

// Reads 0 while there is no fill mesh, although a new one starts at 1.
float MapImage::fillAmount() const {
    return _fillMesh ? _fillMesh->amount : 0.0f;
}

FillMesh& MapImage::EnsureFill() {
    if (!_fillMesh) _fillMesh = std::make_unique<FillMesh>();
    return *_fillMesh;
}

// A first call with 1 only creates the fill mesh, which already holds that amount. The method
// stays None until SetFillMethod chooses one.
void MapImage::SetFillAmount(float amount) {
    FillMesh& fill = EnsureFill();
    if (fill.amount == amount) return;
    fill.amount = amount;
    if (graphics) graphics->SetMeshDirty();
    Queue();
}

FillMethod MapImage::fillMethod() const {
    return _fillMesh ? _fillMesh->method : FillMethod::None;
}

// Asking for None without a fill mesh creates none. Unlike SetFillAmount this does not queue the
// image; Init does so after its own call.
void MapImage::SetFillMethod(FillMethod method) {
    if (!_fillMesh && method == FillMethod::None) return;
    FillMesh& fill = EnsureFill();
    if (fill.method == method) return;
    fill.method = method;
    if (graphics) graphics->SetMeshDirty();
}

// The point is in the rectangle's local space, where the pivot lies at 0, 0.
bool MapImage::IsContainPoint(float x, float y, float /*z*/) const {
    return _contentRect.Contains({x, y});
}

// The mesh holder has the material, not the base's _material, so this reads null before Init.
Orvel::Material* MapImage::material() const {
    return graphics ? graphics->material() : nullptr;
}

void MapImage::SetMaterial(Orvel::Material* material) {
    if (graphics) graphics->SetMaterial(material);
}

// The order is stored even before Init, which applies it when the image has no positive groupId.
void MapImage::SetRenderingOrder(int32_t order) {
    renderOrder = order;
    if (graphics) graphics->SetSortingOrder(order);
}

void MapImage::updateContent() {
    // The flag stays set while the rebuild runs, so a setter called from within it does not queue
    // the image again.
    if (!_contentDirty) return;
    // Cleared whatever happens, so that a failed rebuild can be queued again.
    struct ClearOnExit {
        bool& flag;
        ~ClearOnExit() { flag = false; }
    } clear{_contentDirty};
    if (!graphics) return;
    graphics->SetContentRect(_contentRect);
    boundDirty = true;
    graphics->Update();
}

// Projects two opposite corners of the rectangle to the screen. Without a manager the flag stays
// set, so the next call tries again.
void MapImage::UpdateBounds() {
    if (!boundDirty) return;
    const MapUIManager* manager = Manager();
    if (!manager) return;
    const Orvel::Rect r = _contentRect;
    const Orvel::Vector3 p0 = manager->CalculateScreenPos(transform(), r.x, r.y, 0);
    const Orvel::Vector3 p1 = manager->CalculateScreenPos(transform(), r.xMax(), r.yMax(), 0);
    _batchingBounds = {p0.x, p0.y, p1.x, p1.y};
    boundDirty = false;
}

void MapImage::CollectForBatching(std::vector<DisplayObject*>& descendants,
                                  std::vector<int32_t>& /*dynamicGroupIdList*/,
                                  int32_t /*dyGroupId*/) {
    if (groupId > 0) return;
    // Refreshed before the image is listed, so the list holds current bounds.
    UpdateBounds();
    descendants.push_back(this);
}

// A field the data lacks keeps its present value. Only members are set here and the mesh holder is
// not told, so the values reach it through Init.
void MapImage::ApplyFields(const Orvel::ComponentFields& fields) {
    if (fields.Has("curSprite")) curSprite = fields.GetAsset<Orvel::Sprite>("curSprite");
    renderOrder = fields.GetInt("renderOrder", renderOrder);
    isScale9Grid = fields.GetBool("isScale9Grid", isScale9Grid);
    _scale9Grid = {fields.GetFloat("_scale9Grid.x", _scale9Grid.x),
                   fields.GetFloat("_scale9Grid.y", _scale9Grid.y),
                   fields.GetFloat("_scale9Grid.width", _scale9Grid.width),
                   fields.GetFloat("_scale9Grid.height", _scale9Grid.height)};
    _scaleByTile = fields.GetBool("_scaleByTile", _scaleByTile);
    _tileGridIndice = fields.GetInt("_tileGridIndice", _tileGridIndice);
    pivot = {fields.GetFloat("pivot.x", pivot.x), fields.GetFloat("pivot.y", pivot.y)};
    size = {fields.GetFloat("size.x", size.x), fields.GetFloat("size.y", size.y)};
    color = {fields.GetFloat("color.r", color.r), fields.GetFloat("color.g", color.g),
             fields.GetFloat("color.b", color.b), fields.GetFloat("color.a", color.a)};
    groupId = fields.GetInt("groupId", groupId);
    isFill = fields.GetBool("isFill", isFill);
    isUseSpriteMesh = fields.GetBool("isUseSpriteMesh", isUseSpriteMesh);
}

// The names must match those ApplyFields reads. Of the fill only isFill is written, not its amount
// or method.
void MapImage::WriteFields(Orvel::ComponentFieldsWriter& fields) const {
    fields.SetReference("curSprite", curSprite.Get());
    fields.SetInt("renderOrder", renderOrder);
    fields.SetBool("isScale9Grid", isScale9Grid);
    fields.SetFloat("_scale9Grid.x", _scale9Grid.x);
    fields.SetFloat("_scale9Grid.y", _scale9Grid.y);
    fields.SetFloat("_scale9Grid.width", _scale9Grid.width);
    fields.SetFloat("_scale9Grid.height", _scale9Grid.height);
    fields.SetBool("_scaleByTile", _scaleByTile);
    fields.SetInt("_tileGridIndice", _tileGridIndice);
    fields.SetFloat("pivot.x", pivot.x);
    fields.SetFloat("pivot.y", pivot.y);
    fields.SetFloat("size.x", size.x);
    fields.SetFloat("size.y", size.y);
    fields.SetFloat("color.r", color.r);
    fields.SetFloat("color.g", color.g);
    fields.SetFloat("color.b", color.b);
    fields.SetFloat("color.a", color.a);
    fields.SetInt("groupId", groupId);
    fields.SetBool("isFill", isFill);
    fields.SetBool("isUseSpriteMesh", isUseSpriteMesh);
}

}  // namespace MapUI
