#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/MeshRenderer.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"
#include "engine/render/Mesh.h"
#include "engine/text/SdfFontAsset.h"
#include "mapui/DisplayObject.h"
#include "mapui/text/MapText_SubMesh.h"
#include "mapui/text/SdfLayoutCursor.h"
#include "mapui/text/SdfTextInfo.h"
#include "mapui/text/WordWrapState.h"

namespace MapUI {

// The map's text widget: plain text drawn with a signed-distance-field font
// into its own mesh (material 0) and into one child mesh per further
// material (fallback fonts, further atlas pages). Setters only store and
// queue; the manager's rebuild pass lays the text out once (updateContent).
// Only the preferred width and the SDF rescale work at once.
class MapSdfText final : public DisplayObject {
public:
    static constexpr const char* TypeName = "MapUI.MapSdfText";

    // One code point of the text; unicode 0 ends the processing array.
    struct UnicodeChar {
        int32_t unicode = 0;
        int32_t stringIndex = 0;
        int32_t length = 0;
    };

    MapSdfText();
    ~MapSdfText() override;

    // ---- Widget tree and sorting ----
    Orvel::Material* material() const override { return m_sharedMaterial.Get(); }
    int32_t RenderingOrder() const override { return renderOrder; }
    void SetRenderingOrder(int32_t order) override;
    void Init() override;
    // The layout when one is pending; else nothing.
    void updateContent() override;
    // The text's collection step of the sorting pass: itself and its shown
    // child meshes, or an order per material for a dynamic group.
    void CollectRenderNode(std::vector<DisplayObject*>& descendants,
                           std::vector<int32_t>& dynamicGroupIdList, int32_t dyGroupId);
    void CollectForBatching(std::vector<DisplayObject*>& descendants,
                            std::vector<int32_t>& dynamicGroupIdList, int32_t dyGroupId) override;
    void ApplyTreeAlpha(float alpha) override { SetTextAlpha(alpha); }
    void MarkTreeBoundDirty() override { SetBoundDirty(); }
    void UpdateTreeSDFScale() override { UpdateSDFScale(); }
    void SetBoundDirty() { boundDirty = true; }
    Orvel::MeshRenderer* GetRenderer() const { return m_renderer.Get(); }
    int32_t GroupId() const { return groupId; }

    // ---- What the world map calls ----
    // UTF-8 (invalid bytes become U+FFFD). The same text again does nothing;
    // anything else (nullopt, the null text, included) is stored and queued.
    void SetText(std::optional<std::string_view> text);
    // The stored text in UTF-16 units (empty for the null text).
    const std::u16string& text() const { return m_text; }
    bool isTextNull() const { return m_textIsNull; }
    // Gamma-space colour; its alpha is not used. Always queues.
    void SetTextColor(float r, float g, float b, float a);
    // Fades the text (clamped to 0..1, NaN as 0): at once, or by the pending
    // layout. Never queues.
    void SetTextAlpha(float alpha);
    // Width of the visible characters of the last layout, before alignment.
    float GetWidth() const;
    // The width of the text on one unbounded line, measured now.
    float preferredWidth();
    float preferredHeight();
    // Follows a changed world scale with the SDF factor, without a layout.
    void UpdateSDFScale();

    Orvel::SdfFontAsset* font() const { return m_fontAsset.Get(); }
    void SetFont(Orvel::SdfFontAsset* font);
    float fontSize() const { return m_fontSize; }
    void SetFontSize(float size);
    bool havePropertiesChanged() const { return m_havePropertiesChanged; }
    // A new value re-applies the material; true also queues.
    void SetHavePropertiesChanged(bool value);
    bool isUsingBold() const { return false; }
    bool extraPadding() const { return false; }
    void SetAllDirty() { UpdateMaterial(); }
    void SetMaterialDirty() { UpdateMaterial(); }

    virtual float GetPaddingForMaterial() const;

    // ---- Line layout and measuring (MapSdfTextLayout.cpp) ----
    // Width and height on the given box; only the one-line case (auto-size
    // and wrapping off) is used.
    virtual Orvel::Vector2 CalculatePreferredValues(float& fontSize, Orvel::Vector2 marginSize,
                                                    bool isAutoSizeEnabled,
                                                    bool isWordWrappingEnabled);
    // One layout run; sets m_cursor.m_IsAutoSizePointSizeSet when it settled
    // the size (and then uploaded the meshes).
    virtual void GenerateTextMesh();

    // ---- Meshes (MapSdfTextMesh.cpp) ----
    // Copies character i into its material's buffer; the second index is
    // not read.
    virtual void FillCharacterVertexBuffers(int32_t i, int32_t indexX4);
    // The quad of the character m_cursor.m_characterCount.
    virtual void SaveGlyphVertexInfo(float padding, float stylePadding, Orvel::Color32 vertexColor);
    // trunc(x * 511) * 4096 + trunc(y * 511).
    static float PackUV(float x, float y);
    // Writes the corner codes and the SDF factor scale * |worldScaleY| into
    // the character's second UVs.
    static void PackSdfScale(SdfCharacterInfo& info, float worldScaleY);
    // Clears every buffer (buffer 0 takes the text's mesh when it has none);
    // upload gives the meshes the zeroed positions.
    void ClearMesh(bool updateMesh);
    // End of a settled layout: the main mesh and the shown child meshes get
    // their buffers.
    void UploadMeshes();
    void UpdateMeshColorAlpha();

    // ---- Character lookup (MapSdfTextLookup.cpp) ----
    // The text as code points into m_TextProcessingArray.
    void PopulateTextProcessingArray();
    // Looks every code point up; the number of characters. Outside a width
    // measurement it also prepares the child meshes and buffers.
    int32_t SetArraySizes(std::vector<UnicodeChar>& unicodeChars);
    // The font character for the code point, searched as the lookup does
    // (the font, its fallbacks, the main font, global fallbacks, default
    // font), or null.
    const Orvel::SdfCharacter* GetTextElement(uint32_t unicode, Orvel::SdfFontAsset* fontAsset,
                                              bool& isUsingAlternativeTypeface);
    // Grows to the smallest power of two not below size + 1, keeping content.
    template <class T>
    static void ResizeInternalArray(std::vector<T>& array, int32_t size);

    // Template files: "m_text", "m_fontAsset" / "m_sharedMaterial" ({"asset":
    // address}), "m_fontSize", "m_enableAutoSizing", "m_fontSizeMin",
    // "m_fontSizeMax", "m_lineSpacing", "m_characterSpacing",
    // "m_enableKerning", "m_enableWordWrapping", "m_overflowMode",
    // "m_marginWidth", "m_marginHeight", "m_HorizontalAlignment",
    // "m_VerticalAlignment", "m_pivot.x" / ".y", "m_fontColor.r" / ".g" /
    // ".b" / ".a", "groupId", "isDynamicGroup", "renderOrder".
    void ApplyFields(const Orvel::ComponentFields& fields);
    // The same fields, so a copy (GameObject::Instantiate) keeps them; the
    // null text writes no "m_text".
    void WriteFields(Orvel::ComponentFieldsWriter& fields) const;

    void OnDestroy() override;

    // ---- Settings of the template ----
    std::u16string m_text;
    bool m_textIsNull = true;
    Orvel::Ref<Orvel::SdfFontAsset> m_fontAsset;
    Orvel::Ref<Orvel::Material> m_sharedMaterial;
    float m_fontSize = 36;
    bool m_enableAutoSizing = false;
    float m_fontSizeMin = 18;
    float m_fontSizeMax = 72;
    float m_lineSpacing = 0;
    float m_characterSpacing = 0;
    bool m_enableKerning = false;
    bool m_enableWordWrapping = false;
    OverflowModes m_overflowMode = OverflowModes::Overflow;
    float m_marginWidth = 0;
    float m_marginHeight = 0;
    HorizontalAlignmentOptions m_HorizontalAlignment = HorizontalAlignmentOptions::Left;
    VerticalAlignmentOptions m_VerticalAlignment = VerticalAlignmentOptions::Top;
    Orvel::Vector2 m_pivot{0.5f, 0.5f};
    Orvel::Color m_fontColor = Orvel::Color::white();
    int32_t groupId = -1;
    bool isDynamicGroup = false;
    int32_t renderOrder = 0;

    // ---- Fixed values ----
    float m_fontSizeBase = 36;
    static constexpr int32_t m_AutoSizeMaxIterationCount = 100;
    float m_lineHeight = SdfLayoutCursor::kLargeNegativeFloat;
    static constexpr int32_t m_maxVisibleCharacters = 99999;
    static constexpr int32_t m_maxVisibleLines = 99999;
    static constexpr bool m_useMaxVisibleDescender = true;
    static constexpr int32_t m_FontWeightInternal = 400;
    static constexpr float m_wordSpacing = 0;

    // ---- State of one text ----
    float m_alpha = 1;
    Orvel::Ref<Orvel::MeshRenderer> m_renderer;
    Orvel::Ref<Orvel::Mesh> m_mesh;
    SdfTextInfo m_textInfo;
    Orvel::SdfFontAsset* m_currentFontAsset = nullptr;
    Orvel::Material* m_currentMaterial = nullptr;
    int32_t m_currentMaterialIndex = 0;
    bool m_havePropertiesChanged = false;
    std::vector<UnicodeChar> m_TextProcessingArray;
    int32_t m_InternalTextProcessingArraySize = 0;
    int32_t m_totalCharacterCount = 0;
    Orvel::SdfCharacter m_cached_TextElement{};
    // By material index; index 0 stays empty (the text's own mesh).
    std::vector<Orvel::Ref<MapText_SubMesh>> m_subTextObjects;
    float m_padding = 0;
    Orvel::Color32 m_fontColor32{255, 255, 255, 255};
    bool boundDirty = true;
    // World scale y at the last layout; -1 at construction.
    float m_previousLossyScaleY = -1;
    // A layout ran. Kept apart from the scale, because -1 is also a world
    // scale a mirrored text can have.
    bool m_hasLaidOut = false;
    SdfLayoutCursor m_cursor;

    // ---- Process-wide scratch: valid during one text's processing ----
    static std::vector<MaterialReference> m_materialReferences;
    static std::unordered_map<int32_t, int32_t> m_materialReferenceIndexLookup;
    static std::vector<Orvel::Color32> m_colorList;
    static WordWrapState m_SavedWordWrapState;
    static WordWrapState m_SavedLastValidState;
    static WordWrapState m_SavedSoftLineBreakState;

    // Line layout (MapSdfTextLayout.cpp)
    // Closes the current line at the cursor and opens the next one.
    void InsertNewLine(int32_t i, float baseScale, float currentElementScale, float currentEmScale,
                       float glyphAdjustment, float characterSpacingAdjustment, float width,
                       float lineGap, bool& isMaxVisibleDescenderSet, float& maxVisibleDescender);
    // Moves the characters startIndex..endIndex down by offset.
    void AdjustLineOffset(int32_t startIndex, int32_t endIndex, float offset);
    // Saves the cursor at processing-array entry index and character count.
    void SaveWordWrappingState(WordWrapState& state, int32_t index, int32_t count);
    // Puts a saved cursor back (the character after the saved one is next);
    // the saved entry index.
    int32_t RestoreWordWrappingState(const WordWrapState& state);
    float GetPreferredWidth();
    float GetPreferredHeight() const;
    // end of line layout

private:
    void LoadFontAsset();
    void UpdateMaterial();
    void ConvertColor();
    // Stores nothing; queues and marks the text when no layout is pending.
    void QueueLayout();
    // The layout entry: lookup, then runs until the size settles.
    void RunLayout();
    void RefreshScreenRect();
    void NumberDynamicGroup(DisplayObject* widget, const Orvel::Material* material,
                            std::vector<int32_t>& dynamicGroupIdList, int32_t dyGroupId);
    // Lookup helpers.
    const Orvel::SdfCharacter* MissingGlyphReplacement(uint32_t& replacement);
    void WarnMissingGlyph(uint32_t unicode, uint32_t replacement) const;
    // Mesh preparation after a lookup that is not a measurement.
    void PrepareMeshes();
    Orvel::Mesh* MeshOfSlot(size_t slot);
    // A kept copy of the material for its n-th split (from 1) of 16382
    // characters.
    Orvel::Material* SplitCopy(Orvel::Material* material, int32_t n);

    // Copies of a material, kept and reused, for texts whose characters of
    // one material exceed one mesh.
    struct SplitCopyEntry {
        Orvel::Ref<Orvel::Material> source;
        int32_t n = 0;
        Orvel::Ref<Orvel::Material> copy;
    };
    std::vector<SplitCopyEntry> m_splitMaterials;
};

template <class T>
void MapSdfText::ResizeInternalArray(std::vector<T>& array, int32_t size) {
    const size_t wanted = std::bit_ceil(static_cast<size_t>(std::max(size, 0)) + 1);
    if (array.size() < wanted) array.resize(wanted);
}

}  // namespace MapUI
