/*
 * Holds the text widget's settings and state, and decides when a layout runs; placing the
 * characters happens in GenerateTextMesh. The content setters store their value and pass through
 * QueueLayout, which marks the text pending and hands it to the manager once. The manager's pass
 * calls updateContent, and RunLayout looks the characters up and repeats GenerateTextMesh until
 * the font size settles. Init has to come first, because a layout without a mesh is dropped. The
 * sorting pass enters through CollectForBatching and reads the placed extents of the last layout.
 * The static members are scratch space shared by every text, so a layout or measurement takes an
 * SdfLayoutGuard first.
 */
#include "mapui/text/MapSdfText.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/render/MeshFilter.h"
#include "mapui/MapUIManager.h"
#include "mapui/text/SdfLayoutGuard.h"
#include "mapui/text/SdfPackage.h"
#include "mapui/text/Utf16Text.h"

namespace MapUI {

// Shared by every text and overwritten by the next one processed, so nothing here may be kept
// after a layout or measurement ends.
std::vector<MaterialReference> MapSdfText::m_materialReferences(4);
std::unordered_map<int32_t, int32_t> MapSdfText::m_materialReferenceIndexLookup;
// Only the capacity is set aside; the list itself starts with no entries.
std::vector<Orvel::Color32> MapSdfText::m_colorList = [] {
    std::vector<Orvel::Color32> list;
    list.reserve(128);
    return list;
}();
// The three states are return points of the layout walk: the last place where a line may break,
// the last character that was placed, and a second choice of break. Each layout run resets them
// before use.
WordWrapState MapSdfText::m_SavedWordWrapState;
WordWrapState MapSdfText::m_SavedLastValidState;
WordWrapState MapSdfText::m_SavedSoftLineBreakState;

namespace {

// A factor outside 0..1 would wrap an 8-bit alpha; NaN means nothing to show.
float ClampedUnit(float value) {
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127, while 1.0 gives exactly 255.
uint8_t ToByte(float linear) {
    return static_cast<uint8_t>(ClampedUnit(linear) * 255.0f);
}

}  // namespace

// Eight empty slots, indexed by material; slot 0 stays unused because material 0 is drawn by the
// text's own mesh.
MapSdfText::MapSdfText() : m_subTextObjects(8) {}

MapSdfText::~MapSdfText() = default;

// The order is stored even when there is no renderer yet, so that Init can apply it later.
void MapSdfText::SetRenderingOrder(int32_t order) {
    renderOrder = order;
    if (Orvel::MeshRenderer* r = m_renderer.Get()) r->SetSortingOrder(order);
}

void MapSdfText::Init() {
    _visible = gameObject()->activeSelf();
    // A second call keeps the mesh and its buffers. Only a newly created mesh comes with a fresh
    // m_textInfo, so that no buffer refers to an older mesh.
    if (m_mesh.IsNull()) {
        Orvel::Mesh* mesh = Orvel::Mesh::Create(GetName());
        mesh->MarkDynamic();
        m_mesh = mesh;
        auto* filter = gameObject()->GetComponent<Orvel::MeshFilter>();
        if (!filter) filter = gameObject()->AddComponent<Orvel::MeshFilter>();
        filter->SetSharedMesh(mesh);
        m_textInfo = SdfTextInfo();
    }
    Orvel::MeshRenderer* r = gameObject()->GetComponent<Orvel::MeshRenderer>();
    if (!r) r = gameObject()->AddComponent<Orvel::MeshRenderer>();
    // Must be set before LoadFontAsset, since UpdateMaterial returns without doing anything while
    // m_renderer is null.
    m_renderer = r;
    r->shadowCastingMode = Orvel::ShadowCastingMode::Off;
    r->reflectionProbeUsage = Orvel::ReflectionProbeUsage::Off;
    r->receiveShadows = false;
    r->SetSortingLayerName("Map2D");
    LoadFontAsset();
    // ApplyFields stores the template colour as floats only; the bytes that go into the vertices
    // are derived here.
    ConvertColor();
    m_cached_TextElement = Orvel::SdfCharacter{};
    // A groupId from 1 up is itself the sorting order and overwrites renderOrder. Any other value
    // keeps the stored renderOrder, which only has to reach the renderer.
    if (groupId >= 1)
        SetRenderingOrder(groupId);
    else
        r->SetSortingOrder(renderOrder);
    // A template text is shown without waiting for the scripts to set a
    // different one.
    if (!m_textIsNull && !m_text.empty()) QueueLayout();
}

void MapSdfText::LoadFontAsset() {
    SdfPackage::PrepareShaderProperties();
    Orvel::SdfFontAsset* font = m_fontAsset.Get();
    if (!font) {
        font = SdfPackage::DefaultFont();
        // Without a default font the padding and the renderer's material stay as they were, and
        // RunLayout later warns about the missing font.
        if (!font) return;
        m_fontAsset = font;
        if (!SdfPackage::HasLookupTable(font)) Orvel::Debug::Log("Dictionary is Null!");
        Orvel::Material* material = SdfPackage::FontMaterial(font);
        m_sharedMaterial = material;
        if (material) material->SetFloat(SdfPackage::kCullModeProperty, 0);
    } else {
        if (!SdfPackage::HasLookupTable(font)) SdfPackage::BuildLookupTable(font);
        Orvel::Material* shared = m_sharedMaterial.Get();
        Orvel::Texture2D* mainTexture = shared ? shared->mainTexture() : nullptr;
        Orvel::Texture2D* atlas = SdfPackage::AtlasTexture(font);
        // The material must sample the very atlas the font's glyph rectangles refer to, otherwise
        // wrong parts of a texture would be drawn. On a mismatch the font's own material replaces
        // the assigned one.
        if (!mainTexture || !atlas || mainTexture->GetInstanceID() != atlas->GetInstanceID()) {
            Orvel::Material* fontMaterial = SdfPackage::FontMaterial(font);
            if (!fontMaterial)
                Orvel::Debug::LogWarning("The Font Atlas Texture of the Font Asset " +
                                             font->GetName() + " assigned to " +
                                             gameObject()->GetName() + " is missing.",
                                         this);
            else
                m_sharedMaterial = fontMaterial;
        }
    }
    if (Orvel::Material* material = m_sharedMaterial.Get())
        material->SetFloat(SdfPackage::kZTestModeProperty, 0);
    // The padding depends on the material, so it is read after the material has been chosen and
    // its properties are set.
    m_padding = GetPaddingForMaterial();
    UpdateMaterial();
}

float MapSdfText::GetPaddingForMaterial() const {
    Orvel::Material* material = m_sharedMaterial.Get();
    return material ? SdfPackage::Padding(material, extraPadding(), isUsingBold()) : 0.0f;
}

void MapSdfText::UpdateMaterial() {
    Orvel::MeshRenderer* r = m_renderer.Get();
    Orvel::Material* material = m_sharedMaterial.Get();
    if (!r || !material) return;
    // Assigned only on a difference, so calling this repeatedly costs no more than the comparison.
    if (r->sharedMaterial() != material) r->SetSharedMaterial(material);
}

void MapSdfText::ConvertColor() {
    const Orvel::Color linear = m_fontColor.linear();
    // Alpha is fixed at 255 because fading is kept apart in m_alpha, which can then change without
    // a new layout.
    m_fontColor32 = {ToByte(linear.r), ToByte(linear.g), ToByte(linear.b), 255};
}

void MapSdfText::QueueLayout() {
    // A pending text is already in the manager's queue; several setters in a row therefore lead to
    // one layout.
    if (m_havePropertiesChanged) return;
    MapUIManager* manager = Manager();
    // Without a manager the text is not marked pending, so a later setter tries to queue it again
    // instead of stopping at the check above.
    if (!manager) return;
    manager->AddContentDirtyUi(this);
    m_havePropertiesChanged = true;
}

void MapSdfText::SetText(std::optional<std::string_view> text) {
    if (text) {
        std::u16string units = Utf16Text::FromUtf8(*text);
        // The null text and the empty text differ: after the null text, an empty string passes
        // this test and is stored.
        if (!m_textIsNull && units == m_text) return;
        m_text = std::move(units);
        m_textIsNull = false;
    } else {
        m_text.clear();
        m_textIsNull = true;
    }
    QueueLayout();
}

void MapSdfText::SetTextColor(float r, float g, float b, float a) {
    m_fontColor = {r, g, b, a};
    ConvertColor();
    QueueLayout();
}

void MapSdfText::SetTextAlpha(float alpha) {
    m_alpha = ClampedUnit(alpha);
    // A pending layout writes the vertices anew anyway, so the meshes are touched here only when
    // none is waiting.
    if (!m_havePropertiesChanged) UpdateMeshColorAlpha();
}

float MapSdfText::GetWidth() const {
    return m_cursor.m_meshExtents.max.x - m_cursor.m_meshExtents.min.x;
}

void MapSdfText::SetFont(Orvel::SdfFontAsset* font) {
    // A null font that replaces a set one makes LoadFontAsset fall back to the default font.
    if (m_fontAsset.Get() == font) return;
    m_fontAsset = font;
    LoadFontAsset();
    QueueLayout();
}

void MapSdfText::SetFontSize(float size) {
    if (m_fontSize == size) return;
    m_fontSize = size;
    // With auto-size on, the base stays untouched, and the next layout starts again from
    // m_fontSizeBase instead of from this size.
    if (!m_enableAutoSizing) m_fontSizeBase = size;
    QueueLayout();
}

void MapSdfText::SetHavePropertiesChanged(bool value) {
    if (m_havePropertiesChanged == value) return;
    m_havePropertiesChanged = value;
    // Runs for both new values, so clearing the flag also brings the renderer's material up to
    // date.
    UpdateMaterial();
    if (!value) return;
    if (MapUIManager* manager = Manager()) manager->AddContentDirtyUi(this);
}

void MapSdfText::updateContent() {
    if (!m_havePropertiesChanged) return;
    RunLayout();
}

void MapSdfText::RunLayout() {
    // Not set up yet: Init queues the text again.
    if (m_mesh.IsNull()) {
        m_havePropertiesChanged = false;
        return;
    }
    if (m_fontAsset.IsNull()) {
        Orvel::Debug::LogWarning(
            "Please assign a Font Asset to this " + gameObject()->GetName() + " gameobject.", this);
        // Not queued any more: the next font, text or colour queues it again.
        m_havePropertiesChanged = false;
        return;
    }
    SdfLayoutGuard guard("layout", GetName());
    if (!guard.Acquired()) {
        // Still pending: the text waits in the queue for the running one.
        if (MapUIManager* manager = Manager()) manager->AddContentDirtyUi(this);
        return;
    }
    // Cleared before the work, so that a failed layout can be queued again.
    m_havePropertiesChanged = false;
    PopulateTextProcessingArray();
    // The order matters: SetArraySizes looks up the code points that PopulateTextProcessingArray
    // has just written, and the layout runs read the records that result.
    SetArraySizes(m_TextProcessingArray);
    Orvel::SdfFontAsset::UpdateFontFeaturesForFontAssetsInQueue();
    // Not std::clamp: a template may give a minimum above the maximum, and
    // then the minimum wins.
    if (m_enableAutoSizing)
        m_fontSize = std::max(std::min(m_fontSizeBase, m_fontSizeMax), m_fontSizeMin);
    // The two cursor sizes bracket the search for the auto-size: a run that does not fit lowers
    // the upper one, a run that fits raises the lower one. They start at the template limits for
    // each layout.
    m_cursor.m_maxFontSize = m_fontSizeMax;
    m_cursor.m_minFontSize = m_fontSizeMin;
    m_cursor.m_lineSpacingDelta = 0;
    m_cursor.m_isTextTruncated = false;
    m_cursor.m_IsAutoSizePointSizeSet = false;
    m_cursor.m_AutoSizeIterationCount = 0;
    const bool rendererEnabled = m_renderer.Get() && m_renderer->enabled();
    for (size_t i = 1; i < m_subTextObjects.size(); ++i) {
        MapText_SubMesh* child = m_subTextObjects[i].Get();
        // The first empty slot ends the scan, so child meshes are expected to fill the slots from
        // 1 up without gaps.
        if (!child) break;
        Orvel::MeshRenderer* childRenderer = child->renderer();
        if (childRenderer && childRenderer->enabled() != rendererEnabled)
            childRenderer->SetEnabled(rendererEnabled);
    }
    // A run that changes the size ends unsettled; the hundredth step
    // settles, so this ends after at most 101 runs.
    for (int32_t runs = 0;
         !m_cursor.m_IsAutoSizePointSizeSet && runs <= m_AutoSizeMaxIterationCount; ++runs) {
        GenerateTextMesh();
        ++m_cursor.m_AutoSizeIterationCount;
    }
    m_hasLaidOut = true;
    // The characters have moved, so the screen rectangle is computed again by the next
    // RefreshScreenRect.
    boundDirty = true;
}

void MapSdfText::CollectForBatching(std::vector<DisplayObject*>& descendants,
                                    std::vector<int32_t>& dynamicGroupIdList, int32_t dyGroupId) {
    // A text with a positive groupId got its fixed order in Init and takes no part in batching.
    if (groupId > 0) return;
    CollectRenderNode(descendants, dynamicGroupIdList, dyGroupId);
}

void MapSdfText::CollectRenderNode(std::vector<DisplayObject*>& descendants,
                                   std::vector<int32_t>& dynamicGroupIdList, int32_t dyGroupId) {
    if (!_visible) return;
    if (isDynamicGroup) {
        NumberDynamicGroup(this, material(), dynamicGroupIdList, dyGroupId);
    } else {
        RefreshScreenRect();
        descendants.push_back(this);
    }
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // number; the slot count is the upper bound.
    const size_t count = std::min(static_cast<size_t>(std::max(m_textInfo.materialCount, 0)),
                                  m_subTextObjects.size());
    for (size_t i = 1; i < count; ++i) {
        MapText_SubMesh* child = m_subTextObjects[i].Get();
        if (!child || !child->_visible) continue;
        if (isDynamicGroup)
            NumberDynamicGroup(child, child->material(), dynamicGroupIdList, dyGroupId);
        else
            descendants.push_back(child);
    }
}

void MapSdfText::NumberDynamicGroup(DisplayObject* widget, const Orvel::Material* material,
                                    std::vector<int32_t>& dynamicGroupIdList, int32_t dyGroupId) {
    // Widgets with the same material share one order. With dyGroupId 10 and the list {5, 7},
    // material 7 at index 1 gets order 12, while a new material is appended as third entry and
    // gets 13. A missing material counts as id 0.
    const int32_t id = material ? material->GetInstanceID() : 0;
    const auto it = std::find(dynamicGroupIdList.begin(), dynamicGroupIdList.end(), id);
    if (it != dynamicGroupIdList.end()) {
        widget->SetRenderingOrder(dyGroupId +
                                  static_cast<int32_t>(it - dynamicGroupIdList.begin()) + 1);
        return;
    }
    dynamicGroupIdList.push_back(id);
    widget->SetRenderingOrder(dyGroupId + static_cast<int32_t>(dynamicGroupIdList.size()));
}

void MapSdfText::RefreshScreenRect() {
    if (!boundDirty) return;
    const MapUIManager* manager = Manager();
    // boundDirty stays set here, so the rectangle is computed once a manager exists.
    if (!manager) return;
    // The characters as placed, alignment included, so that overlapping
    // texts are never reordered past each other.
    const Extents& e = m_cursor.m_placedMeshExtents;
    const Orvel::Vector3 p0 = manager->CalculateScreenPos(transform(), e.min.x, e.min.y, 0);
    const Orvel::Vector3 p1 = manager->CalculateScreenPos(transform(), e.max.x, e.max.y, 0);
    _batchingBounds = {p0.x, p0.y, p1.x, p1.y};
    const size_t count = std::min(static_cast<size_t>(std::max(m_textInfo.materialCount, 0)),
                                  m_subTextObjects.size());
    // The child meshes hold parts of the same text and take the rectangle of the whole text.
    for (size_t i = 1; i < count; ++i)
        if (MapText_SubMesh* child = m_subTextObjects[i].Get())
            child->UpdateSize(p0.x, p0.y, p1.x, p1.y);
    boundDirty = false;
}

// A field that is absent keeps its current value. Nothing is queued or converted here; Init loads
// the font, converts the colour and queues the text, so the fields have to be applied before it.
void MapSdfText::ApplyFields(const Orvel::ComponentFields& fields) {
    if (fields.Has("m_text")) {
        m_text = Utf16Text::FromUtf8(fields.GetString("m_text"));
        m_textIsNull = false;
    }
    if (fields.Has("m_fontAsset"))
        m_fontAsset = fields.GetAsset<Orvel::SdfFontAsset>("m_fontAsset");
    if (fields.Has("m_sharedMaterial"))
        m_sharedMaterial = fields.GetAsset<Orvel::Material>("m_sharedMaterial");
    m_fontSize = fields.GetFloat("m_fontSize", m_fontSize);
    m_enableAutoSizing = fields.GetBool("m_enableAutoSizing", m_enableAutoSizing);
    m_fontSizeMin = fields.GetFloat("m_fontSizeMin", m_fontSizeMin);
    m_fontSizeMax = fields.GetFloat("m_fontSizeMax", m_fontSizeMax);
    m_lineSpacing = fields.GetFloat("m_lineSpacing", m_lineSpacing);
    m_characterSpacing = fields.GetFloat("m_characterSpacing", m_characterSpacing);
    m_enableKerning = fields.GetBool("m_enableKerning", m_enableKerning);
    m_enableWordWrapping = fields.GetBool("m_enableWordWrapping", m_enableWordWrapping);
    m_overflowMode = static_cast<OverflowModes>(
        fields.GetInt("m_overflowMode", static_cast<int32_t>(m_overflowMode)));
    m_marginWidth = fields.GetFloat("m_marginWidth", m_marginWidth);
    m_marginHeight = fields.GetFloat("m_marginHeight", m_marginHeight);
    m_HorizontalAlignment = static_cast<HorizontalAlignmentOptions>(
        fields.GetInt("m_HorizontalAlignment", static_cast<int32_t>(m_HorizontalAlignment)));
    m_VerticalAlignment = static_cast<VerticalAlignmentOptions>(
        fields.GetInt("m_VerticalAlignment", static_cast<int32_t>(m_VerticalAlignment)));
    m_pivot = {fields.GetFloat("m_pivot.x", m_pivot.x), fields.GetFloat("m_pivot.y", m_pivot.y)};
    m_fontColor = {fields.GetFloat("m_fontColor.r", m_fontColor.r),
                   fields.GetFloat("m_fontColor.g", m_fontColor.g),
                   fields.GetFloat("m_fontColor.b", m_fontColor.b),
                   fields.GetFloat("m_fontColor.a", m_fontColor.a)};
    groupId = fields.GetInt("groupId", groupId);
    isDynamicGroup = fields.GetBool("isDynamicGroup", isDynamicGroup);
    renderOrder = fields.GetInt("renderOrder", renderOrder);
}

void MapSdfText::WriteFields(Orvel::ComponentFieldsWriter& fields) const {
    if (!m_textIsNull) fields.SetString("m_text", Utf16Text::ToUtf8(m_text));
    fields.SetReference("m_fontAsset", m_fontAsset.Get());
    fields.SetReference("m_sharedMaterial", m_sharedMaterial.Get());
    // This is the current size, which a layout with auto-size on may have changed from the
    // template's value.
    fields.SetFloat("m_fontSize", m_fontSize);
    fields.SetBool("m_enableAutoSizing", m_enableAutoSizing);
    fields.SetFloat("m_fontSizeMin", m_fontSizeMin);
    fields.SetFloat("m_fontSizeMax", m_fontSizeMax);
    fields.SetFloat("m_lineSpacing", m_lineSpacing);
    fields.SetFloat("m_characterSpacing", m_characterSpacing);
    fields.SetBool("m_enableKerning", m_enableKerning);
    fields.SetBool("m_enableWordWrapping", m_enableWordWrapping);
    fields.SetInt("m_overflowMode", static_cast<int32_t>(m_overflowMode));
    fields.SetFloat("m_marginWidth", m_marginWidth);
    fields.SetFloat("m_marginHeight", m_marginHeight);
    fields.SetInt("m_HorizontalAlignment", static_cast<int32_t>(m_HorizontalAlignment));
    fields.SetInt("m_VerticalAlignment", static_cast<int32_t>(m_VerticalAlignment));
    fields.SetFloat("m_pivot.x", m_pivot.x);
    fields.SetFloat("m_pivot.y", m_pivot.y);
    fields.SetFloat("m_fontColor.r", m_fontColor.r);
    fields.SetFloat("m_fontColor.g", m_fontColor.g);
    fields.SetFloat("m_fontColor.b", m_fontColor.b);
    fields.SetFloat("m_fontColor.a", m_fontColor.a);
    fields.SetInt("groupId", groupId);
    fields.SetBool("isDynamicGroup", isDynamicGroup);
    fields.SetInt("renderOrder", renderOrder);
}

void MapSdfText::OnDestroy() {
    // The split copies and the mesh belong to this text and go with it; the font and the shared
    // material are only referenced and are left alone.
    for (SplitCopyEntry& entry : m_splitMaterials) Orvel::Object::Destroy(entry.copy.Get());
    m_splitMaterials.clear();
    Orvel::Object::Destroy(m_mesh.Get());
}

}  // namespace MapUI
