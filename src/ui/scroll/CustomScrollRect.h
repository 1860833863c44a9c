#pragma once

#include <cstdint>

#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/ScrollRect.h"

class ScrollHeader;

// The list's scroll rectangle: the engine's, plus a pull-to-refresh header at
// the content's start and a footer at its end that follow the overscroll
// (while isPullRefresh is set), release events when a drag ends with the
// content pulled past its start or end, locked sizes that keep room for the
// header or footer at rest, a switch that refuses drags, and a flag that
// skips one late step (set by the list after each refresh).
//
// Fields beyond the engine scroll rectangle's: "header", "footer"
// (ScrollHeader references), "headerLockedSize", "footerLockedSize",
// "isPullRefresh", "releaseimit", "forbidDrag".
class CustomScrollRect : public Orvel::ScrollRect {
public:
    static constexpr const char* TypeName = "CustomScrollRect";

    ScrollHeader* header() const { return m_header.Get(); }
    void SetHeader(ScrollHeader* header);
    ScrollHeader* footer() const { return m_footer.Get(); }
    void SetFooter(ScrollHeader* footer);

    // Room kept at the start (left or top) and at the end (right or bottom)
    // of the view for every elastic or clamped return.
    float _headerLockedSize = 0;
    float _footerLockedSize = 0;
    // Header and footer are driven only when set.
    bool isPullRefresh = false;
    // The next late step does nothing (and clears it).
    bool isPauseCurFrame = false;
    // The overscroll that counts as a pull.
    float releaseimit = 0.05f;
    // Raised with the offset when a drag ends pulled past the start / the end.
    Orvel::Event<Orvel::Vector2> onPullDownRelease{"CustomScrollRect.onPullDownRelease"};
    Orvel::Event<Orvel::Vector2> onPullUpRelease{"CustomScrollRect.onPullUpRelease"};
    // Drags neither begin nor move the content.
    bool m_forbidDrag = false;

    // The content position when the drag began.
    Orvel::Vector2 contentStartPosition() const { return m_ContentStartPosition; }
    void SetContentStartPosition(Orvel::Vector2 position) { m_ContentStartPosition = position; }

    void LockHeader(int32_t size);
    void LockFooter(int32_t size);

    void OnBeginDrag(Orvel::PointerEventData& eventData) override;
    void OnEndDrag(Orvel::PointerEventData& eventData) override;
    void LateUpdate() override;
    Orvel::Vector2 CalculateOffset(Orvel::Vector2 delta) const override;

    void ApplyFields(const Orvel::ComponentFields& fields);
    void WriteFields(Orvel::ComponentFieldsWriter& fields) const;

protected:
    void OnScrollStateChanged(Orvel::Vector2 offset) override;

private:
    bool PulledPastStart(Orvel::Vector2 offset) const;
    bool PulledPastEnd(Orvel::Vector2 offset) const;
    void Follow(ScrollHeader* header, bool pulled, Orvel::Vector2 offset) const;

    Orvel::Ref<ScrollHeader> m_header;
    Orvel::Ref<ScrollHeader> m_footer;
};
