/*
 * Turns a blend mode into the blend settings of a material. Get looks the mode up by its numeric
 * value in a constant table, and Apply writes the row it gets back as three shader floats, so the
 * table's order has to follow the enum's values.
 */
#include "mapui/BlendModeUtils.h"

#include <array>
#include <cstddef>

#include "engine/Material.h"

namespace MapUI {

namespace {

enum Factor : int32_t {
    Zero = 0,
    One = 1,
    DstColor = 2,
    SrcColor = 3,
    OneMinusDstColor = 4,
    SrcAlpha = 5,
    OneMinusSrcColor = 6,
    DstAlpha = 7,
    OneMinusDstAlpha = 8,
    SrcAlphaSaturate = 9,
    OneMinusSrcAlpha = 10,
};

// Indexed by the blend mode's value.
constexpr std::array<BlendModeUtils::Factors, 13> kFactors = {{
    {SrcAlpha, OneMinusSrcAlpha, false},  // Normal
    {One, One, false},                    // None
    {SrcAlpha, One, false},               // Add
    {DstColor, OneMinusSrcAlpha, true},   // Multiply
    {One, OneMinusSrcColor, true},        // Screen
    {Zero, OneMinusSrcAlpha, false},      // Erase
    {Zero, SrcAlpha, false},              // Mask
    {OneMinusDstAlpha, DstAlpha, false},  // Below
    {One, Zero, false},                   // Off
    {One, OneMinusSrcAlpha, false},       // One_OneMinusSrcAlpha
    {SrcAlpha, OneMinusSrcAlpha, false},  // Custom1
    {SrcAlpha, OneMinusSrcAlpha, false},  // Custom2
    {SrcAlpha, OneMinusSrcAlpha, false},  // Custom3
}};

}  // namespace

BlendModeUtils::Factors BlendModeUtils::Get(BlendMode mode) {
    const auto index = static_cast<size_t>(mode);
    // The cast turns a negative mode into a huge unsigned index, so this one comparison catches
    // values on both sides of the table: -1 and 13 both read row 0.
    return index < kFactors.size() ? kFactors[index] : kFactors[0];
}

void BlendModeUtils::Apply(Orvel::Material* material, BlendMode mode) {
    if (Orvel::IsNull(material)) return;
    const Factors factors = Get(mode);
    // Multiply, for example, writes 2, 10 and 1.
    material->SetFloat("_BlendSrcFactor", static_cast<float>(factors.srcFactor));
    material->SetFloat("_BlendDstFactor", static_cast<float>(factors.dstFactor));
    material->SetFloat("_ColorOption", factors.pma ? 1.0f : 0.0f);
}

}  // namespace MapUI
