/*
 * Keeps a list of child widgets and passes work on the whole tree down to them. Init fills the
 * list from the scene object's children and AddChild appends to it; the other methods walk it and
 * call one virtual step on each live child, which a nested container answers by walking its own
 * list.
 */
#include "mapui/Container.h"

#include <exception>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace MapUI {

void Container::Init() {
    // A tree reached twice (by its owner and by RootContainerAddChild) must
    // not list, rebuild and sort its children twice.
    if (_initialised) return;
    // Set before the loop, so a call that comes back to this container while a child is being set
    // up returns at once.
    _initialised = true;
    _visible = gameObject()->activeSelf();
    const Orvel::Transform* own = transform();
    for (int32_t i = 0; i < own->childCount(); ++i) {
        Orvel::GameObject* child = own->GetChild(i)->gameObject();
        auto* widget = child->GetComponent<DisplayObject>();
        if (!widget) {
            Orvel::Debug::LogError("MapUI: '" + child->GetName() + "' under container '" +
                                       GetName() + "' has no widget and is left out",
                                   this);
            continue;
        }
        // A broken template part is reported and left out; its siblings
        // still take part.
        try {
            widget->Init();
        } catch (const std::exception& e) {
            Orvel::Debug::LogError(
                "MapUI: '" + child->GetName() + "' could not be set up: " + e.what(), widget);
            continue;
        }
        _children.emplace_back(widget);
    }
}

void Container::AddChild(DisplayObject* child) {
    if (Orvel::IsNull(child)) return;
    _children.emplace_back(child);
}

void Container::updateContent() {
    // The size is read afresh on each turn, so a child appended during a rebuild is still reached,
    // and an index stays valid when the vector grows.
    for (size_t i = 0; i < _children.size(); ++i)
        if (DisplayObject* child = _children[i].Get()) child->updateContent();
}

void Container::CollectChildren(std::vector<DisplayObject*>& descendants,
                                std::vector<int32_t>& dynamicGroupIdList, int32_t dyGroupId) {
    // The count is taken once, so a child appended during the walk waits for the next collection.
    const size_t count = _children.size();
    for (size_t i = 0; i < count; ++i) {
        DisplayObject* child = _children[i].Get();
        // Testing the flag before the call drops a hidden container's whole subtree without
        // entering it.
        if (!child || !child->_visible) continue;
        child->CollectForBatching(descendants, dynamicGroupIdList, dyGroupId);
    }
}

void Container::SetChildAlpha(float alpha) {
    for (size_t i = 0; i < _children.size(); ++i)
        if (DisplayObject* child = _children[i].Get()) child->ApplyTreeAlpha(alpha);
}

void Container::SetChildWidgetBoundDirty() {
    for (size_t i = 0; i < _children.size(); ++i)
        if (DisplayObject* child = _children[i].Get()) child->MarkTreeBoundDirty();
}

void Container::UpdateTextSDFScale() {
    for (size_t i = 0; i < _children.size(); ++i)
        if (DisplayObject* child = _children[i].Get()) child->UpdateTreeSDFScale();
}

}  // namespace MapUI
