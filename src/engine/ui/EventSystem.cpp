/*
 * Keeps the list of enabled event systems, whose first entry is the current one, and runs that
 * system's input module once per input step. For hit testing it gathers the results of the active
 * raycasters and sorts them front to back. The list, the dispatch log and its switch are shared by
 * all event systems, while the selection, drag threshold and sort buffer belong to each.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/BaseRaycaster.h"
#include "engine/ui/StandaloneInputModule.h"

namespace Orvel {

namespace {

struct Systems {
    std::vector<EventSystem*> enabled;  // the first is the current one
    std::vector<DispatchRecord> log;
    bool logging = false;
};

Systems& State() {
    static Systems systems;
    return systems;
}

// Front to back. Depth only orders hits of one root raycaster, so across
// roots the order need not be transitive: the sort below stays correct in
// memory for any order, where std::sort would not.
bool InFront(const RaycastResult& lhs, const RaycastResult& rhs) {
    // Module priorities count only when two different raycasters are known; hits of the same one
    // go straight to sorting layer and order.
    if (lhs.module != rhs.module && lhs.module && rhs.module) {
        const int32_t ls = lhs.module->sortOrderPriority();
        const int32_t rs = rhs.module->sortOrderPriority();
        if (ls != rs) return ls > rs;
        const int32_t lr = lhs.module->renderOrderPriority();
        const int32_t rr = rhs.module->renderOrderPriority();
        if (lr != rr) return lr > rr;
    }
    if (lhs.sortingLayer != rhs.sortingLayer) return lhs.sortingLayer > rhs.sortingLayer;
    if (lhs.sortingOrder != rhs.sortingOrder) return lhs.sortingOrder > rhs.sortingOrder;
    // Depths under different roots are not comparable, so such a pair falls through to distance,
    // where the nearer hit wins.
    if (lhs.depth != rhs.depth && lhs.module && rhs.module &&
        lhs.module->rootRaycaster() == rhs.module->rootRaycaster())
        return lhs.depth > rhs.depth;
    if (lhs.distance != rhs.distance) return lhs.distance < rhs.distance;
    // The last tie-break, which puts the lower index first.
    return lhs.index < rhs.index;
}

// A stable bottom-up merge sort through a reused buffer.
template <class Less>
void MergeSort(std::vector<RaycastResult>& items, std::vector<RaycastResult>& buffer, Less less) {
    const size_t n = items.size();
    if (n < 2) return;
    buffer.resize(n);
    // Merges runs of doubling width: five items take passes of width 1, 2 and 4. The min calls
    // clamp the incomplete runs at the end.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            // The right item goes first only when strictly in front, so equal items keep their
            // order.
            while (i < mid && j < hi)
                buffer[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid) buffer[k++] = items[i++];
            while (j < hi) buffer[k++] = items[j++];
        }
        // After each pass the merged runs are in the buffer; swapping makes them the input of the
        // next pass and leaves the final result in items.
        items.swap(buffer);
    }
}

}  // namespace

EventSystem::~EventSystem() {
    // Keeps the shared list free of a dangling pointer if the system is destroyed while still
    // listed.
    std::erase(State().enabled, this);
}

GameObject* EventSystem::currentSelectedGameObject() const {
    return selected_.Get();
}

void EventSystem::SetSelectedGameObject(GameObject* selected) {
    selected_ = selected;
}

EventSystem* EventSystem::current() {
    const auto& enabled = State().enabled;
    return enabled.empty() ? nullptr : enabled.front();
}

void EventSystem::SetCurrent(EventSystem* system) {
    auto& enabled = State().enabled;
    auto it = std::find(enabled.begin(), enabled.end(), system);
    if (it == enabled.end()) return;
    // Moves the system to the front and keeps the order of the rest: with A, B, C enabled,
    // choosing C gives C, A, B. A system that is not enabled was ignored above.
    std::rotate(enabled.begin(), it, it + 1);
}

void EventSystem::SetPixelDragThreshold(int32_t pixels) {
    if (pixels < 0)
        throw std::invalid_argument("EventSystem: a drag threshold of " + std::to_string(pixels) +
                                    " pixels is negative");
    pixelDragThreshold_ = pixels;
}

StandaloneInputModule* EventSystem::currentInputModule() const {
    // The first active and enabled module on the object wins, in the order GetComponents returns
    // them.
    for (auto* module : gameObject()->GetComponents<StandaloneInputModule>())
        if (module->isActiveAndEnabled()) return module;
    return nullptr;
}

void EventSystem::RaycastAll(const PointerEventData& eventData,
                             std::vector<RaycastResult>& raycastResults) {
    // Cleared once here, because the raycasters share this vector for their hits.
    raycastResults.clear();
    // By index: a raycaster that switches raycasters on or off cannot make
    // the walk leave the list.
    const auto& raycasters = BaseRaycaster::allRaycasters();
    for (size_t i = 0; i < raycasters.size(); ++i) {
        BaseRaycaster* raycaster = raycasters[i];
        if (IsNull(raycaster) || !raycaster->isActiveAndEnabled()) continue;
        raycaster->Raycast(eventData, raycastResults);
    }
    MergeSort(raycastResults, sortBuffer_, InFront);
}

bool EventSystem::IsPointerOverGameObject() const {
    return IsPointerOverGameObject(StandaloneInputModule::kMouseLeftId);
}

bool EventSystem::IsPointerOverGameObject(int32_t pointerId) const {
    const StandaloneInputModule* module = currentInputModule();
    return module && module->IsPointerOverGameObject(pointerId);
}

void EventSystem::SetDispatchLogEnabled(bool enabled) {
    State().logging = enabled;
}

bool EventSystem::dispatchLogEnabled() {
    return State().logging;
}

const std::vector<DispatchRecord>& EventSystem::dispatchLog() {
    return State().log;
}

void EventSystem::ClearDispatchLog() {
    State().log.clear();
}

void EventSystem::RecordDispatch(DispatchRecord record) {
    // While logging is off the record is dropped; entries logged earlier stay until cleared.
    if (State().logging) State().log.push_back(std::move(record));
}

void EventSystem::RunInputStep() {
    EventSystem* system = current();
    // Only the front system is tried: if it has no usable module, the step does nothing rather
    // than pass to the next system.
    if (!system || !system->isActiveAndEnabled()) return;
    StandaloneInputModule* module = system->currentInputModule();
    if (!module) return;
    World::Guarded(module, "the input module", [module] { module->Process(); });
}

// Resets the log and its switch but leaves the enabled systems listed.
void EventSystem::Reset() {
    auto& state = State();
    state.log.clear();
    state.logging = false;
}

void EventSystem::ApplyFields(const ComponentFields& fields) {
    // Goes through the setter, so a negative threshold in the fields throws as well.
    SetPixelDragThreshold(fields.GetInt("pixelDragThreshold", pixelDragThreshold_));
}

void EventSystem::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetInt("pixelDragThreshold", pixelDragThreshold_);
}

void EventSystem::OnEnable() {
    auto& enabled = State().enabled;
    // The search prevents a double entry; a newly enabled system joins at the back and so does not
    // displace the current one.
    if (std::find(enabled.begin(), enabled.end(), this) == enabled.end()) enabled.push_back(this);
}

void EventSystem::OnDisable() {
    std::erase(State().enabled, this);
}

}  // namespace Orvel
