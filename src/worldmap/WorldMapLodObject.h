#pragma once
// One zoomed-out icon: a widget tree made from an icon template, lying in
// its root's local x-z plane. Owned by WorldMapLodObjectMgr; icons are
// hidden and shown, never destroyed. Widgets are held weakly.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "mapui/Container.h"
#include "mapui/DisplayObject.h"
#include "mapui/MapImage.h"

class WorldMapLodObject {
public:
    // obj: the icon's instance; its root container is initialised here.
    WorldMapLodObject(Orvel::GameObject* obj, int32_t parentIndex);

    void SetRotation(float rotationX);
    // "None" is the root (not cached); other names are looked up by path
    // under the root once, misses included.
    MapUI::DisplayObject* GetDisplayObjByName(const std::string& widgetName);
    void setWorldPos(float x, float z);
    void RemoveObj();
    void setValueByString(const std::string& widgetName, const std::string& value);
    void setWidgetImage(const std::string& widgetName, const std::string& value,
                        bool nativeSizeValue);
    void setWidgetOffset(const std::string& widgetName, float x, float y);
    void setWidgetActive(const std::string& widgetName, bool value);
    void setWidgetColor(const std::string& widgetName, bool isText, float r, float g, float b);
    void setScale(float scale);
    Orvel::Transform* GetTransformByName(const std::string& name) const;
    // On a hit x and y become the icon's ground position.
    bool IsClickLodIcon(float& x, float& y) const;
    void SetHorizontalCenter(const std::string& widgetName, const std::string& widgetName2,
                             float space, bool immediately);
    static float GetChildWidth(MapUI::DisplayObject* displayObject, bool immediately);
    void SetNodeAlpha(const std::string& widgetName, float alpha);
    void ReleaseAsset();

    Orvel::Ref<MapUI::Container> root;
    Orvel::Ref<MapUI::MapImage> imageIcon;
    Orvel::Vector3 position{};
    int32_t parentIndex = 0;
    // A null Ref records a name without a widget.
    std::unordered_map<std::string, Orvel::Ref<MapUI::DisplayObject>> displayObjDic;
};
