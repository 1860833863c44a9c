#pragma once

#include <functional>

#include "engine/Behaviour.h"
#include "ui/input/ActionList.h"

// Global left-button listeners, wherever the pointer is: down, up, and a
// click for an up whose down this component saw. Reads the engine's input
// directly, once per frame.
class CustomMouseEvent : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "CustomMouseEvent";

    bool Enable() const { return enable_; }
    void SetEnable(bool enable) { enable_ = enable; }

    void AddMouseDownListener(ActionList::Identity identity, std::function<void()> listener);
    void RemoveMouseDownListener(ActionList::Identity identity);
    void AddMouseUpListener(ActionList::Identity identity, std::function<void()> listener);
    void RemoveMouseUpListener(ActionList::Identity identity);
    void AddMouseClickedListener(ActionList::Identity identity, std::function<void()> listener);
    void RemoveMouseClickedListener(ActionList::Identity identity);

    void Update() override;
    void OnDestroy() override;

private:
    bool enable_ = true;
    ActionList _onMouseDownListeners;
    ActionList _onMouseUpListeners;
    ActionList _onMouseClickedListeners;
    bool _isPressed = false;
};
