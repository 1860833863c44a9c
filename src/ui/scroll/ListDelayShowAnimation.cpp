/*
 * Hides list children as they are added and shows each again once its own delay has passed on the
 * real-time clock. AddToList makes the records, AddEnd starts the reveal at once or after
 * startWaitTime, and Update runs Waiting and then UpdateShowing, which ends in Finish when no
 * record is left. Adding a child clears isShowingAnimation, so an AddEnd has to follow the last
 * add. With isAutoAdd the component makes these calls itself when it is enabled.
 */
#include "ui/scroll/ListDelayShowAnimation.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "ui/scroll/CustomScrollRect.h"

namespace {

// The one read of the clock: real time, which tests drive.
float Now() {
    return Orvel::Time::realtimeSinceStartup();
}

void Show(const Orvel::Ref<Orvel::Transform>& child) {
    if (Orvel::Transform* t = child.Get()) t->gameObject()->SetActive(true);
}

// The engine's own scroll rectangle on the object (the list's own kind,
// though built on it, is not one).
Orvel::ScrollRect* EngineScrollRect(const Orvel::GameObject* object) {
    auto* rect = object->GetComponent<Orvel::ScrollRect>();
    if (!rect || dynamic_cast<CustomScrollRect*>(rect)) return nullptr;
    return rect;
}

}  // namespace

// Because the flags stay, clearing during a running reveal lets the next Update find no records
// and go through Finish, which restores the layout group and calls animEnd.
void ListDelayShowAnimation::ClearList() {
    ShowAll();
}

void ListDelayShowAnimation::SetUpDelayTime(float delay, float lineDelay) {
    delayTime = delay;
    lineDelayTime = lineDelay;
    // Start times stay as they are, so a shortened delay can make a child due at the very next
    // Update.
    for (DelayTran& t : transforms)
        t.delayTime =
            delayTime * static_cast<float>(t.col) + lineDelayTime * static_cast<float>(t.row);
}

void ListDelayShowAnimation::ListAnimEnd() {
    if (lineCount <= 0) return;
    // Both flags drop before children are shown and the callback runs, so a reveal started by
    // either is not cancelled here afterwards.
    isShowingAnimation = false;
    isWaitingShowing = false;
    ShowAll();
    CallAnimEnd();
}

void ListDelayShowAnimation::AddToList(Orvel::Transform* child, int32_t position) {
    // Inactive children are refused, so a child hidden by its owner is not revealed, and one
    // already hidden here is not tracked twice. The lineCount test also keeps the division below
    // from dividing by zero.
    if (lineCount <= 0 || !enabled() || Orvel::IsNull(child) || !child->gameObject()->activeSelf())
        return;
    isShowingAnimation = false;
    child->gameObject()->SetActive(false);
    DelayTran record;
    // With lineCount 3 and both delays 0.2, position 7 gives column 1 and row 2, so a delay of 0.2
    // + 0.4 = 0.6 seconds.
    record.col = position % lineCount;
    record.row = position / lineCount;
    record.transform = Orvel::Ref<Orvel::Transform>(child);
    record.addTime = Now();
    record.delayTime =
        delayTime * static_cast<float>(record.col) + lineDelayTime * static_cast<float>(record.row);
    transforms.push_back(std::move(record));
}

void ListDelayShowAnimation::Record() {
    const float now = Now();
    for (DelayTran& t : transforms) t.addTime = now;
}

void ListDelayShowAnimation::AddEnd() {
    if (transforms.empty()) return;
    if (startWaitTime > 0) {
        timer = Now();
        isWaitingShowing = true;
        return;
    }
    // Restarting the clocks here means the time spent adding children does not count towards their
    // delays.
    Record();
    isShowingAnimation = true;
}

void ListDelayShowAnimation::Waiting() {
    // The delays start only after the wait: with startWaitTime 0.5, a child with delay 0.2 appears
    // about 0.7 seconds after AddEnd.
    if (!isWaitingShowing || Now() - timer <= startWaitTime) return;
    Record();
    isShowingAnimation = true;
    isWaitingShowing = false;
}

void ListDelayShowAnimation::UpdateShowing() {
    const float now = Now();
    remove.clear();
    for (size_t i = 0; i < transforms.size(); ++i)
        if (transforms[i].delayTime <= now - transforms[i].addTime)
            remove.push_back(static_cast<int32_t>(i));
    // Forget the due records before showing them: a child's own enable
    // events may add to or clear this list.
    std::vector<Orvel::Ref<Orvel::Transform>> due;
    due.reserve(remove.size());
    for (int32_t i : remove) due.push_back(transforms[static_cast<size_t>(i)].transform);
    // Erasing from the highest position down keeps the smaller positions valid: for 1 and 3,
    // record 3 goes first and record 1 has not moved.
    for (auto it = remove.rbegin(); it != remove.rend(); ++it)
        transforms.erase(transforms.begin() + *it);
    for (const auto& child : due) Show(child);
    // Tested after the showing, so records added by a child's enable events keep the reveal from
    // finishing.
    if (transforms.empty() && isShowingAnimation) Finish();
}

void ListDelayShowAnimation::EnableLayout(bool enable) {
    if (!isAutoAdd) return;
    Orvel::LayoutGroup* group = SwitchableLayout();
    if (!group) return;
    if (enable) {
        if (!needOplayout) return;
        needOplayout = false;
        group->SetEnabled(true);
        return;
    }
    // A group that was already off is not marked in needOplayout, so the end of the reveal does
    // not switch it on.
    if (!group->enabled()) return;
    needOplayout = true;
    group->SetEnabled(false);
}

void ListDelayShowAnimation::AutoAdd() {
    if (!isAutoAdd) return;
    // The layout goes off before the first child is hidden, otherwise it could rearrange the
    // remaining ones.
    EnableLayout(false);
    Orvel::Transform* root = RevealRoot();
    if (!root) return;
    // A copy: hiding a child may run code that changes the hierarchy.
    std::vector<Orvel::Ref<Orvel::Transform>> children;
    for (Orvel::Transform* child : root->children()) children.emplace_back(child);
    for (size_t i = 0; i < children.size(); ++i)
        if (Orvel::Transform* child = children[i].Get()) AddToList(child, static_cast<int32_t>(i));
    AddEnd();
}

bool ListDelayShowAnimation::Checkmanagered(const Orvel::GameObject* object) const {
    if (Orvel::IsNull(object)) return false;
    for (const DelayTran& t : transforms)
        if (const Orvel::Transform* child = t.transform.Get();
            child && child->gameObject() == object)
            return true;
    return false;
}

void ListDelayShowAnimation::OnEnable() {
    AutoAdd();
}

void ListDelayShowAnimation::OnDisable() {
    if (isAutoAdd) ClearList();
}

void ListDelayShowAnimation::Update() {
    Waiting();
    if (isShowingAnimation) UpdateShowing();
}

void ListDelayShowAnimation::OnDestroy() {
    animEnd = nullptr;
}

Orvel::Transform* ListDelayShowAnimation::RevealRoot() const {
    if (Orvel::ScrollRect* rect = EngineScrollRect(gameObject())) return rect->content();
    return transform();
}

Orvel::LayoutGroup* ListDelayShowAnimation::SwitchableLayout() const {
    Orvel::Transform* root = RevealRoot();
    if (!root) return nullptr;
    auto* group = root->gameObject()->GetComponent<Orvel::LayoutGroup>();
    if (dynamic_cast<Orvel::HorizontalLayoutGroup*>(group) ||
        dynamic_cast<Orvel::VerticalLayoutGroup*>(group))
        return nullptr;
    return group;
}

void ListDelayShowAnimation::ShowAll() {
    std::vector<DelayTran> tracked;
    // Swapping first leaves an empty list for enable events to add to while the loop walks its own
    // copy.
    tracked.swap(transforms);
    for (const DelayTran& t : tracked) Show(t.transform);
}

void ListDelayShowAnimation::Finish() {
    EnableLayout(true);
    // Cleared before the callback, so a new reveal started inside animEnd keeps its flag.
    isShowingAnimation = false;
    CallAnimEnd();
}

void ListDelayShowAnimation::CallAnimEnd() const {
    if (!animEnd) return;
    // A copy runs: the callback may replace animEnd or destroy this component.
    const std::function<void()> end = animEnd;
    end();
}

void ListDelayShowAnimation::ApplyFields(const Orvel::ComponentFields& fields) {
    startWaitTime = fields.GetFloat("startWaitTime", startWaitTime);
    delayTime = fields.GetFloat("delayTime", delayTime);
    lineDelayTime = fields.GetFloat("lineDelayTime", lineDelayTime);
    const int32_t count = fields.GetInt("lineCount", lineCount);
    // Zero is accepted and switches the component off. The fields read above have already been
    // assigned when this throws.
    if (count < 0)
        throw std::invalid_argument(fields.where() +
                                    ": the field 'lineCount' must not be negative, not " +
                                    std::to_string(count));
    lineCount = count;
    isAutoAdd = fields.GetBool("isAutoAdd", isAutoAdd);
}

void ListDelayShowAnimation::WriteFields(Orvel::ComponentFieldsWriter& fields) const {
    fields.SetFloat("startWaitTime", startWaitTime);
    fields.SetFloat("delayTime", delayTime);
    fields.SetFloat("lineDelayTime", lineDelayTime);
    fields.SetInt("lineCount", lineCount);
    fields.SetBool("isAutoAdd", isAutoAdd);
}
