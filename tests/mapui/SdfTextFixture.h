#pragma once
// Map texts on the synthetic monospace font (tests/support): a widget layer
// with a manager, and helpers that make text objects as templates give them.
#include <string>
#include <string_view>
#include <vector>

#include "MapUIFixture.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfSettings.h"
#include "mapui/text/MapSdfText.h"
#include "mapui/text/MapText_SubMesh.h"
#include "support/SyntheticSdfFont.h"

class SdfTextTest : public MapUITest {
protected:
    void SetUp() override {
        MapUITest::SetUp();
        font_ = TestSupport::MakeSyntheticSdfFont();
    }

    // A text object under the parent (mesh filter, renderer, text), not yet
    // set up.
    static MapUI::MapSdfText* MakeText(Orvel::GameObject* parent, const std::string& name,
                                       Orvel::SdfFontAsset* font, bool active = true) {
        return TestSupport::MakeText(parent, name, font, active);
    }
    // A text added to the live tree (Init run) with the text set.
    MapUI::MapSdfText* AddText(const std::string& name, std::string_view value,
                               Orvel::SdfFontAsset* font = nullptr) {
        MapUI::MapSdfText* text = MakeText(world_, name, font ? font : font_);
        manager_->RootContainerAddChild(text);
        text->SetText(value);
        return text;
    }
    // A second font holding the given code points, as the main font's fallback.
    Orvel::SdfFontAsset* AddFallbackFont(std::vector<uint32_t> characters,
                                         const std::string& name = "Han") {
        TestSupport::SyntheticFontOptions options;
        options.name = name;
        options.characters = std::move(characters);
        Orvel::SdfFontAsset* fallback = TestSupport::MakeSyntheticSdfFont(options);
        font_->fallbackFontAssetTable.push_back(fallback);
        return fallback;
    }

    static MapUI::MapText_SubMesh* ChildMesh(const MapUI::MapSdfText* text, size_t index) {
        return index < text->m_subTextObjects.size() ? text->m_subTextObjects[index].Get()
                                                     : nullptr;
    }
    // Warnings whose message is exactly the text.
    int CountLog(const std::string& message) const {
        int n = 0;
        for (const auto& e : log.entries()) n += e.message == message;
        return n;
    }

    Orvel::SdfFontAsset* font_ = nullptr;
};
