/*
 * Checks how a slider keeps its value inside its limits, when it reports a change, and whether its
 * settings survive cloning. The fixture makes one slider and records each value the change event
 * passes, so a test can compare the whole history and not just the final value. Limits and
 * whole-number mode act on the present value too, which means setting them can raise the event.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/ComponentFactory.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/ui/Slider.h"

using namespace Orvel;

namespace {

class SliderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        slider = GameObject::Create("slider")->AddComponent<Slider>();
        // The listener captures the fixture, which owns the list, so the slider must not raise the
        // event after the fixture is gone.
        slider->onValueChanged().Add([this](float v) { raised.push_back(v); });
    }

    Slider* slider = nullptr;
    std::vector<float> raised;
};

}  // namespace

TEST_F(SliderTest, ValueIsKeptWithinTheLimits) {
    struct Case {
        float min, max;
        bool whole;
        float given, kept;
    };
    // One slider serves all cases, so each sets both limits and the rounding before its value. The
    // limits may be given in reverse: with 10 and 0, a value of 12 is kept as 10 and -1 as 0.
    // Whole numbers turn 3.4 into 3 and 3.5 into 4.
    for (const Case& c :
         {Case{0, 1, false, 0.25f, 0.25f}, Case{0, 1, false, 1.5f, 1}, Case{0, 1, false, -2, 0},
          Case{0, 10, true, 3.4f, 3}, Case{0, 10, true, 3.5f, 4}, Case{10, 0, false, 12, 10},
          Case{10, 0, false, -1, 0}, Case{-5, 5, false, INFINITY, 5}}) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " " << c.given);
        slider->SetMinValue(c.min);
        slider->SetMaxValue(c.max);
        slider->SetWholeNumbers(c.whole);
        slider->SetValue(c.given);
        EXPECT_EQ(slider->value(), c.kept);
    }
    EXPECT_THROW(slider->SetValue(std::nanf("")), std::invalid_argument);
    EXPECT_THROW(slider->SetMaxValue(std::nanf("")), std::invalid_argument);
}

TEST_F(SliderTest, OnlyChangesRaiseOnValueChanged) {
    slider->SetValue(0.5f);
    slider->SetValue(0.5f);
    slider->SetValue(3);  // clamped to 1
    // The value is already 1 after clamping, so this adds nothing to the record.
    slider->SetValue(1);
    EXPECT_EQ(raised, (std::vector<float>{0.5f, 1}));
    slider->SetMaxValue(0.75f);  // the value follows the new limit
    EXPECT_EQ(slider->value(), 0.75f);
    EXPECT_EQ(raised.back(), 0.75f);
    // Widening the range leaves 0.75 alone and raises nothing. Whole numbers then round it to 1,
    // which is the fourth entry.
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    EXPECT_EQ(slider->value(), 1.0f);
    EXPECT_EQ(raised, (std::vector<float>{0.5f, 1, 0.75f, 1}));
}

TEST_F(SliderTest, FactoryNameAndCopiesKeepTheSettings) {
    GameObject* obj = GameObject::Create("made");
    auto* made = dynamic_cast<Slider*>(ComponentFactory::Create(obj, "Slider"));
    ASSERT_NE(made, nullptr);
    made->SetMinValue(2);
    made->SetMaxValue(8);
    made->SetWholeNumbers(true);
    // With whole numbers on, 5.2 is stored as 5, and that is what the clone must hold.
    made->SetValue(5.2f);
    auto* copy = GameObject::Instantiate(obj)->GetComponent<Slider>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->minValue(), 2.0f);
    EXPECT_EQ(copy->maxValue(), 8.0f);
    EXPECT_TRUE(copy->wholeNumbers());
    EXPECT_EQ(copy->value(), 5.0f);
}
