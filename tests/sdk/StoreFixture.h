#pragma once
// The account fixture's script environment, with the store and ad managers
// back at their start and a store component in the scene.
#include "engine/GameObject.h"
#include "sdk/AccountScriptFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/game/AdMobMgr.h"
#include "sdk/game/IAPMgr.h"
#include "sdk/modules/ZendriAd.h"

class StoreTest : public AccountScriptTest {
protected:
    void SetUp() override {
        AccountScriptTest::SetUp();
        IAPMgr::HasInitialized = false;
        AdMobMgr::HasInitialized = false;
        Zendri::SDK::Ad::ZendriAd::ResetForTests();
        Orvel::GameObject::Create("IAPMgr")->AddComponent<IAPMgr>();
    }
    void TearDown() override {
        Zendri::SDK::Ad::ZendriAd::ResetForTests();
        AccountScriptTest::TearDown();
    }
};
