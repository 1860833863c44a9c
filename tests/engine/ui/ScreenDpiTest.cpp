/*
 * These tests pin down the screen density as engine-wide state: it holds its default until set,
 * survives a change of screen size and goes back to the default on an engine reset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/EngineFixture.h"
#include "engine/Screen.h"

using Orvel::Screen;

class ScreenDpiTest : public EngineTest {};

TEST_F(ScreenDpiTest, DensityIsTheDefaultUntilSetAndAfterAReset) {
    EXPECT_EQ(Screen::dpi(), Screen::kDefaultDpi);
    EXPECT_GT(Screen::kDefaultDpi, 0);
    Screen::SetDpi(326);
    EXPECT_EQ(Screen::dpi(), 326);
    Orvel::Engine::Reset();
    EXPECT_EQ(Screen::dpi(), Screen::kDefaultDpi);
}

// A refused value must leave the last good one, 440, in place. NaN needs its own case because
// every ordered comparison with it is false, so a check for dpi <= 0 alone would let it through,
// and positive infinity as well.
TEST_F(ScreenDpiTest, ZeroNegativeAndNonFiniteDensitiesAreRefusedAndChangeNothing) {
    Screen::SetDpi(440);
    const float bad[] = {0.0f,
                         -0.0f,
                         -160.0f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float dpi : bad) {
        EXPECT_THROW(Screen::SetDpi(dpi), std::invalid_argument) << dpi;
        EXPECT_EQ(Screen::dpi(), 440) << dpi;
    }
}

TEST_F(ScreenDpiTest, SettingTheSizeKeepsTheDensity) {
    Screen::SetDpi(200);
    Screen::SetSize(750, 1334);
    EXPECT_EQ(Screen::dpi(), 200);
    EXPECT_EQ(Screen::width(), 750);
}
