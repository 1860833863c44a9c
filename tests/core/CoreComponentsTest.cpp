/*
 * Checks that, once the core components are registered on a freshly reset engine, the factory
 * builds one from its type name, attaches it to the given game object and gives the same name back
 * for it.
 */
#include "core/CoreComponents.h"

#include <gtest/gtest.h>

#include "core/LogCapture.h"
#include "core/vBindBehaviour.h"
#include "engine/ComponentFactory.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace {

TEST(CoreComponentsTest, FactoryMakesTheWidgetBinding) {
    LogCapture quiet;
    Orvel::Engine::Reset();
    RegisterCoreComponents();
    Orvel::GameObject* item = Orvel::GameObject::Create("Item");
    Orvel::Component* made = Orvel::ComponentFactory::Create(item, "vBindBehaviour");
    ASSERT_NE(dynamic_cast<vBindBehaviour*>(made), nullptr);
    EXPECT_EQ(item->GetComponent<vBindBehaviour>(), made);
    EXPECT_EQ(Orvel::ComponentFactory::TypeNameOf(made), "vBindBehaviour");
    Orvel::Engine::Reset();
}

}  // namespace
