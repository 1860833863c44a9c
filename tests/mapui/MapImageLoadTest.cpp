/*
 * Loads sprites by address into one image and checks what it shows once the requests have ended.
 * SetDataAsync only starts a load, so each test lets several frames pass before it looks at the
 * sprite, the size and the error log. Overlapping requests are the delicate part: an earlier one
 * may end after a later one was made, and must then change nothing.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MapUIFixture.h"
#include "files/AssetPackageFixture.h"
#include "files/assets/AddressableSpriteLoader.h"

namespace {

using MapUI::MapImage;

// Addresses of the default package's "Common" atlas: btn_ok lies at (0, 0),
// btn_no at (4, 4).
constexpr const char* kOk = "Assets/Arts/UI/Textures/Common/btn_ok.png";
// The sprite's rect().x tells which of the two is shown: 0 or 4.
constexpr const char* kNo = "Assets/Arts/UI/Textures/Common/btn_no.png";
constexpr const char* kMissing = "Assets/Arts/UI/Textures/Common/missing.png";

class MapImageLoadTest : public MapUIScene<AssetCatalogTest> {
protected:
    void SetUp() override {
        MapUIScene<AssetCatalogTest>::SetUp();
        MakeManager();
        image_ = Image(world_, "head");
        manager_->RootContainerAddChild(image_);
    }
    void TearDown() override {
        // The widgets go first, with one more frame, while the asset catalogue of the base class
        // still exists.
        Orvel::Object::DestroyImmediate(map_);
        Frames(1);
        MapUIScene<AssetCatalogTest>::TearDown();
    }
    // Long enough here for a load to end and the rebuild after it to run.
    void Settle() { Frames(5); }

    MapImage* image_ = nullptr;
};

TEST_F(MapImageLoadTest, ALoadedSpriteIsShownAtItsNativeSize) {
    image_->SetDataAsync(kOk, true);
    Settle();
    ASSERT_NE(image_->curSprite.Get(), nullptr);
    EXPECT_EQ(image_->curSprite->rect().x, 0);
    EXPECT_EQ(image_->GetWidth(), image_->curSprite->rect().width);
    EXPECT_EQ(image_->graphics->mesh()->vertexCount(), 4);
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(MapImageLoadTest, AnEmptyAddressAddsNoLoader) {
    image_->SetDataAsync("", true);
    Settle();
    EXPECT_EQ(image_->gameObject()->GetComponent<AddressableSpriteLoader>(), nullptr);
    EXPECT_EQ(image_->curSprite.Get(), nullptr);
}

TEST_F(MapImageLoadTest, AFailedLoadIsLoggedAndKeepsWhatWasShown) {
    image_->SetDataAsync(kOk, true);
    Settle();
    const Orvel::Rect shown = image_->contentRect();
    // False asks to keep the size, and the failed load must also leave the quad in place.
    image_->SetDataAsync(kMissing, false);
    Settle();
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{std::string("Sprite load failed .") + kMissing});
    EXPECT_EQ(image_->contentRect(), shown);
    EXPECT_EQ(image_->graphics->mesh()->vertexCount(), 4);
}

TEST_F(MapImageLoadTest, OnlyTheLatestOfOverlappingRequestsIsShown) {
    image_->SetDataAsync(kOk, true);
    image_->SetDataAsync(kNo, true);
    Settle();
    ASSERT_NE(image_->curSprite.Get(), nullptr);
    EXPECT_EQ(image_->curSprite->rect().x, 4);

    // The earlier request's end must neither show its sprite nor report the
    // later one's failure under its own address.
    image_->SetDataAsync(kOk, true);
    image_->SetDataAsync(kMissing, true);
    Settle();
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{std::string("Sprite load failed .") + kMissing});
    const Orvel::Sprite* now = image_->curSprite.Get();
    // Rules out only the overtaken sprite at x = 0; whether the one shown before survives is left
    // open.
    EXPECT_TRUE(now == nullptr || now->rect().x != 0) << "the earlier request's sprite is shown";
}

TEST_F(MapImageLoadTest, AnEarlierCompletionOfTheSameAddressIsIgnored) {
    // A width of 0 would take the native size even without being asked.
    image_->SetImageSize(50, 50);
    Frames(1);
    // Both requests end together; the first asked for the native size.
    image_->SetDataAsync(kOk, true);
    // Comparing addresses cannot tell these two requests apart. If the first one's end counted,
    // its true would replace the width of 50.
    image_->SetDataAsync(kOk, false);
    Settle();
    ASSERT_NE(image_->curSprite.Get(), nullptr);
    EXPECT_EQ(image_->GetWidth(), 50);
}

}  // namespace
