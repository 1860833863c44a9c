/*
 * Unlists a root object without destroying it; an object not listed changes nothing.
 */
#include "engine/Scene.h"

#include <algorithm>

namespace Orvel {

void Scene::RemoveRoot(GameObject* obj) {
    std::erase(roots_, obj);
}

}  // namespace Orvel
