/*
 * Applies single changes to one map entity: moves, shows, tilts, recolours or refills its model,
 * its widget tree and its bound attachments. Most setters turn a widget name into a transform
 * through one name cache, fetch the component they need from that node and do nothing when either
 * is missing. Activation and deactivation flip isRemove, and while it is set many setters return
 * at once, though visibility, scale and tilt changes still go through. The stored position is the
 * base for the model's offsets and for placing attachments, which the manager computes and hands
 * back through UpdateUiPosition.
 */
#include "worldmap/WorldMapObject.h"

#include <algorithm>

#include "engine/SpriteRenderer.h"
#include "files/assets/AddressableSpriteLoader.h"
#include "files/assets/SpriteRendererExtension.h"
#include "mapui/DisplayObject.h"
#include "mapui/MapImage.h"
#include "mapui/MapUIManager.h"
#include "mapui/text/MapSdfText.h"
#include "worldmap/WorldMapObjectMgr.h"

namespace {

// The model itself, and the widget tree with the attachments.
constexpr const char* kModelObject = "modelObject";
// Special just in SetWidgetVisible and setUiPosOffset, where it stands for the whole tree;
// elsewhere it is looked up as an ordinary node path.
constexpr const char* kUiModelView = "uiModelView";

// The model's own collider, else the first under its active children, depth
// first. The model's own active flag does not matter: scripts may make an
// entity while the model (or a root above it) is hidden.
Orvel::BoxCollider* FindBoxCollider(const Orvel::GameObject& obj) {
    if (auto* own = obj.GetComponent<Orvel::BoxCollider>()) return own;
    for (Orvel::Transform* child : obj.transform()->children()) {
        const Orvel::GameObject& go = *child->gameObject();
        if (!go.activeSelf()) continue;
        if (Orvel::BoxCollider* found = FindBoxCollider(go)) return found;
    }
    return nullptr;
}

}  // namespace

// The collider is searched for once, here; one added to the model later is not used for picking. A
// destroyed object counts as absent and leaves its references null, which the methods test before
// use.
WorldMapObject::WorldMapObject(WorldMapObjectMgr& mgr, Orvel::GameObject* model,
                               Orvel::GameObject* uiModel)
    : mgr_(mgr) {
    if (!Orvel::IsNull(model)) {
        modelView = model;
        boxCollider = FindBoxCollider(*model);
    }
    if (!Orvel::IsNull(uiModel)) {
        uiWorldView = uiModel;
        uiWorldContainer = uiModel->GetComponent<MapUI::Container>();
    }
}

template <class T>
T* WorldMapObject::NodeComponent(const std::string& widgetName) {
    Orvel::Transform* node = GetNodeTransfromByName(widgetName);
    return node ? node->gameObject()->GetComponent<T>() : nullptr;
}

// eulerAngleX holds the last angle set and starts at 0, so the same angle again causes no
// transform change. Without a tree the angle is not stored either.
void WorldMapObject::SetUiModelRotation(float rotationX) {
    MapUI::Container* tree = uiWorldContainer.Get();
    if (!tree || rotationX == eulerAngleX) return;
    eulerAngleX = rotationX;
    tree->transform()->SetLocalEulerAngles({rotationX, 0, 0});
}

// Catches up with the camera's tilt, since UpdateObjectRotation skips entities outside the active
// set. The widget tree hidden by DeactivieObj is not shown again here; SetWidgetVisible does that.
void WorldMapObject::ActiveObj() {
    isRemove = false;
    if (Orvel::GameObject* model = modelView.Get(); model && !model->activeSelf())
        model->SetActive(true);
    SetUiModelRotation(mgr_.CameraRotationX());
}

void WorldMapObject::DeactivieObj() {
    isRemove = true;
    if (Orvel::GameObject* model = modelView.Get()) model->SetActive(false);
    if (MapUI::Container* tree = uiWorldContainer.Get()) tree->SetVisible(false);
}

// The model wins when both trees contain the same path.
Orvel::Transform* WorldMapObject::FindNode(const std::string& path) const {
    if (Orvel::GameObject* model = modelView.Get())
        if (Orvel::Transform* found = model->transform()->Find(path)) return found;
    if (MapUI::Container* tree = uiWorldContainer.Get()) return tree->transform()->Find(path);
    return nullptr;
}

Orvel::Transform* WorldMapObject::GetNodeTransfromByName(const std::string& widgetName) {
    if (widgetName == kModelObject) {
        Orvel::GameObject* model = modelView.Get();
        return model ? model->transform() : nullptr;
    }
    if (const auto it = widgetDic.find(widgetName); it != widgetDic.end()) return it->second.Get();
    Orvel::Transform* found = FindNode(widgetName);
    // A node that appears under this name after a miss stays unfound, so the objects must be
    // complete before their first lookup.
    widgetDic.emplace(widgetName, found);
    return found;
}

void WorldMapObject::UpdateUiPosition(float x, float y, float scale) {
    for (const auto& ref : uiAttachmentList) {
        Orvel::GameObject* attachment = ref.Get();
        if (!attachment) continue;
        attachment->transform()->SetLocalPosition({x, y, 0});
        attachment->transform()->SetLocalScale(Orvel::Vector3::one() * scale);
    }
}

// A deactivated entity answers false even while its list still holds attachments, and the
// manager's attachmentList is kept by this answer.
bool WorldMapObject::HasAttachment() const {
    if (isRemove) return false;
    return std::any_of(uiAttachmentList.begin(), uiAttachmentList.end(),
                       [](const auto& ref) { return !ref.IsNull(); });
}

void WorldMapObject::SetWidgetVisible(const std::string& widgetName, bool visible) {
    if (widgetName == kUiModelView) {
        for (const auto& ref : uiAttachmentList)
            if (Orvel::GameObject* attachment = ref.Get()) attachment->SetActive(visible);
        if (MapUI::Container* tree = uiWorldContainer.Get()) tree->SetVisible(visible);
        return;
    }
    Orvel::Transform* node = GetNodeTransfromByName(widgetName);
    if (!node) return;
    if (auto* widget = node->gameObject()->GetComponent<MapUI::DisplayObject>())
        widget->SetVisible(visible);
    else
        node->gameObject()->SetActive(visible);
}

void WorldMapObject::setWidgetImage(const std::string& widgetName, const std::string& value,
                                    bool nativeSizeValue) {
    if (isRemove) return;
    if (auto* image = NodeComponent<MapUI::MapImage>(widgetName))
        image->SetDataAsync(value, nativeSizeValue);
}

void WorldMapObject::SetImageFill(const std::string& widgetName, float value) {
    if (isRemove) return;
    if (auto* image = NodeComponent<MapUI::MapImage>(widgetName)) image->SetFillAmount(value);
}

void WorldMapObject::SetImageSize(const std::string& widgetName, float width, float height) {
    if (isRemove) return;
    if (auto* image = NodeComponent<MapUI::MapImage>(widgetName))
        image->SetImageSize(width, height);
}

void WorldMapObject::setValueByString(const std::string& widgetName, const std::string& value) {
    if (isRemove) return;
    if (auto* text = NodeComponent<MapUI::MapSdfText>(widgetName)) text->SetText(value);
}

void WorldMapObject::updatePosition(float x, float z, float /*bodySize*/) {
    if (isRemove) return;
    // Stored with height 0 even when there is no model, because attachments are placed from this
    // value; it must be set before PlaceAttachments reads it.
    position = {x, 0, z};
    if (Orvel::GameObject* model = modelView.Get()) model->transform()->SetLocalPosition(position);
    if (MapUI::Container* tree = uiWorldContainer.Get()) {
        tree->transform()->SetLocalPosition(position);
        if (MapUI::MapUIManager* layer = MapUI::MapUIManager::_manager.Get())
            layer->SetUiBatchingDirty();
    }
    if (HasAttachment()) mgr_.PlaceAttachments(*this);
}

// The offset is taken from the stored position, so it does not add up: at position (10, 0, 20) an
// offset of (1, 2) puts the model at (11, 0, 22) however often it is applied. The tree and the
// attachments stay where they are, and the next updatePosition drops the offset.
void WorldMapObject::setObjPosOffset(float x, float z) {
    if (isRemove) return;
    if (Orvel::GameObject* model = modelView.Get())
        model->transform()->SetLocalPosition({position.x + x, 0, position.z + z});
}

void WorldMapObject::setObjScale(const std::string& widgetName, float scale) {
    // "modelObject" answers the model itself.
    if (Orvel::Transform* node = GetNodeTransfromByName(widgetName))
        node->SetLocalScale(Orvel::Vector3::one() * scale);
}

void WorldMapObject::setModelSprite(const std::string& widgetName, const std::string& value) {
    if (isRemove || modelView.IsNull()) return;
    if (auto* renderer = NodeComponent<Orvel::SpriteRenderer>(widgetName))
        SpriteRendererExtension::SetDataAsync(renderer, value);
}

void WorldMapObject::setUiPosOffset(const std::string& widgetName, float x, float y) {
    if (isRemove) return;
    if (widgetName == kUiModelView) {
        MapUI::Container* tree = uiWorldContainer.Get();
        if (!tree) return;
        // Unlike setObjPosOffset this adds to the current place: (1, 2) applied twice moves the
        // tree by 2 in x and 4 in z, until updatePosition sets it back. y goes into z, as
        // updatePosition lays the tree out in x and z.
        Orvel::Vector3 p = tree->transform()->localPosition();
        p.x += x;
        p.z += y;
        tree->transform()->SetLocalPosition(p);
        return;
    }
    Orvel::Transform* node = GetNodeTransfromByName(widgetName);
    if (!node) return;
    // For a single widget x and y replace the local position, so repeating the call changes
    // nothing more.
    node->SetLocalPosition({x, y, 0});
    if (auto* container = node->gameObject()->GetComponent<MapUI::Container>())
        container->SetChildWidgetBoundDirty();
}

void WorldMapObject::setWidgetColor(const std::string& widgetName, bool isText, float r, float g,
                                    float b) {
    if (isRemove) return;
    if (isText) {
        if (auto* text = NodeComponent<MapUI::MapSdfText>(widgetName))
            text->SetTextColor(r, g, b, 1);
    } else if (auto* image = NodeComponent<MapUI::MapImage>(widgetName)) {
        image->SetColor(r, g, b, 1);
    }
}

void WorldMapObject::SetNodeAlpha(const std::string& widgetName, float alpha) {
    if (isRemove) return;
    // A container fades its whole tree, an image or a text itself; other
    // widgets have no alpha.
    if (auto* widget = NodeComponent<MapUI::DisplayObject>(widgetName))
        widget->ApplyTreeAlpha(alpha);
}

void WorldMapObject::BindAttachment(Orvel::GameObject* attachment, bool isBind) {
    // Attachments destroyed from outside are dropped here, so they count for
    // nothing from now on.
    std::erase_if(uiAttachmentList, [](const auto& ref) { return ref.IsNull(); });
    if (Orvel::IsNull(attachment)) return;
    if (isBind) {
        // There is no check for duplicates: an attachment bound twice has two entries and needs
        // two unbinds.
        uiAttachmentList.emplace_back(attachment);
        return;
    }
    const auto it = std::find(uiAttachmentList.begin(), uiAttachmentList.end(), attachment);
    if (it != uiAttachmentList.end()) uiAttachmentList.erase(it);
}

void WorldMapObject::ReleaseAsset() {
    // Visits the nodes found by name so far; missed names and destroyed nodes give null and are
    // passed over.
    for (const auto& [name, ref] : widgetDic) {
        Orvel::Transform* node = ref.Get();
        if (!node) continue;
        if (auto* loader = node->gameObject()->GetComponent<AddressableSpriteLoader>())
            loader->ReleaseAsset();
    }
}
