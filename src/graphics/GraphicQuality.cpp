#include "graphics/GraphicQuality.h"

#include <optional>

#include "core/OrvelEngineObjectExtension.h"

namespace {

// Asked by every camera conversion. Without a manager there is no scaling: a
// manager made now would answer the same, so a conversion does not make one
// (nor one during teardown, after the purge).
std::optional<float> MainCameraScale() {
    if (!Singleton<GraphicQuality>::HasInstance()) return std::nullopt;
    const auto& control = Singleton<GraphicQuality>::Instance()->DynamicCameraResolution();
    if (!control) return std::nullopt;
    return control->MainCameraScale();
}

}  // namespace

void GraphicQuality::Init() {
    Singleton<GraphicQuality>::Init();
    m_DynamicCameraResolution = std::make_shared<::DynamicCameraResolution>();
    OrvelEngineObjectExtension::SetMainCameraScaleQuery(&MainCameraScale);
}

void GraphicQuality::UnInit() {
    Singleton<GraphicQuality>::UnInit();
    if (m_DynamicCameraResolution) m_DynamicCameraResolution->Dispose();
}
