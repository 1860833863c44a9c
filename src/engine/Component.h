#pragma once

#include "engine/Object.h"

namespace Orvel {

class GameObject;
class Transform;

// Something attached to a scene object. Made only through
// GameObject::AddComponent (or ComponentFactory), which links it to its object.
class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    // A component carries the name of its scene object.
    const std::string& GetName() const override;
    void SetName(std::string name) override;

protected:
    Component() = default;

private:
    friend class GameObject;

    void Teardown() override;
    // Destruction events of the component kind: Disabling first (for a whole
    // object tree before any Dying), then Dying.
    virtual void Disabling() {}
    virtual void Dying() {}

    GameObject* gameObject_ = nullptr;
};

}  // namespace Orvel
