// Line layout of map texts on the synthetic monospace font at point size 10,
// where one glyph unit is one local unit: every character advances 10, a
// quad spans pen - 2 .. pen + 12 and -5 .. 11 around its baseline (glyph
// 8 x 10, bearing 1 / 8, SDF padding 3), a line is 8 high above and 2 below
// the baseline, and lines lie 12 apart.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SdfTextFixture.h"
#include "engine/text/BuiltFontsFixture.h"
#include "engine/text/SdfSettings.h"
#include "mapui/text/SdfTextCharacters.h"

namespace {

using MapUI::HorizontalAlignmentOptions;
using MapUI::MapSdfText;
using MapUI::OverflowModes;
using MapUI::SdfCharacterInfo;
using MapUI::VerticalAlignmentOptions;

constexpr float kTol = 1e-4f;

class SdfTextLayoutTest : public SdfTextTest {
protected:
    void SetUp() override {
        SdfTextTest::SetUp();
        settings_ = Orvel::SdfSettings::Create("settings");
        Orvel::SdfSettings::SetInstance(settings_);
        MakeManager();
    }

    // A text at point size 10 in a box, top-left pivot (so the anchor is
    // (0, -8) for top alignment), configured, set and laid out.
    MapSdfText* Lay(const std::string& value,
                    const std::function<void(MapSdfText&)>& configure = {},
                    Orvel::SdfFontAsset* font = nullptr) {
        MapSdfText* text = MakeText(world_, "label" + std::to_string(++made_), font ? font : font_);
        text->m_fontSize = 10;
        text->m_fontSizeBase = 10;
        text->m_marginWidth = 1000;
        text->m_marginHeight = 1000;
        text->m_pivot = {0, 1};
        if (configure) configure(*text);
        manager_->RootContainerAddChild(text);
        text->SetText(value);
        Frame();
        return text;
    }

    static const SdfCharacterInfo& At(const MapSdfText* text, int32_t i) {
        return text->m_textInfo.characterInfo[static_cast<size_t>(i)];
    }
    // The code points laid on each line, as UTF-16 text ('\x03' for U+0003).
    static std::vector<std::u16string> Lines(const MapSdfText* text) {
        std::vector<std::u16string> lines(static_cast<size_t>(text->m_textInfo.lineCount));
        for (int32_t i = 0; i < text->m_textInfo.characterCount; ++i) {
            const SdfCharacterInfo& c = At(text, i);
            lines.at(static_cast<size_t>(c.lineNumber)).push_back(c.character);
        }
        return lines;
    }
    static int32_t VisibleCount(const MapSdfText* text) {
        int32_t n = 0;
        for (int32_t i = 0; i < text->m_textInfo.characterCount; ++i) n += At(text, i).isVisible;
        return n;
    }

    Orvel::SdfSettings* settings_ = nullptr;
    int made_ = 0;
};

TEST_F(SdfTextLayoutTest, ALabelWithoutBoxIsOneLineCentredOnItsOrigin) {
    MapSdfText* text = Lay("abc", [](MapSdfText& t) {
        t.m_marginWidth = 0;
        t.m_marginHeight = 0;
        t.m_pivot = {0.5f, 0.5f};
        t.m_HorizontalAlignment = HorizontalAlignmentOptions::Center;
    });
    ASSERT_EQ(text->m_textInfo.characterCount, 3);
    EXPECT_EQ(text->m_textInfo.lineCount, 1);
    EXPECT_NEAR(text->m_textInfo.lineInfo[0].maxAdvance, 30, kTol);
    // Box width 0.0001: the line's advance is centred on x = 0; top alignment
    // in a box of height 0 puts the baseline at -ascender.
    const float offset = 0.00005f - 15;
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(At(text, i).isVisible);
        EXPECT_NEAR(At(text, i).bottomLeft.x, 10 * i - 2 + offset, kTol);
        EXPECT_NEAR(At(text, i).bottomLeft.y, -5 - 8, kTol);
        EXPECT_NEAR(At(text, i).topRight.x, 10 * i + 12 + offset, kTol);
        EXPECT_NEAR(At(text, i).topRight.y, 11 - 8, kTol);
    }
    const auto& mesh = text->m_textInfo.meshInfo[0];
    ASSERT_EQ(mesh.vertexCount, 12);
    EXPECT_NEAR(mesh.vertices[0].x, -2 + offset, kTol);   // 'a' bottom-left
    EXPECT_NEAR(mesh.vertices[10].x, 32 + offset, kTol);  // 'c' top-right
    // The width is measured before alignment; the sorting rectangle covers
    // the characters where they were placed.
    EXPECT_NEAR(text->GetWidth(), 34, kTol);
    EXPECT_NEAR(text->m_cursor.m_meshExtents.min.x, -2, kTol);
    EXPECT_NEAR(text->m_cursor.m_placedMeshExtents.min.x, -2 + offset, kTol);
    EXPECT_NEAR(text->m_cursor.m_placedMeshExtents.max.x, 32 + offset, kTol);
    EXPECT_NEAR(text->m_cursor.m_placedMeshExtents.min.y, -13, kTol);
    EXPECT_NEAR(text->m_cursor.m_placedMeshExtents.max.y, 3, kTol);
}

struct WrapCase {
    const char* name;
    std::string text;
    float width;
    std::vector<std::u16string> lines;
};

TEST_F(SdfTextLayoutTest, WordWrappingBreaksAtTheLastPossiblePlace) {
    const std::vector<WrapCase> cases = {
        // The first word's space is the soft break: the second line starts
        // with the second word.
        {"after the space", "abc def", 50, {u"abc ", u"def"}},
        {"a long word between characters", "abcdefgh", 35, {u"abc", u"def", u"gh"}},
        {"explicit line ends", "ab\ncd", 1000, {u"ab\n", u"cd"}},
        // The soft hyphen at the break becomes a hyphen that ends the line.
        {"at a soft hyphen",
         "abc\xC2\xAD"
         "def",
         45,
         {u"abc-", u"def"}},
        {"a soft hyphen off the break stays",
         "ab\xC2\xAD"
         "cd",
         1000,
         {u"ab\u00ADcd"}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        MapSdfText* text = Lay(c.text, [&](MapSdfText& t) {
            t.m_enableWordWrapping = true;
            t.m_marginWidth = c.width;
        });
        EXPECT_EQ(Lines(text), c.lines);
    }
}

TEST_F(SdfTextLayoutTest, TheSecondLineStartsAtTheBoxEdgeOneLineLower) {
    MapSdfText* text = Lay("abc def", [](MapSdfText& t) {
        t.m_enableWordWrapping = true;
        t.m_marginWidth = 50;
    });
    ASSERT_EQ(text->m_textInfo.lineCount, 2);
    const auto& first = text->m_textInfo.lineInfo[0];
    EXPECT_EQ(first.firstCharacterIndex, 0);
    EXPECT_EQ(first.lastCharacterIndex, 3);
    EXPECT_EQ(first.lastVisibleCharacterIndex, 2);
    EXPECT_NEAR(first.maxAdvance, 30, kTol);
    EXPECT_EQ(text->m_textInfo.lineInfo[1].firstCharacterIndex, 4);
    // 'd' at the pen's start of line 1, 12 below line 0 (anchor (0, -8)).
    EXPECT_NEAR(At(text, 4).bottomLeft.x, -2, kTol);
    EXPECT_NEAR(At(text, 4).bottomLeft.y, -5 - 12 - 8, kTol);
    EXPECT_NEAR(At(text, 6).topRight.x, 32, kTol);
}

TEST_F(SdfTextLayoutTest, ASoftHyphenOffTheBreakDrawsNothingAndTakesNoWidth) {
    MapSdfText* text =
        Lay("ab\xC2\xAD"
            "cd");
    EXPECT_FALSE(At(text, 2).isVisible);
    EXPECT_NEAR(At(text, 3).bottomLeft.x, 20 - 2, kTol);
    EXPECT_EQ(text->m_textInfo.meshInfo[0].vertexCount, 16);
}

TEST_F(SdfTextLayoutTest, TruncateEndsTheTextAtTheCharacterThatNeedsAThirdLine) {
    // Two lines need 22 of height, three 34.
    MapSdfText* text = Lay("abc def ghi", [](MapSdfText& t) {
        t.m_enableWordWrapping = true;
        t.m_overflowMode = OverflowModes::Truncate;
        t.m_marginWidth = 35;
        t.m_marginHeight = 25;
    });
    EXPECT_EQ(Lines(text), (std::vector<std::u16string>{u"abc ", u"def \x03"}));
    EXPECT_TRUE(text->m_cursor.m_isTextTruncated);
    EXPECT_EQ(VisibleCount(text), 6);
    EXPECT_EQ(text->m_textInfo.meshInfo[0].vertexCount, 24);
}

TEST_F(SdfTextLayoutTest, TruncateWithoutWrappingCutsTheLineAtTheBox) {
    MapSdfText* text = Lay("abcdef", [](MapSdfText& t) {
        t.m_overflowMode = OverflowModes::Truncate;
        t.m_marginWidth = 35;
    });
    EXPECT_EQ(Lines(text), (std::vector<std::u16string>{u"abc\x03"}));
}

TEST_F(SdfTextLayoutTest, OverflowModesWithoutABehaviourOfTheirOwnLayOutAsOverflow) {
    // Wrapping past the box height, with a soft hyphen at the first break
    // (character spacing 1 makes the letter after it the one that overflows).
    const std::string value =
        "ab\xC2\xAD"
        "cd efg hij";
    auto configure = [](OverflowModes mode) {
        return [mode](MapSdfText& t) {
            t.m_enableWordWrapping = true;
            t.m_overflowMode = mode;
            t.m_characterSpacing = 10;
            t.m_marginWidth = 32.5f;
            t.m_marginHeight = 15;
        };
    };
    const MapSdfText* overflow = Lay(value, configure(OverflowModes::Overflow));
    const auto expected = Lines(overflow);
    EXPECT_EQ(expected.size(), 4u);
    EXPECT_EQ(At(overflow, 2).character, u'-');
    // That hyphen did not fit either and the line broke before it: it has no
    // quad, and nothing stale is drawn for it.
    EXPECT_FALSE(At(overflow, 2).isVisible);
    EXPECT_EQ(overflow->m_textInfo.meshInfo[0].vertexCount, 4 * VisibleCount(overflow));
    for (int32_t mode : {1, 5, 6, 7, 1000}) {
        SCOPED_TRACE(mode);
        const MapSdfText* text = Lay(value, configure(static_cast<OverflowModes>(mode)));
        EXPECT_EQ(Lines(text), expected);
        EXPECT_EQ(VisibleCount(text), VisibleCount(overflow));
        for (int32_t i = 0; i < text->m_textInfo.characterCount; ++i)
            EXPECT_EQ(At(text, i).bottomLeft, At(overflow, i).bottomLeft) << i;
    }
}

TEST_F(SdfTextLayoutTest, OnlySpacesLayNothingVisibleAndKeepTheStartExtents) {
    MapSdfText* text = Lay("   ");
    EXPECT_EQ(VisibleCount(text), 0);
    EXPECT_EQ(text->m_cursor.m_meshExtents.min.x, 2147483648.0f);
    EXPECT_EQ(text->m_cursor.m_meshExtents.min.y, 2147483648.0f);
    EXPECT_EQ(text->m_cursor.m_meshExtents.max.x, -2147483648.0f);
    EXPECT_EQ(text->m_cursor.m_meshExtents.max.y, -2147483648.0f);
    EXPECT_LT(text->GetWidth(), 0);
    EXPECT_EQ(text->m_textInfo.meshInfo[0].vertexCount, 0);
}

TEST_F(SdfTextLayoutTest, AnEmptyTextForgetsTheExtentsOfThePreviousOne) {
    MapSdfText* text = Lay("abc");
    ASSERT_NEAR(text->GetWidth(), 34, kTol);
    text->SetText("");
    Frame();
    EXPECT_EQ(text->m_cursor.m_meshExtents.min.x, 2147483648.0f);
    EXPECT_EQ(text->m_cursor.m_placedMeshExtents.max.x, -2147483648.0f);
    EXPECT_LT(text->GetWidth(), 0);
    for (const auto& v : text->m_textInfo.meshInfo[0].vertices) EXPECT_EQ(v, Orvel::Vector3{});
}

TEST_F(SdfTextLayoutTest, AutoSizeBisectsUpToTheLargestSizeThatFits) {
    MapSdfText* text = Lay("", [](MapSdfText& t) {
        t.m_enableAutoSizing = true;
        t.m_fontSizeMin = 18;
        t.m_fontSizeMax = 72;
        t.m_fontSizeBase = 36;
    });
    // The layout entry's steps, one run at a time.
    text->m_text = u"ab";
    text->m_textIsNull = false;
    text->PopulateTextProcessingArray();
    text->SetArraySizes(text->m_TextProcessingArray);
    text->m_fontSize = 36;
    text->m_cursor.m_maxFontSize = 72;
    text->m_cursor.m_minFontSize = 18;
    text->m_cursor.m_IsAutoSizePointSizeSet = false;
    text->m_cursor.m_AutoSizeIterationCount = 0;
    std::vector<float> sizes{text->m_fontSize};
    while (!text->m_cursor.m_IsAutoSizePointSizeSet && sizes.size() < 200) {
        text->GenerateTextMesh();
        ++text->m_cursor.m_AutoSizeIterationCount;
        sizes.push_back(text->m_fontSize);
    }
    ASSERT_GE(sizes.size(), 5u);
    EXPECT_EQ(sizes[0], 36);
    EXPECT_EQ(sizes[1], 54);
    EXPECT_EQ(sizes[2], 63);
    EXPECT_EQ(sizes[3], 67.5f);
    EXPECT_FLOAT_EQ(sizes.back(), 72);
    EXPECT_LT(sizes.size(), 20u);

    // The same through the rebuild pass: every layout starts from 36.
    text->m_fontSize = 20;
    text->SetText("cd");
    Frame();
    EXPECT_FLOAT_EQ(text->m_fontSize, 72);
    EXPECT_NEAR(At(text, 1).topRight.x, 7.2f * 22, 1e-3f);
}

TEST_F(SdfTextLayoutTest, AtTheHundredthAutoSizeStepTheRunSettlesAndSaysSo) {
    MapSdfText* text = Lay("abcdefghij", [](MapSdfText& t) {
        t.m_enableAutoSizing = true;
        t.m_marginWidth = 50;
    });
    text->m_fontSize = 40.5f;
    text->m_cursor.m_IsAutoSizePointSizeSet = false;
    text->m_cursor.m_AutoSizeIterationCount = 100;
    text->GenerateTextMesh();
    EXPECT_TRUE(text->m_cursor.m_IsAutoSizePointSizeSet);
    EXPECT_EQ(text->m_fontSize, 40.5f);
    EXPECT_EQ(CountLog("Auto Size Iteration Count: 100. Final Point Size: 40.5"), 1);
    EXPECT_EQ(text->m_textInfo.characterCount, 10);
}

TEST_F(SdfTextLayoutTest, AutoSizeShrinksATextThatDoesNotFit) {
    // 10 characters in a box 100 wide: at most point size 10.
    MapSdfText* text = Lay("abcdefghij", [](MapSdfText& t) {
        t.m_enableAutoSizing = true;
        t.m_fontSizeMin = 5;
        t.m_fontSizeMax = 72;
        t.m_fontSizeBase = 36;
        t.m_marginWidth = 100;
    });
    EXPECT_LE(text->m_fontSize, 10);
    EXPECT_GT(text->m_fontSize, 9.9f);
    EXPECT_EQ(text->m_textInfo.lineCount, 1);
}

struct AlignmentCase {
    HorizontalAlignmentOptions horizontal;
    VerticalAlignmentOptions vertical;
    float x;  // of 'a''s bottom-left corner
    float y;
};

TEST_F(SdfTextLayoutTest, NineAlignmentsPlaceTheLineInTheBoxAroundThePivot) {
    // "ab" (advance 20) in a box 100 x 50 around a centred pivot: the box
    // spans x -50..50 and y -25..25; ascender 8, descender -2.
    using H = HorizontalAlignmentOptions;
    using V = VerticalAlignmentOptions;
    const float top = 25 - 8;
    const float middle = -(8 - 2) / 2.0f;
    const float bottom = -25 + 2;
    const float left = -50;
    const float center = -50 + 50.00005f - 10;
    const float right = -50 + 100.0001f - 20;
    const std::vector<AlignmentCase> cases = {
        {H::Left, V::Top, left, top},           {H::Center, V::Top, center, top},
        {H::Right, V::Top, right, top},         {H::Left, V::Middle, left, middle},
        {H::Center, V::Middle, center, middle}, {H::Right, V::Middle, right, middle},
        {H::Left, V::Bottom, left, bottom},     {H::Center, V::Bottom, center, bottom},
        {H::Right, V::Bottom, right, bottom},
    };
    for (const AlignmentCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.horizontal) << " / " << static_cast<int>(c.vertical));
        MapSdfText* text = Lay("ab", [&](MapSdfText& t) {
            t.m_marginWidth = 100;
            t.m_marginHeight = 50;
            t.m_pivot = {0.5f, 0.5f};
            t.m_HorizontalAlignment = c.horizontal;
            t.m_VerticalAlignment = c.vertical;
        });
        EXPECT_NEAR(At(text, 0).bottomLeft.x, c.x - 2, kTol);
        EXPECT_NEAR(At(text, 0).bottomLeft.y, c.y - 5, kTol);
        const auto& mesh = text->m_textInfo.meshInfo[0];
        EXPECT_NEAR(mesh.vertices[0].x, c.x - 2, kTol);
        EXPECT_NEAR(mesh.vertices[0].y, c.y - 5, kTol);
        EXPECT_NEAR(text->GetWidth(), 24, kTol);
    }
}

TEST_F(SdfTextLayoutTest, TabsMoveThePenToTheNextStop) {
    // Stops every 10 x tab size 10 = 100 units.
    MapSdfText* text = Lay("a\tb\t\tc");
    EXPECT_NEAR(At(text, 2).bottomLeft.x, 100 - 2, kTol);
    EXPECT_NEAR(At(text, 5).bottomLeft.x, 300 - 2, kTol);
    EXPECT_FALSE(At(text, 1).isVisible);
}

TEST_F(SdfTextLayoutTest, ACarriageReturnPutsThePenBackWithoutANewLine) {
    MapSdfText* text = Lay("ab\rc");
    EXPECT_EQ(text->m_textInfo.lineCount, 1);
    EXPECT_NEAR(At(text, 3).bottomLeft.x, -2, kTol);
}

TEST_F(SdfTextLayoutTest, CharacterAndLineSpacingAreHundredthsOfThePointSize) {
    MapSdfText* text = Lay("ab\ncd", [](MapSdfText& t) {
        t.m_characterSpacing = 50;  // 5 units at size 10
        t.m_lineSpacing = 100;      // 10 units
    });
    EXPECT_NEAR(At(text, 1).bottomLeft.x, 15 - 2, kTol);
    EXPECT_NEAR(At(text, 3).bottomLeft.y, -5 - 8 - (12 + 10), kTol);
}

TEST_F(SdfTextLayoutTest, EastAsianTextBreaksBetweenCharactersUnlessTheSetsForbidIt) {
    TestSupport::SyntheticFontOptions options;
    options.name = "Han";
    options.characters = TestSupport::SyntheticFontOptions::DefaultCharacters();
    for (uint32_t c : {0x4E00u, 0x4E8Cu, 0x4E09u, 0x3002u}) options.characters.push_back(c);
    Orvel::SdfFontAsset* han = TestSupport::MakeSyntheticSdfFont(options);
    auto wrap = [](MapSdfText& t) {
        t.m_enableWordWrapping = true;
        t.m_marginWidth = 25;
    };
    EXPECT_EQ(Lines(Lay("\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89", wrap, han)),
              (std::vector<std::u16string>{u"\u4E00\u4E8C", u"\u4E09"}));
    // U+3002 may not begin a line (it follows): no break before it, so the
    // character before it moves to the next line with it.
    settings_->followingCharacters.insert(0x3002);
    EXPECT_EQ(Lines(Lay("\xE4\xB8\x80\xE4\xBA\x8C\xE3\x80\x82", wrap, han)),
              (std::vector<std::u16string>{u"\u4E00", u"\u4E8C\u3002"}));
}

TEST_F(SdfTextLayoutTest, ASoftHyphenAfterAnEastAsianCharacterInANarrowBoxEnds) {
    TestSupport::SyntheticFontOptions options;
    options.name = "Han";
    options.characters = TestSupport::SyntheticFontOptions::DefaultCharacters();
    options.characters.push_back(0x4E2D);
    Orvel::SdfFontAsset* han = TestSupport::MakeSyntheticSdfFont(options);
    // Narrower than two characters: the soft hyphen and the letter after it
    // cannot join the first line, so they open the second.
    MapSdfText* text = Lay(
        "\xE4\xB8\xAD\xC2\xAD"
        "d",
        [](MapSdfText& t) {
            t.m_enableWordWrapping = true;
            t.m_marginWidth = 15;
        },
        han);
    EXPECT_EQ(Lines(text), (std::vector<std::u16string>{u"\u4E2D", u"\u00ADd"}));
}

TEST_F(SdfTextLayoutTest, CharactersBeyondTheVisibleLimitCollapse) {
    std::string value(100001, 'a');
    MapSdfText* text = Lay(value);
    ASSERT_EQ(text->m_textInfo.characterCount, 100001);
    EXPECT_TRUE(At(text, 99998).isVisible);
    EXPECT_FALSE(At(text, 99999).isVisible);
    int32_t vertices = 0;
    for (const auto& mesh : text->m_textInfo.meshInfo) {
        EXPECT_LE(mesh.vertexCount, 65532);
        vertices += mesh.vertexCount;
    }
    EXPECT_EQ(vertices, 4 * 100001);
}

// DejaVu Sans as built from Debian's font at build time, read by address.
class SdfTextDejaVuTest : public MapUIScene<BuiltFontsTest> {};

TEST_F(SdfTextDejaVuTest, KerningPullsAVTogether) {
    Orvel::SdfFontAsset* font = Load<Orvel::SdfFontAsset>(kLatin);
    Orvel::SdfSettings* settings = Load<Orvel::SdfSettings>(kSettings);
    ASSERT_TRUE(font && settings);
    Orvel::SdfSettings::SetInstance(settings);
    MakeManager();
    auto lay = [&](bool kerning) {
        Orvel::GameObject* obj = Child(world_, kerning ? "kerned" : "plain");
        obj->AddComponent<Orvel::MeshFilter>();
        obj->AddComponent<Orvel::MeshRenderer>();
        auto* text = obj->AddComponent<MapSdfText>();
        text->m_fontAsset = font;
        text->m_enableKerning = kerning;
        manager_->RootContainerAddChild(text);
        text->SetText("AV");
        Frame();
        return text;
    };
    MapSdfText* plain = lay(false);
    MapSdfText* kerned = lay(true);
    ASSERT_EQ(kerned->m_textInfo.characterCount, 2);
    EXPECT_GT(plain->GetWidth(), 0);
    EXPECT_LT(kerned->GetWidth(), plain->GetWidth() - 1);
    EXPECT_LT(kerned->m_textInfo.characterInfo[1].bottomLeft.x,
              plain->m_textInfo.characterInfo[1].bottomLeft.x);
    EXPECT_LT(kerned->preferredWidth(), plain->preferredWidth() - 1);
}

}  // namespace
