// The preferred width of map texts on the synthetic monospace font: at point
// size 10 a character advances 10 units, and a width w measures as
// trunc(w * 100 + 1) / 100.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SdfTextFixture.h"
#include "engine/Application.h"
#include "engine/text/SdfSettings.h"
#include "mapui/text/SdfLayoutGuard.h"

namespace {

using MapUI::MapSdfText;

class SdfTextPreferredWidthTest : public SdfTextTest {
protected:
    void SetUp() override {
        SdfTextTest::SetUp();
        settings_ = Orvel::SdfSettings::Create("settings");
        Orvel::SdfSettings::SetInstance(settings_);
        MakeManager();
    }

    MapSdfText* Text(const std::string& value, Orvel::SdfFontAsset* font = nullptr) {
        MapSdfText* text = AddText("label" + std::to_string(++made_), value, font);
        text->m_fontSize = 10;
        return text;
    }

    Orvel::SdfSettings* settings_ = nullptr;
    int made_ = 0;
};

struct WidthCase {
    const char* name;
    std::string text;
    float width;
};

TEST_F(SdfTextPreferredWidthTest, MeasuresTheWidestLineUpToItsLastCharacter) {
    const std::vector<WidthCase> cases = {
        {"one line", "abc", 30.01f},
        {"two lines: the wider one", "ab\nabcd", 40.01f},
        {"the wider line first", "abcd\nab", 40.01f},
        {"trailing spaces do not count", "ab   ", 20.01f},
        {"a trailing line end", "abc\n", 30.01f},
        {"empty", "", 0},
        {"only spaces", "   ", 0.01f},
        // The pen goes back at a carriage return; the widest line is kept.
        {"a carriage return", "abcd\rab", 40.01f},
        // U+0003 ends the text: the lines before it count, not what follows.
        {"end of text inside",
         "abcd\nab\x03"
         "abcdefgh",
         40.01f},
        {"end of text first",
         "\x03"
         "abc",
         0.01f},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(Text(c.text)->preferredWidth(), c.width);
    }
}

TEST_F(SdfTextPreferredWidthTest, IsRoundedUpToHundredths) {
    for (float advance : {12.34f, 12.345f}) {
        SCOPED_TRACE(advance);
        TestSupport::SyntheticFontOptions options;
        options.name = "Mono" + std::to_string(advance);
        options.advance = advance;
        MapSdfText* text = Text("a", TestSupport::MakeSyntheticSdfFont(options));
        EXPECT_FLOAT_EQ(text->preferredWidth(), 12.35f);
        EXPECT_FLOAT_EQ(text->m_cursor.m_preferredWidth, 12.35f);
    }
}

TEST_F(SdfTextPreferredWidthTest, TheGlyphScaleCountsInTheLayoutButNotInTheMeasurement) {
    for (Orvel::SdfGlyph& glyph : font_->glyphTable) glyph.scale = 2;
    font_->ReadFontAssetDefinition();
    MapSdfText* text = Text("ab");
    Frame();
    EXPECT_NEAR(text->m_textInfo.characterInfo[1].xAdvance, 40, 1e-4f);
    EXPECT_FLOAT_EQ(text->preferredWidth(), 20.01f);
}

TEST_F(SdfTextPreferredWidthTest, AutoSizeMeasuresAtTheLargestSize) {
    MapSdfText* text = Text("a");
    text->m_enableAutoSizing = true;
    text->m_fontSize = 20;
    EXPECT_FLOAT_EQ(text->preferredWidth(), 72.01f);
    // The text's own size is not changed.
    EXPECT_EQ(text->m_fontSize, 20);
}

TEST_F(SdfTextPreferredWidthTest, MeasuresTheCurrentTextAndLeavesTheLastLayoutAlone) {
    MapSdfText* text = Text("abc");
    Frame();
    ASSERT_NEAR(text->GetWidth(), 34, 1e-4f);
    const int32_t vertices = text->m_textInfo.meshInfo[0].vertexCount;
    text->SetText("abcdefgh");
    EXPECT_FLOAT_EQ(text->preferredWidth(), 80.01f);
    EXPECT_NEAR(text->GetWidth(), 34, 1e-4f);
    EXPECT_EQ(text->m_textInfo.meshInfo[0].vertexCount, vertices);
    EXPECT_TRUE(text->havePropertiesChanged());
    Frame();
    EXPECT_NEAR(text->GetWidth(), 84, 1e-4f);
}

TEST_F(SdfTextPreferredWidthTest, WithoutSettingsOrFontItIsZero) {
    MapSdfText* text = Text("abc");
    text->m_fontAsset = nullptr;
    EXPECT_EQ(text->preferredWidth(), 0);
    text->m_fontAsset = font_;
    Orvel::SdfSettings::SetInstance(nullptr);
    EXPECT_EQ(text->preferredWidth(), 0);
    EXPECT_EQ(text->preferredHeight(), 0);
}

TEST_F(SdfTextPreferredWidthTest, ThePreferredHeightIsNeverMeasured) {
    MapSdfText* text = Text("ab\ncd");
    EXPECT_EQ(text->preferredHeight(), 0);
    text->preferredWidth();
    EXPECT_EQ(text->preferredHeight(), 0);
}

// A log callback reached from inside a layout or measurement (through the
// missing-glyph warning) that measures another text is refused: the shared
// scratch of the running one stays intact.
TEST_F(SdfTextPreferredWidthTest, AMeasurementInsideAnotherLayoutOrMeasurementIsRefused) {
    MapSdfText* inner = Text("abcdefgh");
    MapSdfText* outer = Text(
        "ab\xE2\x82\xAC"
        "cd");  // U+20AC is not in the font
    std::vector<float> nested;
    const int32_t id = Orvel::Application::AddLogMessageReceivedThreaded(
        [&](const std::string& message, const std::string&, Orvel::LogType) {
            if (message.find("was not found") != std::string::npos)
                nested.push_back(inner->preferredWidth());
        });
    // U+20AC becomes U+25A1: five characters.
    EXPECT_FLOAT_EQ(outer->preferredWidth(), 50.01f);
    Frame();
    Orvel::Application::RemoveLogMessageReceivedThreaded(id);
    EXPECT_EQ(nested, (std::vector<float>{0, 0}));
    EXPECT_EQ(outer->m_textInfo.characterCount, 5);
    EXPECT_NEAR(outer->GetWidth(), 54, 1e-4f);
    EXPECT_FLOAT_EQ(inner->preferredWidth(), 80.01f);
    EXPECT_FALSE(MapUI::SdfLayoutGuard::Running());

    // The refusal is an error (a log callback's own messages are not
    // delivered again, so it is shown here outside one).
    {
        MapUI::SdfLayoutGuard running("layout", "other");
        EXPECT_EQ(inner->preferredWidth(), 0);
    }
    EXPECT_TRUE(log.HasError("MapUI: the measurement of the text '" + inner->GetName() +
                             "' was refused: another text layout or measurement is running"));
}

}  // namespace
