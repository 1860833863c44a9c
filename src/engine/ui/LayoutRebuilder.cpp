/*
 * Keeps a list of marked layout roots and rebuilds them in one pass, shallowest first. Marking
 * climbs from a rect to the topmost group of an unbroken chain, so many changes within one layout
 * collapse into one root. Each rebuild alternates a bottom-up calculation walk with a top-down
 * placement walk, once per axis. All of it shares a single static state without locking, so calls
 * must come from one thread at a time.
 */
#include "engine/ui/LayoutRebuilder.h"

#include <algorithm>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/RectTransform.h"

namespace Orvel {

namespace {

// The marked layout roots of the frame, and the layouts that a running pass
// marked for the next one. Refs: a root may be destroyed before its pass.
struct Marks {
    std::vector<Ref<RectTransform>> roots;
    std::vector<Ref<RectTransform>> next;
    bool rebuilding = false;
};

Marks& State() {
    static Marks marks;
    return marks;
}

// A component that is not a Behaviour has no enabled state to ask for, so it counts as long as it
// is not destroyed.
bool Usable(const Component* c) {
    if (c->IsDestroyed()) return false;
    const auto* behaviour = dynamic_cast<const Behaviour*>(c);
    return !behaviour || behaviour->isActiveAndEnabled();
}

// Pairs the interface with its component, because Guard needs the Component while the walks call
// through the interface.
template <class I>
struct Found {
    Component* component;
    I* item;
};

// The object's enabled components of the interface, in component order.
template <class I>
std::vector<Found<I>> EnabledOf(const RectTransform* rect) {
    std::vector<Found<I>> found;
    for (Component* c : rect->gameObject()->components())
        if (auto* item = dynamic_cast<I*>(c); item && Usable(c)) found.push_back({c, item});
    return found;
}

template <class I>
bool HasEnabled(const RectTransform* rect) {
    for (Component* c : rect->gameObject()->components())
        if (dynamic_cast<I*>(c) && Usable(c)) return true;
    return false;
}

// Returns a copy, so a layout callback that changes the hierarchy does not disturb the loop
// running over it.
std::vector<RectTransform*> RectChildren(const RectTransform* rect) {
    std::vector<RectTransform*> children;
    for (Transform* child : rect->children())
        if (auto* r = dynamic_cast<RectTransform*>(child)) children.push_back(r);
    return children;
}

int32_t Depth(const Transform* t) {
    int32_t depth = 0;
    for (const Transform* p = t->parent(); p; p = p->parent()) ++depth;
    return depth;
}

// The component lists are gathered before any call is made, so an earlier callback may have
// destroyed a later entry; that is checked again here.
template <class Call>
void Guard(Component* c, Call&& call) {
    if (!c->IsDestroyed()) World::Guarded(c, "the layout rebuild", call);
}

// Children go first because a parent's totals may be built from theirs. An object with neither an
// enabled element nor a group ends the walk, and nothing below it is calculated.
void PerformLayoutCalculation(RectTransform* rect, void (ILayoutElement::*input)()) {
    if (IsNull(rect) || !rect->gameObject()) return;
    const auto elements = EnabledOf<ILayoutElement>(rect);
    // A group counts even disabled: the inputs below it are still wanted.
    if (elements.empty() && !rect->gameObject()->GetComponent<ILayoutGroup>()) return;
    for (RectTransform* child : RectChildren(rect)) PerformLayoutCalculation(child, input);
    for (const auto& e : elements) Guard(e.component, [&] { (e.item->*input)(); });
}

// Parents go first, since a child group needs its final rect before it can divide it up. An object
// without an enabled controller ends the descent.
void PerformLayoutControl(RectTransform* rect, void (ILayoutController::*place)()) {
    if (IsNull(rect) || !rect->gameObject()) return;
    const auto controllers = EnabledOf<ILayoutController>(rect);
    if (controllers.empty()) return;
    // Self controllers size the object before its groups place the children.
    for (const auto& c : controllers)
        if (dynamic_cast<ILayoutSelfController*>(c.item))
            Guard(c.component, [&] { (c.item->*place)(); });
    for (const auto& c : controllers)
        if (!dynamic_cast<ILayoutSelfController*>(c.item))
            Guard(c.component, [&] { (c.item->*place)(); });
    for (RectTransform* child : RectChildren(rect)) PerformLayoutControl(child, place);
}

// The order matters: vertical inputs may depend on the widths that the horizontal placement has
// just set, as the height of wrapped text does.
void Rebuild(RectTransform* root) {
    PerformLayoutCalculation(root, &ILayoutElement::CalculateLayoutInputHorizontal);
    PerformLayoutControl(root, &ILayoutController::SetLayoutHorizontal);
    PerformLayoutCalculation(root, &ILayoutElement::CalculateLayoutInputVertical);
    PerformLayoutControl(root, &ILayoutController::SetLayoutVertical);
}

void MarkRoot(RectTransform* root) {
    auto& roots = State().roots;
    const bool known =
        std::any_of(roots.begin(), roots.end(), [root](const auto& r) { return r.Get() == root; });
    if (!known) roots.emplace_back(root);
}

class RebuildingFlag {
public:
    RebuildingFlag() { State().rebuilding = true; }
    // Runs on every exit from the pass, exceptions included, so the flag cannot stay set and block
    // later passes.
    ~RebuildingFlag() {
        State().rebuilding = false;
        State().roots.clear();
    }
    RebuildingFlag(const RebuildingFlag&) = delete;
    RebuildingFlag& operator=(const RebuildingFlag&) = delete;
};

}  // namespace

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (IsNull(rect) || !rect->gameObject()) return;
    RectTransform* root = rect;
    auto* parent = dynamic_cast<RectTransform*>(rect->parent());
    // If C lies in B and B in A, both with enabled groups, marking C marks A. If B has no enabled
    // group the climb stops at once, and C is marked only if it has a controller itself.
    while (parent && HasEnabled<ILayoutGroup>(parent)) {
        root = parent;
        parent = dynamic_cast<RectTransform*>(parent->parent());
    }
    if (root == rect && !HasEnabled<ILayoutController>(root)) return;
    MarkRoot(root);
}

void LayoutRebuilder::MarkLayoutForNextRebuild(RectTransform* rect) {
    if (IsNull(rect)) return;
    auto& next = State().next;
    // Stores the rect itself, not its root; the root is looked up when the next pass starts, from
    // the hierarchy as it is then.
    if (std::none_of(next.begin(), next.end(), [rect](const auto& r) { return r.Get() == rect; }))
        next.emplace_back(rect);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot) {
    if (IsNull(layoutRoot)) return;
    // Does not set the rebuilding flag, so marks made by callbacks outside a pass go to the
    // regular list.
    Rebuild(layoutRoot);
}

void LayoutRebuilder::RunMarkedRebuilds() {
    // A callback that calls this during a pass gets no nested pass.
    if (State().rebuilding) return;
    // The list is emptied before it is walked. References to destroyed rects yield null, which
    // marking ignores.
    for (auto& rect : std::exchange(State().next, {})) MarkLayoutForRebuild(rect.Get());
    if (State().roots.empty()) return;
    RebuildingFlag flag;
    auto& roots = State().roots;
    // Must precede the sort, because Depth dereferences each root.
    std::erase_if(roots, [](const auto& r) { return r.IsNull(); });
    std::stable_sort(roots.begin(), roots.end(),
                     [](const auto& a, const auto& b) { return Depth(a.Get()) < Depth(b.Get()); });
    // Index loop: a rebuild may mark roots that have not been rebuilt yet.
    for (size_t i = 0; i < roots.size(); ++i) {
        // Looked up again on each turn, as an earlier rebuild may have destroyed this root.
        RectTransform* root = roots[i].Get();
        if (root) Rebuild(root);
    }
}

bool LayoutRebuilder::IsRebuildingLayout() {
    return State().rebuilding;
}

void LayoutRebuilder::Reset() {
    State() = Marks{};
}

}  // namespace Orvel
