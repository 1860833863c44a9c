#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Object.h"

namespace Orvel {
class GameObject;
class LayoutGroup;
class Transform;
}  // namespace Orvel

// Reveals the children of a list one after another: each tracked child is
// hidden when it is added and shown again after its own delay, which grows
// with its column and its row. The recycling list drives it (adding each
// newly shown item with its position in the shown range, then starting);
// standing alone (isAutoAdd) it reveals all children of its engine scroll
// rectangle's content, or its own children, whenever it is enabled, and
// switches the layout group there off while it runs. Times are real time
// since start, independent of the game's time scale.
//
// Fields: "startWaitTime", "delayTime", "lineDelayTime", "lineCount",
// "isAutoAdd".
class ListDelayShowAnimation : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "ListDelayShowAnimation";

    // One tracked child.
    struct DelayTran {
        int32_t col = 0;
        int32_t row = 0;
        Orvel::Ref<Orvel::Transform> transform;
        float addTime = 0;    // real time its delay counts from
        float delayTime = 0;  // seconds
    };

    float startWaitTime = 0;     // seconds before the reveal starts
    float delayTime = 0.2f;      // per column
    float lineDelayTime = 0.2f;  // per row
    int32_t lineCount = 1;       // items per row; 0 (or less) switches the component off
    bool isAutoAdd = false;
    std::vector<DelayTran> transforms;
    std::vector<int32_t> remove;  // scratch: positions of the records shown this frame
    bool isShowingAnimation = false;
    bool isWaitingShowing = false;
    float timer = 0;  // real time the wait began
    std::function<void()> animEnd;
    bool needOplayout = false;  // a layout group was switched off

    ListDelayShowAnimation() = default;

    // Shows every tracked child at once and forgets them; the flags stay and
    // animEnd is not called.
    void ClearList();
    // New delays; every record's delay follows (its start stays).
    void SetUpDelayTime(float delay, float lineDelay);
    // Ends the reveal at once: every tracked child is shown, then animEnd.
    void ListAnimEnd();
    // Hides the child and tracks it at `position` in the list.
    void AddToList(Orvel::Transform* child, int32_t position);
    // Every record's delay counts from now.
    void Record();
    // Starts the reveal of what was added (after startWaitTime, if any).
    void AddEnd();
    void UpdateShowing();
    void EnableLayout(bool enable);
    void Waiting();
    void AutoAdd();
    // Whether a tracked child belongs to that object.
    bool Checkmanagered(const Orvel::GameObject* object) const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

    void ApplyFields(const Orvel::ComponentFields& fields);
    void WriteFields(Orvel::ComponentFieldsWriter& fields) const;

private:
    // The object whose children and layout group the reveal works on.
    Orvel::Transform* RevealRoot() const;
    Orvel::LayoutGroup* SwitchableLayout() const;
    // Takes the tracked children, forgetting them, and shows those still there.
    void ShowAll();
    void Finish();
    void CallAnimEnd() const;
};
