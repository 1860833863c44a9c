#pragma once

#include <functional>

namespace Orvel {

// The UI layer's work in every frame, right after the late updates: the
// rebuild of the marked layouts, then the canvases' pass.
class UiFrame {
public:
    UiFrame() = delete;

    static void Run();
    // The canvases' pass; one slot for the process, replaced when set again.
    static void SetCanvasPass(std::function<void()> pass);
};

}  // namespace Orvel
