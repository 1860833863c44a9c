/*
 * Tests how a sprite loader on a game object turns an image path into an atlas address, loads it,
 * and keeps its reference count right. Each test gets a loader from the fixture, issues requests,
 * and advances frames so that loading, callbacks and destruction can happen. Results are then read
 * from two places: the recorded callback strings and the reference count of the address.
 * Destroying the object before the end lets the loader give back what it holds, and the teardown
 * check catches a release error logged along the way.
 */
#include "files/assets/AddressableSpriteLoader.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Sprite.h"
#include "engine/addressables/Addressables.h"
#include "files/AssetPackageFixture.h"
#include "files/FileSystemFixture.h"
#include "files/assets/AddressableMgr.h"

namespace {

namespace Catalog = Orvel::AddressableAssets;
using Catalog::Addressables;
using Catalog::AsyncOperationStatus;
using Handle = AddressableSpriteLoader::SpriteHandle;

constexpr const char* kOk = "Assets/Arts/UI/Textures/Common/btn_ok.png";
constexpr const char* kNo = "Assets/Arts/UI/Textures/Common/btn_no.png";
constexpr const char* kOkSprite = "Assets/Arts/UI/SpriteAtlas/Common.spriteatlas[btn_ok]";

class AddressableSpriteLoaderTest : public AssetCatalogTest {
protected:
    // The log is checked before the base teardown runs, so only releases made by the test itself
    // are judged here.
    void TearDown() override {
        EXPECT_FALSE(log.HasError("Addressables.Release")) << "released twice";
        AssetCatalogTest::TearDown();
    }

    // An image's object; an inactive one has not run the creation step.
    AddressableSpriteLoader* Loader(bool active = true) {
        image_ = Orvel::GameObject::Create("image");
        image_->SetActive(active);
        return image_->AddComponent<AddressableSpriteLoader>();
    }
    // A callback that records the sprite's rect corner it was handed
    // ("ok" for btn_ok at 0,0; "no" for btn_no at 4,4; "failed"; "invalid").
    AddressableSpriteLoader::Callback Record(const std::string& name) {
        // The lambda writes to the fixture through this. The sprite check comes last, so a
        // non-null result decides the text; with neither a failure nor a sprite it stays
        // "invalid".
        return [this, name](Handle handle) {
            std::string seen = "invalid";
            if (handle.Status() == AsyncOperationStatus::Failed) seen = "failed";
            if (Orvel::Sprite* sprite = handle.Result()) seen = sprite->rect().x == 0 ? "ok" : "no";
            calls_.push_back(name + " " + seen);
        };
    }
    // Loading the address again joins the probe to the existing count, so its own reference is
    // subtracted: two holders plus the probe read 3 and give 2. An address nobody holds gives 0.
    // The probe is released before returning, leaving the count as it was.
    static int32_t References(const std::string& address) {
        const auto probe = Addressables::LoadAssetAsync<Orvel::Sprite>(address);
        const int32_t count = probe.ReferenceCount() - 1;
        Addressables::Release(probe);
        return count;
    }

    Orvel::GameObject* image_ = nullptr;
    std::vector<std::string> calls_;
};

TEST_F(AddressableSpriteLoaderTest, LoadsTheConvertedAddressAndHoldsOneReference) {
    auto* loader = Loader();
    loader->LoadSprite(kOk, Record("a"));
    Frames(5);
    EXPECT_EQ(calls_, std::vector<std::string>{"a ok"});
    EXPECT_EQ(References(kOkSprite), 1);
    Orvel::Object::Destroy(image_);
    Frames(1);
}

TEST_F(AddressableSpriteLoaderTest, OnlyTheLastRequestBeforeCreationIsCarriedOut) {
    auto* loader = Loader(false);
    loader->LoadSprite(kOk, Record("first"));
    loader->LoadSprite(kNo, Record("second"));
    Frames(3);
    EXPECT_TRUE(calls_.empty());
    // While the object is inactive a request is only remembered, so no operation may exist yet.
    EXPECT_EQ(Addressables::LiveOperationCount(), 0);

    image_->SetActive(true);
    Frames(5);
    EXPECT_EQ(calls_, std::vector<std::string>{"second no"});
    Orvel::Object::Destroy(image_);
    Frames(1);
}

TEST_F(AddressableSpriteLoaderTest, AnObjectDestroyedBeforeCreationLoadsNothing) {
    auto* loader = Loader(false);
    loader->LoadSprite(kOk, Record("a"));
    Orvel::Object::Destroy(image_);
    Frames(5);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(AddressableSpriteLoaderTest, ReleaseAssetThenDestructionReleasesOnce) {
    // This second holder keeps the count above zero, so one release too many by the loader would
    // show as 0 at the end instead of 1.
    const auto other = Addressables::LoadAssetAsync<Orvel::Sprite>(kOkSprite);
    auto* loader = Loader();
    loader->LoadSprite(kOk, Record("a"));
    Frames(5);
    EXPECT_EQ(References(kOkSprite), 2);
    loader->ReleaseAsset();
    EXPECT_FALSE(loader->curOperationHandle.IsValid());
    EXPECT_EQ(References(kOkSprite), 1);
    Orvel::Object::Destroy(image_);
    Frames(1);
    EXPECT_EQ(References(kOkSprite), 1);
    Addressables::Release(other);
}

TEST_F(AddressableSpriteLoaderTest, ReleaseAssetThenLoadSpriteReleasesNothing) {
    const auto other = Addressables::LoadAssetAsync<Orvel::Sprite>(kOkSprite);
    auto* loader = Loader();
    loader->LoadSprite(kOk, Record("a"));
    Frames(5);
    loader->ReleaseAsset();
    loader->LoadSprite(kOk, Record("b"));
    // Checked before any frame runs: the new load takes its reference at once, making 2 with the
    // other holder. Releasing the old handle again here would give 1.
    EXPECT_EQ(References(kOkSprite), 2);
    Frames(5);
    EXPECT_EQ(calls_, (std::vector<std::string>{"a ok", "b ok"}));
    Orvel::Object::Destroy(image_);
    Frames(1);
    EXPECT_EQ(References(kOkSprite), 1);
    Addressables::Release(other);
}

TEST_F(AddressableSpriteLoaderTest, TheSameAddressTwiceKeepsTheSpriteLoaded) {
    auto* loader = Loader();
    loader->LoadSprite(kOk, Record("a"));
    Frames(5);
    const Orvel::Ref<Orvel::Sprite> shown = loader->curOperationHandle.Result();
    loader->LoadSprite(kOk, Record("b"));
    // The second request has already replaced the first one's reference, so the count is 1 and not
    // 2.
    EXPECT_EQ(References(kOkSprite), 1);
    Frames(5);
    // The sprite must survive the swap; a count that touched zero in between could have unloaded
    // it.
    EXPECT_FALSE(shown.IsNull());
    EXPECT_EQ(loader->curOperationHandle.Result(), shown.Get());
    EXPECT_EQ(calls_, (std::vector<std::string>{"a ok", "b ok"}));
    Orvel::Object::Destroy(image_);
    Frames(1);
}

TEST_F(AddressableSpriteLoaderTest, OverlappingLoadsAlwaysShowTheLatestRequest) {
    auto* loader = Loader();
    loader->LoadSprite(kOk, Record("a"));
    loader->LoadSprite(kNo, Record("b"));
    Frames(5);
    ASSERT_FALSE(calls_.empty());
    // Dropping the one-letter name and the space leaves the sprite seen, so "b no" gives "no".
    // Which callbacks run is left open, but none may deliver the older sprite.
    for (const std::string& call : calls_) EXPECT_EQ(call.substr(2), "no") << call;
    EXPECT_EQ(References(kOkSprite), 0);
    Orvel::Object::Destroy(image_);
    Frames(1);
}

TEST_F(AddressableSpriteLoaderTest, AFailedLoadCallsBackAndIsReleasedLikeAnyOther) {
    auto* loader = Loader();
    loader->LoadSprite("Assets/Arts/UI/Textures/Common/missing.png", Record("a"));
    Frames(5);
    EXPECT_EQ(calls_, std::vector<std::string>{"a failed"});
    // A failed operation still occupies a valid handle, which destruction has to release.
    EXPECT_TRUE(loader->curOperationHandle.IsValid());
    Orvel::Object::Destroy(image_);
    Frames(1);
}

TEST_F(AddressableSpriteLoaderTest, AnObjectDestroyedWhileLoadingIsNotCalledBack) {
    auto* loader = Loader();
    loader->LoadSprite(kOk, Record("a"));
    Orvel::Object::Destroy(image_);
    Frames(5);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(AddressableSpriteLoaderTest, AFailingCallbackIsLoggedAndTheSpriteStaysHeld) {
    auto* loader = Loader();
    loader->LoadSprite(kOk, [](Handle) { throw std::runtime_error("image gone"); });
    Frames(5);
    EXPECT_TRUE(log.HasError("image gone"));
    // The exception must not escape the frame loop or cost the loader its reference.
    EXPECT_EQ(References(kOkSprite), 1);
    Orvel::Object::Destroy(image_);
    Frames(1);
}

TEST_F(AddressableSpriteLoaderTest, ACallbackIsRequired) {
    auto* loader = Loader();
    EXPECT_THROW(loader->LoadSprite(kOk, nullptr), std::invalid_argument);
    // The null callback is rejected before any operation starts, so nothing is left to release.
    EXPECT_EQ(Addressables::LiveOperationCount(), 0);
}

}  // namespace
