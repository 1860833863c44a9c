/*
 * Slides a header in against a list's overscroll and keeps its status, its visible child and its
 * script function in step. The pull must be stored with SetOffset before Show, which places the
 * header from it and picks status 1 or 2. A new status, from Show or SetStatu, is stored first and
 * then passed on by RefreshStatu, which switches the children before it calls the script.
 */
#include "ui/scroll/ScrollHeader.h"

#include <cmath>

#include "core/vBindBehaviour.h"
#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "native/LuaError.h"

namespace {

// The side a pull goes to; no pull counts as forward, so the header then
// sits a whole size away from its resting place.
float SideOf(float v) {
    return v < 0 ? -1.0f : 1.0f;
}

}  // namespace

void ScrollHeader::Awake() {
    if (!setUp_) SetUp();
}

// Has to run before Show first moves the header: a later reading of the anchored position would
// take a half-pulled place for the resting one.
void ScrollHeader::SetUp() {
    setUp_ = true;
    auto* own = dynamic_cast<Orvel::RectTransform*>(transform());
    rect = own;
    if (own) orinPosition = own->anchoredPosition();
}

vBindBehaviour* ScrollHeader::itemVBind() {
    if (_itemVBind.IsNull()) _itemVBind = gameObject()->GetComponent<vBindBehaviour>();
    return _itemVBind.Get();
}

void ScrollHeader::Rest() {
    if (Orvel::RectTransform* r = rect.Get()) r->SetAnchoredPosition(orinPosition);
}

void ScrollHeader::Show(bool horizontal) {
    if (scrollStatu == kHidden) return;
    if (!setUp_) SetUp();
    if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
    const int axis = horizontal ? 0 : 1;
    if (Orvel::RectTransform* r = rect.Get()) {
        if (holding || Locked()) {
            r->SetAnchoredPosition(orinPosition);
        } else {
            // Starts one whole size out on the pulled side, then comes back by the overscroll:
            // with a height of 100, a vertical offset of 30 puts the header 70 from rest, -30 puts
            // it at -70, and 100 brings it to rest.
            Orvel::Vector2 v = r->rect().size() * SideOf(m_offset[axis]);
            v[1 - axis] = 0;
            r->SetAnchoredPosition(orinPosition + v - m_offset);
        }
    }
    // The comparison is strict: with a refreshDistance of 30, a pull of 30 in either direction
    // still gives 1 and 31 gives 2.
    const int32_t status = std::fabs(m_offset[axis]) > refreshDistance ? 2 : 1;
    if (status == scrollStatu || Locked()) return;
    scrollStatu = status;
    RefreshStatu();
}

// Leaves scrollStatu as it is, so a later Show that arrives at the same status reactivates and
// places the object without calling the script.
void ScrollHeader::Hide() {
    if (Locked() || scrollStatu == kHidden) return;
    if (!gameObject()->activeSelf()) return;
    gameObject()->SetActive(false);
    Rest();
}

void ScrollHeader::SetStatu(int32_t status, bool force) {
    if (status == scrollStatu) return;
    if ((status == 1 || status == 2) && Locked() && !force) return;
    scrollStatu = status;
    RefreshStatu();
}

void ScrollHeader::RefreshStatu() {
    if (scrollStatu == kHidden) {
        if (gameObject()->activeSelf()) gameObject()->SetActive(false);
        Rest();
        return;
    }
    const Orvel::Ref<Orvel::RectTransform>* children[] = {&statu1, &statu2, &statu3, &statu4};
    // A status such as 0 matches no child and turns all of them off.
    for (int32_t n = 1; n <= 4; ++n)
        if (Orvel::RectTransform* child = children[n - 1]->Get())
            child->gameObject()->SetActive(scrollStatu == n);
    CallScript();
}

void ScrollHeader::CallScript() {
    if (luaFunction.IsNil()) return;
    try {
        luaFunction.Call(scrollStatu);
    } catch (const Lua::DisposedError&) {
        // Its script environment has ended: the function goes with it.
        luaFunction = {};
    }
}

void ScrollHeader::ApplyFields(const Orvel::ComponentFields& fields) {
    const char* names[] = {"statu1", "statu2", "statu3", "statu4"};
    Orvel::Ref<Orvel::RectTransform>* children[] = {&statu1, &statu2, &statu3, &statu4};
    for (int n = 0; n < 4; ++n)
        if (fields.Has(names[n]))
            *children[n] = fields.GetComponent<Orvel::RectTransform>(names[n]);
    refreshDistance = fields.GetFloat("refreshDistance", refreshDistance);
    completeDistance = fields.GetFloat("completeDistance", completeDistance);
    holding = fields.GetBool("holding", holding);
}

void ScrollHeader::WriteFields(Orvel::ComponentFieldsWriter& fields) const {
    fields.SetReference("statu1", statu1.Get());
    fields.SetReference("statu2", statu2.Get());
    fields.SetReference("statu3", statu3.Get());
    fields.SetReference("statu4", statu4.Get());
    fields.SetFloat("refreshDistance", refreshDistance);
    fields.SetFloat("completeDistance", completeDistance);
    fields.SetBool("holding", holding);
}
