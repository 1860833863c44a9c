/*
 * Checks that SetDataAsync puts a sprite on a renderer by way of an AddressableSpriteLoader on the
 * same object, which is added when there is none. A test makes a request, lets five frames pass
 * with Settle and then reads what the renderer shows, how many references the sprite has and what
 * was logged. Sprites are told apart by their place in the atlas. Those that must outlive the
 * loader's own release are held by the fixture.
 */
#include "files/assets/SpriteRendererExtension.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Sprite.h"
#include "engine/SpriteRenderer.h"
#include "engine/addressables/Addressables.h"
#include "files/AssetPackageFixture.h"
#include "files/assets/AddressableSpriteLoader.h"

namespace {

// The default package's "Common" atlas: btn_ok lies at (0, 0), btn_no at (4, 4).
constexpr const char* kOk = "Assets/Arts/UI/Textures/Common/btn_ok.png";
constexpr const char* kNo = "Assets/Arts/UI/Textures/Common/btn_no.png";
constexpr const char* kMissing = "Assets/Arts/UI/Textures/Common/missing.png";
// No location answers it: the load fails before any other ends.
constexpr const char* kUnknown = "Assets/Nowhere/unknown.png";
// The converted form of the addresses above. Hold and References ask Addressables directly,
// without ResMgr's conversion, so they need these.
constexpr const char* kOkSprite = "Assets/Arts/UI/SpriteAtlas/Common.spriteatlas[btn_ok]";
constexpr const char* kNoSprite = "Assets/Arts/UI/SpriteAtlas/Common.spriteatlas[btn_no]";

using Orvel::AddressableAssets::Addressables;

// Gives each test one object with a renderer and no loader, so a loader found later was added by
// the code under test or by the test itself.
class SpriteRendererExtensionTest : public AssetCatalogTest {
protected:
    void SetUp() override {
        AssetCatalogTest::SetUp();
        model_ = Orvel::GameObject::Create("flag");
        renderer_ = model_->AddComponent<Orvel::SpriteRenderer>();
    }
    void TearDown() override {
        // Looked at before the fixture releases its own handles, so an error found here comes from
        // the test's run and not from the loop below.
        EXPECT_FALSE(log.HasError("Addressables.Release")) << "released twice";
        for (const auto& handle : held_) Addressables::Release(handle);
        Orvel::Object::DestroyImmediate(model_);
        Frames(1);
        AssetCatalogTest::TearDown();
    }
    void Settle() { Frames(5); }
    AddressableSpriteLoader* Loader() const {
        return model_->GetComponent<AddressableSpriteLoader>();
    }
    // "ok", "no", "none" or "other" for what the renderer shows.
    std::string Shown() const {
        // Get() gives null both when no sprite was assigned and when the assigned one has been
        // destroyed, so "none" covers both.
        const Orvel::Sprite* sprite = renderer_->sprite.Get();
        if (!sprite) return "none";
        if (sprite->rect().x == 0) return "ok";
        return sprite->rect().x == 4 ? "no" : "other";
    }
    // Keeps the sprites loaded elsewhere too, so that what the renderer still
    // points at outlives the loader's release of it.
    void Hold(const char* spriteAddress) {
        held_.push_back(Addressables::LoadAssetAsync<Orvel::Sprite>(spriteAddress));
    }
    // A count can only be read from a handle, so this takes one, subtracts its own reference and
    // gives it back. With the loader holding the sprite the probe reads 2 and the answer is 1;
    // when nobody holds it the probe reads 1 and the answer is 0.
    static int32_t References(const std::string& address) {
        const auto probe = Addressables::LoadAssetAsync<Orvel::Sprite>(address);
        const int32_t count = probe.ReferenceCount() - 1;
        Addressables::Release(probe);
        return count;
    }

    Orvel::GameObject* model_ = nullptr;
    Orvel::SpriteRenderer* renderer_ = nullptr;
    std::vector<AddressableSpriteLoader::SpriteHandle> held_;
};

TEST_F(SpriteRendererExtensionTest, TheLoadedSpriteIsAssignedLaterThroughTheObjectsLoader) {
    SpriteRendererExtension::SetDataAsync(renderer_, kOk);
    EXPECT_EQ(Shown(), "none") << "returns before the load ends";
    // The loader is already there before any frame has run; only the sprite comes later.
    ASSERT_NE(Loader(), nullptr);
    Settle();
    EXPECT_EQ(Shown(), "ok");
    EXPECT_EQ(References(kOkSprite), 1) << "the loader holds the sprite";
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(SpriteRendererExtensionTest, AnExistingLoaderIsReusedAndHoldsOnlyTheLatestSprite) {
    auto* own = model_->AddComponent<AddressableSpriteLoader>();
    SpriteRendererExtension::SetDataAsync(renderer_, kOk);
    Settle();
    SpriteRendererExtension::SetDataAsync(renderer_, kNo);
    Settle();
    // The loader the test added is used again, so repeated requests do not pile up components.
    EXPECT_EQ(Loader(), own);
    EXPECT_EQ(model_->GetComponents<AddressableSpriteLoader>().size(), 1u);
    EXPECT_EQ(Shown(), "no");
    EXPECT_EQ(References(kOkSprite), 0) << "the earlier sprite was given back";
}

TEST_F(SpriteRendererExtensionTest, AnEmptyAddressDoesNothing) {
    SpriteRendererExtension::SetDataAsync(renderer_, "");
    Settle();
    EXPECT_EQ(Loader(), nullptr);
    EXPECT_EQ(Shown(), "none");
}

TEST_F(SpriteRendererExtensionTest, AFailedLoadIsLoggedAndTheSpriteStays) {
    // The new request makes the loader give back its earlier sprite even though the load then
    // fails. Without this extra reference the sprite could go away and the renderer would show
    // "none".
    Hold(kOkSprite);
    SpriteRendererExtension::SetDataAsync(renderer_, kOk);
    Settle();
    SpriteRendererExtension::SetDataAsync(renderer_, kMissing);
    Settle();
    // Exactly one error is expected, and it names the address as the caller gave it, not the
    // converted one.
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{std::string("Sprite load failed .") + kMissing});
    EXPECT_EQ(Shown(), "ok");
}

TEST_F(SpriteRendererExtensionTest, OfOverlappingRequestsOnlyTheLatestTakesEffect) {
    // Both requests are made before a frame runs, so the first is still loading when the second
    // replaces it.
    SpriteRendererExtension::SetDataAsync(renderer_, kOk);
    SpriteRendererExtension::SetDataAsync(renderer_, kNo);
    Settle();
    EXPECT_EQ(Shown(), "no");
    Hold(kNoSprite);
    // A load someone else shares goes on after the renderer moved past it: it
    // must neither show its sprite nor report the later one's failure as its
    // own.
    Hold(kOkSprite);
    SpriteRendererExtension::SetDataAsync(renderer_, kOk);
    SpriteRendererExtension::SetDataAsync(renderer_, kUnknown);
    Settle();
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{std::string("Sprite load failed .") + kUnknown});
    EXPECT_EQ(Shown(), "no");
}

TEST_F(SpriteRendererExtensionTest, AnInactiveObjectLoadsOnceItIsCreated) {
    model_->SetActive(false);
    // The request is kept while the object is inactive and carried out after activation, without a
    // second call.
    SpriteRendererExtension::SetDataAsync(renderer_, kOk);
    Settle();
    EXPECT_EQ(Shown(), "none");
    model_->SetActive(true);
    Settle();
    EXPECT_EQ(Shown(), "ok");
}

TEST_F(SpriteRendererExtensionTest, ARendererDestroyedWhileLoadingIsLeftAlone) {
    SpriteRendererExtension::SetDataAsync(renderer_, kOk);
    // Only the renderer component goes; the object and its loader stay, so the load ends normally
    // but has nowhere to put its sprite.
    Orvel::Object::DestroyImmediate(renderer_);
    Settle();
    EXPECT_TRUE(log.errors().empty());
    EXPECT_EQ(References(kOkSprite), 1) << "the object's loader still holds it";
}

// These are reported to the caller at once by an exception, unlike a failed load, which is only
// logged. The check comes before a loader is added, so the object is left as it was.
TEST_F(SpriteRendererExtensionTest, ANullOrDestroyedRendererIsAnError) {
    EXPECT_THROW(SpriteRendererExtension::SetDataAsync(nullptr, kOk), std::invalid_argument);
    Orvel::Object::DestroyImmediate(renderer_);
    EXPECT_THROW(SpriteRendererExtension::SetDataAsync(renderer_, kOk), std::invalid_argument);
    EXPECT_EQ(Loader(), nullptr);
}

}  // namespace
