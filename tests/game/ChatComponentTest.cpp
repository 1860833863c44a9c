/*
 * Checks that the component factory, once the game's components are registered, makes the chat
 * component from its type name, and that the component made is then the static instance.
 */
#include <gtest/gtest.h>

#include "engine/ComponentFactory.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "game/GameComponents.h"
#include "sdk/game/IMCallBack.h"

namespace {

using ChatComponentTest = EngineTest;

TEST_F(ChatComponentTest, SceneFilesMakeTheChatComponentByItsTypeName) {
    RegisterGameComponents();
    Orvel::GameObject* chat = Orvel::GameObject::Create("Chat");
    Orvel::Component* made = Orvel::ComponentFactory::Create(chat, "IMCallBack");
    ASSERT_NE(dynamic_cast<IMCallBack*>(made), nullptr);
    EXPECT_EQ(IMCallBack::Instance.Get(), made);
}

}  // namespace
