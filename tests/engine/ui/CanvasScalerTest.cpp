/*
 * Checks how CanvasScaler works out a scale factor and hands it to its canvas. The first test
 * calls the static calculation alone, without an engine. The others put a scaler on the root
 * canvas, change its settings and let a frame or a forced update carry the factor over, after
 * which the canvas rect is the screen size divided by that factor.
 */
#include "engine/ui/CanvasScaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/Screen.h"
#include "engine/ui/CanvasFixture.h"

using namespace Orvel;
using Match = CanvasScaler::ScreenMatchMode;

namespace {

// The match value is passed in every mode, but the Expand and Shrink rows expect the smaller and
// the larger of the two ratios whatever it is.
struct FactorCase {
    Vector2 screen;
    Match mode;
    float match;
    float factor;
};

}  // namespace

TEST(CanvasScalerFactorTest, FactorsForAReferenceOf800By600) {
    const Vector2 reference{800, 600};
    // With ratios 2 and 1 and a match of 0.5, the blend is 2^0.5 * 1^0.5, the square root of 2.
    const float root2 = std::sqrt(2.0f);
    // A match of 0.25 on ratios 0.5 and 2 weighs their base-2 logs: 0.75 * -1 + 0.25 * 1 = -0.5,
    // and 2^-0.5 is about 0.7071.
    const FactorCase cases[] = {
        // Both ratios 2: every mode agrees.
        {{1600, 1200}, Match::MatchWidthOrHeight, 0, 2},
        {{1600, 1200}, Match::MatchWidthOrHeight, 0.5f, 2},
        {{1600, 1200}, Match::Expand, 0, 2},
        {{1600, 1200}, Match::Shrink, 0, 2},
        // Width ratio 2, height ratio 1.
        {{1600, 600}, Match::MatchWidthOrHeight, 0, 2},
        {{1600, 600}, Match::MatchWidthOrHeight, 0.5f, root2},
        {{1600, 600}, Match::MatchWidthOrHeight, 1, 1},
        {{1600, 600}, Match::Expand, 0, 1},
        {{1600, 600}, Match::Shrink, 0, 2},
        // Width ratio 0.5, height ratio 2: the log blend meets at 1, a plain
        // average would answer 1.25.
        {{400, 1200}, Match::MatchWidthOrHeight, 0, 0.5f},
        {{400, 1200}, Match::MatchWidthOrHeight, 0.5f, 1},
        {{400, 1200}, Match::MatchWidthOrHeight, 1, 2},
        {{400, 1200}, Match::MatchWidthOrHeight, 0.25f, 0.70710678f},
        {{400, 1200}, Match::Expand, 0.5f, 0.5f},
        {{400, 1200}, Match::Shrink, 0.5f, 2},
    };
    // Blended factors such as the square root of 2 have no exact float, hence the tolerance.
    for (const FactorCase& c : cases)
        EXPECT_NEAR(CanvasScaler::ScaleFactorForScreen(c.screen, reference, c.mode, c.match),
                    c.factor, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " mode " << static_cast<int>(c.mode) << " match "
            << c.match;
}

class CanvasScalerTest : public CanvasFixture {
protected:
    CanvasScaler* AddScaler() { return canvasObject->AddComponent<CanvasScaler>(); }
};

TEST_F(CanvasScalerTest, ConstantPixelSizeSetsItsFactorAndTheCanvasRectFollows) {
    CanvasScaler* scaler = AddScaler();
    // No mode is set, so this relies on constant pixel size being the default. The rect becomes
    // 1280 / 2 by 720 / 2, and the local scale of 2 stretches it back over the whole screen.
    scaler->SetScaleFactor(2);
    Frames(1);
    EXPECT_EQ(canvas->scaleFactor(), 2);
    auto* rt = dynamic_cast<RectTransform*>(canvas->transform());
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->rect().size(), (Vector2{640, 360}));
    EXPECT_EQ(rt->localScale(), (Vector3{2, 2, 2}));
}

TEST_F(CanvasScalerTest, ScaleWithScreenSizeFitsTheReferenceToTheScreen) {
    // The screen is twice as wide as the reference and equally high, so the ratios are 2 and 1 and
    // the two modes must disagree.
    Screen::SetSize(750 * 2, 1334);
    CanvasScaler* scaler = AddScaler();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({750, 1334});
    scaler->SetScreenMatchMode(Match::Expand);
    Frames(1);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1);

    // Shrink takes the larger ratio, 2, so the canvas measures 1500 / 2 = 750 by 1334 / 2 = 667
    // units.
    scaler->SetScreenMatchMode(Match::Shrink);
    Frames(1);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
    auto* rt = dynamic_cast<RectTransform*>(canvas->transform());
    EXPECT_FLOAT_EQ(rt->rect().width, 750);
    EXPECT_FLOAT_EQ(rt->rect().height, 667);
    Vector3 corners[4];
    // Corner 0 is the bottom left and corner 2 the top right. In world space the scale is applied,
    // so they span the full 1500 x 1334 pixels.
    rt->GetWorldCorners(corners);
    EXPECT_NEAR(corners[0].x, 0, 1e-3f);
    EXPECT_NEAR(corners[0].y, 0, 1e-3f);
    EXPECT_NEAR(corners[2].x, 1500, 1e-3f);
    EXPECT_NEAR(corners[2].y, 1334, 1e-3f);
}

TEST_F(CanvasScalerTest, ANewScreenSizeReachesTheCanvasInTheNextFrameOrAtOnceWhenForced) {
    CanvasScaler* scaler = AddScaler();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({640, 360});
    Frames(1);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
    // Both ratios drop from 2 to 1. No frame runs here, so the forced update alone must make the
    // scaler read the new size.
    Screen::SetSize(640, 360);
    Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1);
}

TEST_F(CanvasScalerTest, DisablingTheScalerLeavesTheCanvasAtFactorOne) {
    CanvasScaler* scaler = AddScaler();
    scaler->SetScaleFactor(3);
    Frames(1);
    // No frame follows, so the reset from 3 to 1 has to happen in the disabling itself.
    scaler->SetEnabled(false);
    EXPECT_EQ(canvas->scaleFactor(), 1);
    EXPECT_EQ(canvas->referencePixelsPerUnit(), 100);
}

TEST_F(CanvasScalerTest, NestedCanvasesAreLeftAloneAndAnswerTheRootsFactor) {
    AddScaler()->SetScaleFactor(2);
    RectTransform* inner = MakeRect("inner");
    Canvas* nested = inner->gameObject()->AddComponent<Canvas>();
    // The factor of 5 must have no effect: the nested canvas reports the root's 2, and its rect
    // keeps its own size instead of being fitted to the screen.
    inner->gameObject()->AddComponent<CanvasScaler>()->SetScaleFactor(5);
    Frames(1);
    EXPECT_FALSE(nested->isRootCanvas());
    EXPECT_EQ(nested->rootCanvas(), canvas);
    EXPECT_EQ(nested->scaleFactor(), 2);
    EXPECT_EQ(inner->sizeDelta(), (Vector2{100, 100}));
}

TEST_F(CanvasScalerTest, BadSettingsAreRefusedAndKeepTheOldValue) {
    CanvasScaler* scaler = AddScaler();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero is the edge of the valid range. NaN and infinity would otherwise spread into the canvas
    // size and scale.
    for (float bad : {0.0f, -1.0f, nan, inf}) {
        EXPECT_THROW(scaler->SetScaleFactor(bad), std::invalid_argument) << bad;
        EXPECT_THROW(scaler->SetReferencePixelsPerUnit(bad), std::invalid_argument) << bad;
        // One bad component is enough to refuse the whole resolution, so each is tried beside a
        // good one.
        EXPECT_THROW(scaler->SetReferenceResolution({bad, 600}), std::invalid_argument) << bad;
        EXPECT_THROW(scaler->SetReferenceResolution({800, bad}), std::invalid_argument) << bad;
        EXPECT_THROW(canvas->SetScaleFactor(bad), std::invalid_argument) << bad;
    }
    EXPECT_THROW(scaler->SetMatchWidthOrHeight(nan), std::invalid_argument);
    EXPECT_THROW(scaler->SetScreenMatchMode(static_cast<Match>(3)), std::invalid_argument);
    EXPECT_THROW(scaler->SetUiScaleMode(static_cast<CanvasScaler::ScaleMode>(-1)),
                 std::invalid_argument);
    // These are the defaults, so none of the refused calls stored anything before throwing.
    EXPECT_EQ(scaler->scaleFactor(), 1);
    EXPECT_EQ(scaler->referencePixelsPerUnit(), 100);
    EXPECT_EQ(scaler->referenceResolution(), (Vector2{800, 600}));
    EXPECT_EQ(scaler->screenMatchMode(), Match::MatchWidthOrHeight);
    EXPECT_EQ(canvas->scaleFactor(), 1);

    // Finite match values outside 0 to 1 are clamped, unlike NaN, which has no nearest valid value
    // and is refused.
    scaler->SetMatchWidthOrHeight(1.5f);
    EXPECT_EQ(scaler->matchWidthOrHeight(), 1);
    scaler->SetMatchWidthOrHeight(-2);
    EXPECT_EQ(scaler->matchWidthOrHeight(), 0);
}
