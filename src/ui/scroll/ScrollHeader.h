#pragma once

#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "native/LuaRef.h"

namespace Orvel {
class RectTransform;
}

class vBindBehaviour;

// The pull-to-refresh header (or footer) of a CustomScrollRect: it slides in
// with the overscroll the scroll rectangle hands it, shows the child of its
// status and tells its script function every status change.
//
// Statuses: 1 and 2 come from the pull (2 beyond refreshDistance); 3 and 4
// are set from outside and outlast the pull (the header stays at its resting
// place); 99 hides the header and stops every show and hide until another
// status is set.
//
// Fields: "statu1" .. "statu4" (RectTransform references), "refreshDistance",
// "completeDistance", "holding".
class ScrollHeader : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "ScrollHeader";
    static constexpr int32_t kHidden = 99;

    int32_t scrollStatu = 0;
    // The anchored position when the header was set up.
    Orvel::Vector2 orinPosition{};
    // The last overscroll handed in.
    Orvel::Vector2 m_offset{};
    Orvel::Ref<Orvel::RectTransform> rect;
    Lua::Function luaFunction;
    Orvel::Ref<Orvel::RectTransform> statu1;
    Orvel::Ref<Orvel::RectTransform> statu2;
    Orvel::Ref<Orvel::RectTransform> statu3;
    Orvel::Ref<Orvel::RectTransform> statu4;
    float refreshDistance = 30;
    float completeDistance = 20;
    // Keep the header at its own position while it is shown.
    bool holding = false;

    Orvel::Vector2 offset() const { return m_offset; }
    void SetOffset(Orvel::Vector2 offset) { m_offset = offset; }
    // The vBindBehaviour on the header's object, looked up on first use
    // (and again while there is none).
    vBindBehaviour* itemVBind();

    bool ReadyToRefresh() const { return scrollStatu == 2; }
    // Follows the pull along the list's axis (horizontal or vertical).
    void Show(bool horizontal);
    void Hide();
    // Statuses 1 and 2 do not replace 3 and 4 unless forced.
    void SetStatu(int32_t status, bool force);
    void RefreshStatu();
    // Called with the status on every status change; nil clears it.
    void InitRefreshFunc(Lua::Function function) { luaFunction = std::move(function); }

    void Awake() override;

    void ApplyFields(const Orvel::ComponentFields& fields);
    void WriteFields(Orvel::ComponentFieldsWriter& fields) const;

private:
    bool Locked() const { return scrollStatu == 3 || scrollStatu == 4; }
    // Back to the resting place.
    void Rest();
    void SetUp();
    void CallScript();

    Orvel::Ref<vBindBehaviour> _itemVBind;
    bool setUp_ = false;
};
