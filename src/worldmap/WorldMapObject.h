#pragma once
// One map entity: a 3D model, a world-space widget tree, or both, with the
// screen-space attachments that follow it. Owned by WorldMapObjectMgr; the
// scripts instantiate the objects and the entity only moves, shows and
// changes them. Every object is held weakly: one destroyed from outside is
// skipped wherever it is met.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "mapui/Container.h"

class WorldMapObjectMgr;

class WorldMapObject {
public:
    // The box collider is the first found depth first in the model and its
    // active children.
    WorldMapObject(WorldMapObjectMgr& mgr, Orvel::GameObject* model, Orvel::GameObject* uiModel);

    void SetUiModelRotation(float rotationX);
    void ActiveObj();
    void DeactivieObj();
    // "modelObject": the model's transform (not cached); otherwise the node by
    // path under the model, then under the widget tree's root; cached for the
    // entity's life, misses included.
    Orvel::Transform* GetNodeTransfromByName(const std::string& widgetName);
    void UpdateUiPosition(float x, float y, float scale);
    bool HasAttachment() const;
    void SetWidgetVisible(const std::string& widgetName, bool visible);
    void setWidgetImage(const std::string& widgetName, const std::string& value,
                        bool nativeSizeValue);
    void SetImageFill(const std::string& widgetName, float value);
    void SetImageSize(const std::string& widgetName, float width, float height);
    void setValueByString(const std::string& widgetName, const std::string& value);
    void updatePosition(float x, float z, float bodySize);
    void setObjPosOffset(float x, float z);
    void setObjScale(const std::string& widgetName, float scale);
    void setModelSprite(const std::string& widgetName, const std::string& value);
    void setUiPosOffset(const std::string& widgetName, float x, float y);
    void setWidgetColor(const std::string& widgetName, bool isText, float r, float g, float b);
    void SetNodeAlpha(const std::string& widgetName, float alpha);
    // Appends the attachment, or removes its first occurrence.
    void BindAttachment(Orvel::GameObject* attachment, bool isBind);
    void ReleaseAsset();
    Orvel::BoxCollider* GetBoxCollider() const { return boxCollider.Get(); }

    Orvel::Ref<Orvel::GameObject> modelView;
    Orvel::Ref<Orvel::GameObject> uiWorldView;
    Orvel::Ref<MapUI::Container> uiWorldContainer;
    Orvel::Vector3 position{};
    bool isRemove = false;
    float eulerAngleX = 0;
    Orvel::Ref<Orvel::BoxCollider> boxCollider;
    // A null Ref records a name that was not found.
    std::unordered_map<std::string, Orvel::Ref<Orvel::Transform>> widgetDic;
    std::vector<Orvel::Ref<Orvel::GameObject>> uiAttachmentList;

private:
    // The component of the named node, or null when the node or the
    // component is missing.
    template <class T>
    T* NodeComponent(const std::string& widgetName);
    Orvel::Transform* FindNode(const std::string& path) const;

    WorldMapObjectMgr& mgr_;
};
