/*
 * Forwards a component's name and transform to its scene object when it has one, and runs its
 * teardown.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace Orvel {

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

const std::string& Component::GetName() const {
    return gameObject_ ? gameObject_->GetName() : Object::GetName();
}

void Component::SetName(std::string name) {
    if (gameObject_)
        gameObject_->SetName(std::move(name));
    else
        Object::SetName(std::move(name));
}

void Component::Teardown() {
    dying_ = true;
    Disabling();
    Dying();
    // Comes after both events, so their handlers run while the component is still attached.
    if (gameObject_) gameObject_->Detach(this);
    World::Get().Bury(this);
}

}  // namespace Orvel
