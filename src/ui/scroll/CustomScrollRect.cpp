/*
 * Extends the engine's scroll rectangle with a header and a footer that react when the content is
 * pulled past its ends. The locked sizes feed every offset measured here, and that offset is
 * compared with releaseimit both to show or hide the two ends and to raise the release events when
 * a drag ends. Loading and writing fields go through the base first, then add this class's own
 * settings.
 */
#include "ui/scroll/CustomScrollRect.h"

#include "engine/ui/PointerEventData.h"
#include "ui/scroll/ScrollHeader.h"

void CustomScrollRect::SetHeader(ScrollHeader* header) {
    m_header = header;
}

void CustomScrollRect::SetFooter(ScrollHeader* footer) {
    m_footer = footer;
}

void CustomScrollRect::LockHeader(int32_t size) {
    if (static_cast<float>(size) != _headerLockedSize) _headerLockedSize = static_cast<float>(size);
}

void CustomScrollRect::LockFooter(int32_t size) {
    if (static_cast<float>(size) != _footerLockedSize) _footerLockedSize = static_cast<float>(size);
}

void CustomScrollRect::OnBeginDrag(Orvel::PointerEventData& eventData) {
    // Only the start of a drag is blocked: forbidding it midway does not stop a drag already
    // running, which still ends and raises its events.
    if (m_forbidDrag) return;
    ScrollRect::OnBeginDrag(eventData);
}

void CustomScrollRect::OnEndDrag(Orvel::PointerEventData& eventData) {
    if (!m_Dragging || eventData.button() != Orvel::PointerEventData::InputButton::Left) return;
    UpdateBounds();
    const Orvel::Vector2 offset = CalculateOffset({});
    // Both events can fire for one diagonal release: with releaseimit 50, an offset of (60, 60)
    // passes the start test by y and the end test by x. Handlers run while m_Dragging is still
    // set.
    if (PulledPastStart(offset)) onPullDownRelease.Raise(offset);
    if (PulledPastEnd(offset)) onPullUpRelease.Raise(offset);
    m_Dragging = false;
}

void CustomScrollRect::LateUpdate() {
    // The pause lasts one update, since the flag clears itself here.
    if (isPauseCurFrame) {
        isPauseCurFrame = false;
        return;
    }
    ScrollRect::LateUpdate();
}

Orvel::Vector2 CustomScrollRect::CalculateOffset(Orvel::Vector2 delta) const {
    return ScrollRect::CalculateOffset(delta, _headerLockedSize, _footerLockedSize);
}

// Down past the top, or right past the left edge.
bool CustomScrollRect::PulledPastStart(Orvel::Vector2 offset) const {
    return offset.y > releaseimit || offset.x < -releaseimit;
}

bool CustomScrollRect::PulledPastEnd(Orvel::Vector2 offset) const {
    return offset.y < -releaseimit || offset.x > releaseimit;
}

void CustomScrollRect::OnScrollStateChanged(Orvel::Vector2 offset) {
    // This switch covers only the showing and hiding; OnEndDrag raises its events regardless.
    if (!isPullRefresh) return;
    if (ScrollHeader* h = header()) Follow(h, PulledPastStart(offset), offset);
    if (ScrollHeader* f = footer()) Follow(f, PulledPastEnd(offset), offset);
}

void CustomScrollRect::Follow(ScrollHeader* header, bool pulled, Orvel::Vector2 offset) const {
    if (!pulled) {
        header->SetOffset({});
        header->Hide();
        return;
    }
    header->SetOffset(offset);
    header->Show(m_Horizontal);
}

void CustomScrollRect::ApplyFields(const Orvel::ComponentFields& fields) {
    ScrollRect::ApplyFields(fields);
    // An absent key keeps the present reference, just as the values below fall back to their
    // current ones.
    if (fields.Has("header")) m_header = fields.GetComponent<ScrollHeader>("header");
    if (fields.Has("footer")) m_footer = fields.GetComponent<ScrollHeader>("footer");
    _headerLockedSize = fields.GetFloat("headerLockedSize", _headerLockedSize);
    _footerLockedSize = fields.GetFloat("footerLockedSize", _footerLockedSize);
    isPullRefresh = fields.GetBool("isPullRefresh", isPullRefresh);
    releaseimit = fields.GetFloat("releaseimit", releaseimit);
    m_forbidDrag = fields.GetBool("forbidDrag", m_forbidDrag);
}

void CustomScrollRect::WriteFields(Orvel::ComponentFieldsWriter& fields) const {
    ScrollRect::WriteFields(fields);
    fields.SetReference("header", m_header.Get());
    fields.SetReference("footer", m_footer.Get());
    fields.SetFloat("headerLockedSize", _headerLockedSize);
    fields.SetFloat("footerLockedSize", _footerLockedSize);
    fields.SetBool("isPullRefresh", isPullRefresh);
    fields.SetFloat("releaseimit", releaseimit);
    fields.SetBool("forbidDrag", m_forbidDrag);
}
