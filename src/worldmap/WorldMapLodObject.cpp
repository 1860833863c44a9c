/*
 * Drives one icon's widget tree by widget name. A setter asks GetDisplayObjByName for the widget,
 * which caches the result, then casts it to the kind it needs; a missing name or a widget of
 * another kind turns the call into a no-op. The ground position set by setWorldPos is kept apart
 * from the root's transform, and both root offsets and click results are worked out from it.
 */
#include "worldmap/WorldMapLodObject.h"

#include "files/assets/AddressableSpriteLoader.h"
#include "mapui/text/MapSdfText.h"

namespace {

constexpr const char* kRootName = "None";
constexpr size_t kWidgetCacheCapacity = 8;

template <class T>
T* As(MapUI::DisplayObject* widget) {
    return dynamic_cast<T*>(widget);
}

}  // namespace

WorldMapLodObject::WorldMapLodObject(Orvel::GameObject* obj, int32_t parentIndex)
    : parentIndex(parentIndex) {
    displayObjDic.reserve(kWidgetCacheCapacity);
    // A null instance leaves root and imageIcon empty. The object is still usable, because the
    // methods check for a missing root or widget before acting.
    if (Orvel::IsNull(obj)) return;
    root = obj->GetComponent<MapUI::Container>();
    if (MapUI::Container* container = root.Get()) container->Init();
    if (Orvel::Transform* icon = obj->transform()->Find("Image_icon"))
        imageIcon = icon->gameObject()->GetComponent<MapUI::MapImage>();
}

void WorldMapLodObject::SetRotation(float rotationX) {
    if (MapUI::Container* r = root.Get()) r->transform()->SetLocalEulerAngles({rotationX, 0, 0});
}

// A cached entry is final: a name that missed once keeps returning null even if a child of that
// name is added later, and a widget that has since been destroyed also reads as null without a new
// search.
MapUI::DisplayObject* WorldMapLodObject::GetDisplayObjByName(const std::string& widgetName) {
    if (widgetName == kRootName) return root.Get();
    if (const auto it = displayObjDic.find(widgetName); it != displayObjDic.end())
        return it->second.Get();
    MapUI::Container* r = root.Get();
    // Nothing is cached for a root that is gone: there is nothing to look in.
    if (!r) return nullptr;
    MapUI::DisplayObject* widget = nullptr;
    if (Orvel::Transform* node = r->transform()->Find(widgetName))
        widget = node->gameObject()->GetComponent<MapUI::DisplayObject>();
    displayObjDic.emplace(widgetName, widget);
    return widget;
}

void WorldMapLodObject::setWorldPos(float x, float z) {
    // Stored before the root check, so the icon's position is known even without a root. Setting a
    // position also shows the icon again after RemoveObj.
    position = {x, 0, z};
    MapUI::Container* r = root.Get();
    if (!r) return;
    r->SetVisible(true);
    r->transform()->SetLocalPosition(position);
}

void WorldMapLodObject::RemoveObj() {
    if (MapUI::Container* r = root.Get()) r->SetVisible(false);
}

void WorldMapLodObject::setValueByString(const std::string& widgetName, const std::string& value) {
    if (auto* text = As<MapUI::MapSdfText>(GetDisplayObjByName(widgetName))) text->SetText(value);
}

void WorldMapLodObject::setWidgetImage(const std::string& widgetName, const std::string& value,
                                       bool nativeSizeValue) {
    if (auto* image = As<MapUI::MapImage>(GetDisplayObjByName(widgetName)))
        image->SetDataAsync(value, nativeSizeValue);
}

// The offset replaces the local position instead of adding to it, so repeated calls do not drift.
// With the icon at x 10, z 20, an offset of (1, 2) puts the root at (11, 0, 22) and a child widget
// at (1, 0, 2). The stored position stays as it was, so the next setWorldPos drops a root offset.
void WorldMapLodObject::setWidgetOffset(const std::string& widgetName, float x, float y) {
    // The root's offset is from the icon's position; a widget's is from the root.
    const bool isRoot = widgetName == kRootName;
    MapUI::DisplayObject* widget = GetDisplayObjByName(widgetName);
    if (!widget) return;
    const Orvel::Vector3 p =
        isRoot ? Orvel::Vector3{position.x + x, 0, position.z + y} : Orvel::Vector3{x, 0, y};
    widget->transform()->SetLocalPosition(p);
}

void WorldMapLodObject::setWidgetActive(const std::string& widgetName, bool value) {
    if (MapUI::DisplayObject* widget = GetDisplayObjByName(widgetName)) widget->SetVisible(value);
}

void WorldMapLodObject::setWidgetColor(const std::string& widgetName, bool isText, float r, float g,
                                       float b) {
    MapUI::DisplayObject* widget = GetDisplayObjByName(widgetName);
    // The flag picks the cast, so a flag that does not match the widget's kind changes nothing.
    // The fourth colour component is passed as 1 in both cases.
    if (isText) {
        if (auto* text = As<MapUI::MapSdfText>(widget)) text->SetTextColor(r, g, b, 1);
        return;
    }
    if (auto* image = As<MapUI::MapImage>(widget)) image->SetColor(r, g, b, 1);
}

void WorldMapLodObject::setScale(float scale) {
    if (MapUI::Container* r = root.Get())
        r->transform()->SetLocalScale(Orvel::Vector3::one() * scale);
}

Orvel::Transform* WorldMapLodObject::GetTransformByName(const std::string& name) const {
    const MapUI::Container* r = root.Get();
    return r ? r->transform()->Find(name) : nullptr;
}

bool WorldMapLodObject::IsClickLodIcon(float& x, float& y) const {
    const MapUI::MapImage* image = imageIcon.Get();
    if (!image) return false;
    // The ground point is carried into the image's own space before the hit test, so the icon's
    // tilt, scale and offset are accounted for. On a miss x and y are left untouched, which lets
    // the caller try the next icon with the same point.
    const Orvel::Vector3 local = image->transform()->InverseTransformPoint({x, 0, y});
    if (!image->IsContainPoint(local.x, local.y, local.z)) return false;
    x = position.x;
    y = position.z;
    return true;
}

// Widths 40 and 20 with a space of 10 give c = -35, so the first centre lands at -15 and the
// second at 25. A missing widget counts as width 0, but the space still applies: with the first
// alone it sits at -5.
void WorldMapLodObject::SetHorizontalCenter(const std::string& widgetName,
                                            const std::string& widgetName2, float space,
                                            bool immediately) {
    MapUI::DisplayObject* first = GetDisplayObjByName(widgetName);
    MapUI::DisplayObject* second = GetDisplayObjByName(widgetName2);
    const float w1 = GetChildWidth(first, immediately);
    const float w2 = GetChildWidth(second, immediately);
    // The pair and the gap between them, centred on the parent's origin.
    const float c = -0.5f * (w1 + w2 + space);
    if (first) first->transform()->SetLocalPosition({c + 0.5f * w1, 0, 0});
    if (second) second->transform()->SetLocalPosition({c + w1 + space + 0.5f * w2, 0, 0});
}

// The flag matters for texts alone, where it chooses between the preferred and the current width.
// Null and other kinds of widget give 0.
float WorldMapLodObject::GetChildWidth(MapUI::DisplayObject* displayObject, bool immediately) {
    if (const auto* image = As<MapUI::MapImage>(displayObject)) return image->GetWidth();
    auto* text = As<MapUI::MapSdfText>(displayObject);
    if (!text) return 0;
    return immediately ? text->preferredWidth() : text->GetWidth();
}

void WorldMapLodObject::SetNodeAlpha(const std::string& widgetName, float alpha) {
    // Containers fade their whole tree, images and texts themselves.
    if (MapUI::DisplayObject* widget = GetDisplayObjByName(widgetName))
        widget->ApplyTreeAlpha(alpha);
}

// Walks the name cache, the same one through which setWidgetImage reaches its images. Entries
// recorded as misses and destroyed widgets are skipped, and the cache itself is kept.
void WorldMapLodObject::ReleaseAsset() {
    for (const auto& [name, widget] : displayObjDic) {
        const MapUI::DisplayObject* w = widget.Get();
        if (!w) continue;
        if (auto* loader = w->gameObject()->GetComponent<AddressableSpriteLoader>())
            loader->ReleaseAsset();
    }
}
