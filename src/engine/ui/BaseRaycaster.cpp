/*
 * Keeps the shared list of enabled raycasters, joined on enable and left on disable or
 * destruction, and finds a raycaster's root.
 */
#include "engine/ui/BaseRaycaster.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace Orvel {

namespace {
std::vector<BaseRaycaster*>& Enabled() {
    static std::vector<BaseRaycaster*> raycasters;
    return raycasters;
}
}  // namespace

BaseRaycaster::~BaseRaycaster() {
    std::erase(Enabled(), this);
}

BaseRaycaster* BaseRaycaster::rootRaycaster() const {
    const BaseRaycaster* root = this;
    // Climbs to the very top: each raycaster found replaces the lower one, whether it is enabled
    // or not.
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* found = t->gameObject()->GetComponent<BaseRaycaster>()) root = found;
    return const_cast<BaseRaycaster*>(root);
}

const std::vector<BaseRaycaster*>& BaseRaycaster::allRaycasters() {
    return Enabled();
}

void BaseRaycaster::OnEnable() {
    auto& all = Enabled();
    // A repeated OnEnable must not list the raycaster twice.
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void BaseRaycaster::OnDisable() {
    std::erase(Enabled(), this);
}

}  // namespace Orvel
