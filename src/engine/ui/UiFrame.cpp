/*
 * Runs the UI's frame work in two guarded steps, layouts before canvases; the canvas step is a
 * replaceable function and is skipped while unset.
 */
#include "engine/ui/UiFrame.h"

#include "engine/World.h"
#include "engine/ui/LayoutRebuilder.h"

namespace Orvel {

namespace {

std::function<void()>& CanvasPass() {
    static std::function<void()> pass;
    return pass;
}

}  // namespace

void UiFrame::Run() {
    World::Guarded(nullptr, "the layout rebuild", [] { LayoutRebuilder::RunMarkedRebuilds(); });
    // A copy runs, so the pass may replace the slot meanwhile.
    if (const auto pass = CanvasPass()) World::Guarded(nullptr, "the canvas rebuild", pass);
}

void UiFrame::SetCanvasPass(std::function<void()> pass) {
    CanvasPass() = std::move(pass);
}

}  // namespace Orvel
