#include "core/tasks/TimerMgr.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/Time.h"

namespace {

// Records are values: a change is a changed copy written back at its index.
template <class Record, class Change>
void WriteBack(std::vector<Record>& list, std::size_t index, Change change) {
    Record copy = std::move(list[index]);
    change(copy);
    list[index] = std::move(copy);
}

// Holds a record's callback outside its list while it runs: a callback that
// creates timers can grow the list and move the record it is running from.
// The callback goes back to its record afterwards, also when it throws, unless
// UnInit emptied the list meanwhile; ids are never handed out twice, so the id
// at the index tells whether the record is still there.
template <class Record>
class BorrowedCallback {
public:
    BorrowedCallback(std::vector<Record>& list, std::size_t index)
        : list_(list),
          index_(index),
          id_(list[index].Id),
          callback_(std::move(list[index].CallBack)) {}
    ~BorrowedCallback() {
        if (index_ < list_.size() && list_[index_].Id == id_)
            list_[index_].CallBack = std::move(callback_);
    }
    BorrowedCallback(const BorrowedCallback&) = delete;
    BorrowedCallback& operator=(const BorrowedCallback&) = delete;

    void operator()(float argument) { callback_(argument); }

private:
    std::vector<Record>& list_;
    std::size_t index_;
    uint32_t id_;
    TimerMgr::Callback callback_;
};

template <class Record>
void Fire(std::vector<Record>& list, std::size_t index, float argument) {
    BorrowedCallback<Record> callback(list, index);
    callback(argument);
}

template <class Record>
bool MarkKilled(std::vector<Record>& list, uint32_t id) {
    const auto found =
        std::find_if(list.begin(), list.end(), [id](const Record& r) { return r.Id == id; });
    if (found == list.end()) return false;
    WriteBack(list, static_cast<std::size_t>(found - list.begin()),
              [](Record& r) { r.IsKilled = true; });
    return true;
}

bool DueEarlier(const TimerMgr::InvertalTimer& a, const TimerMgr::InvertalTimer& b) {
    return a.NextTime < b.NextTime;
}

}  // namespace

TimerMgr::TimerMgr() = default;

std::shared_ptr<TimerMgr> TimerMgr::MakeUnpooled(bool fixed) {
    auto manager = std::make_shared<TimerMgr>();
    manager->Init(fixed);
    return manager;
}

const std::shared_ptr<TimerMgr>& TimerMgr::LateInstance() {
    if (!_lateInstance) _lateInstance = MakeUnpooled(false);
    return _lateInstance;
}

const std::shared_ptr<TimerMgr>& TimerMgr::FixedInstance() {
    if (!_fixedInstance) _fixedInstance = MakeUnpooled(true);
    return _fixedInstance;
}

void TimerMgr::Init(bool fixed) {
    CurTime = 0;
    isFixed = fixed;
    CurFrame = fixed ? 0 : Orvel::Time::frameCount();
}

uint32_t TimerMgr::CreateTimer(Callback callback, float interval) {
    if (!callback) throw std::invalid_argument("TimerMgr::CreateTimer needs a callback");
    const uint32_t id = ++UniqueID;
    if (interval > 0) {
        invertalTimeList.emplace_back(id, std::move(callback), interval, CurTime);
        // Even when made before this frame's tick: the tick re-sorts before
        // its walk, which relies on due order.
        isChange = true;
        return id;
    }
    timerList.emplace_back(id, std::move(callback), CurFrame);
    return id;
}

void TimerMgr::RemoveTimer(uint32_t id) {
    // Only marked: a removal during a tick must not shift the records it walks.
    if (MarkKilled(timerList, id)) {
        timerDirty = true;
        return;
    }
    if (MarkKilled(invertalTimeList, id)) invertalTimerDirty = true;
}

void TimerMgr::Update() {
    const float step = isFixed ? Orvel::Time::fixedDeltaTime() : Orvel::Time::deltaTime();
    CurFrame = isFixed ? CurFrame + 1 : Orvel::Time::frameCount();
    CurTime += step;

    RunFrameTimers(step);
    // Timers created since the last tick, and records advanced by a tick that
    // a callback's exception cut short, take their places before the walk.
    ResortIfChanged();
    RunDueIntervalTimers();
    SweepKilled();
    ResortIfChanged();
}

void TimerMgr::RunFrameTimers(float step) {
    // By index, reading the length each time: timers created by a callback are
    // visited, and their frame keeps them from firing before the next tick.
    for (std::size_t i = 0; i < timerList.size(); ++i) {
        const FrameTimer& timer = timerList[i];
        if (timer.IsKilled || timer.FrameCount >= CurFrame) continue;
        Fire(timerList, i, step);
    }
}

void TimerMgr::RunDueIntervalTimers() {
    for (std::size_t i = 0; i < invertalTimeList.size(); ++i) {
        const InvertalTimer& timer = invertalTimeList[i];
        if (timer.IsKilled || !timer.IsActive) continue;
        // The list is in due order: nothing after the first living timer not
        // yet due is due either.
        if (timer.NextTime > CurTime) return;

        const float sincePrevious = CurTime - timer.PreTime;
        // The next due time counts from the old one, not from now, so a timer
        // that fell behind catches up one call per tick.
        WriteBack(invertalTimeList, i, [this](InvertalTimer& t) {
            t.PreTime = CurTime;
            t.NextTime += t.Invertal;
            t.IsChange = true;
        });
        // Set before the call: when the callback throws, the advanced record
        // still gets re-placed at the next tick.
        isChange = true;
        Fire(invertalTimeList, i, sincePrevious);
    }
}

void TimerMgr::SweepKilled() {
    const auto killed = [](const auto& timer) { return timer.IsKilled; };
    if (timerDirty) {
        timerDirty = false;
        std::erase_if(timerList, killed);
    }
    if (invertalTimerDirty) {
        invertalTimerDirty = false;
        std::erase_if(invertalTimeList, killed);
    }
}

void TimerMgr::ResortIfChanged() {
    if (!isChange) return;
    Resort();
    isChange = false;
}

// Places every changed record, in list order, just before the first unchanged
// record due at or after it (or at the end). Unchanged records are always in
// due order, so this is a merge: a changed record goes before unchanged ones
// due at the same time, and of changed records due at the same time the one
// placed later ends up first. Done as one merge rather than record by record,
// so a tick that changes many timers stays linear in the list.
void TimerMgr::Resort() {
    std::vector<InvertalTimer>& list = invertalTimeList;
    const auto first =
        std::find_if(list.begin(), list.end(), [](const InvertalTimer& t) { return t.IsChange; });
    if (first == list.end()) return;

    // Reserved up front so no record is lost to a failed allocation midway.
    resortScratch.clear();
    resortScratch.reserve(static_cast<std::size_t>(list.end() - first));
    auto keptEnd = first;
    for (auto it = first; it != list.end(); ++it) {
        if (it->IsChange)
            resortScratch.push_back(std::move(*it));
        else
            *keptEnd++ = std::move(*it);
    }

    std::reverse(resortScratch.begin(), resortScratch.end());
    std::stable_sort(resortScratch.begin(), resortScratch.end(), DueEarlier);
    for (InvertalTimer& t : resortScratch) t.IsChange = false;

    // From the back, so the records ahead of every new place are not touched.
    auto write = list.end();
    auto kept = keptEnd;
    auto changed = resortScratch.end();
    while (changed != resortScratch.begin()) {
        if (kept != list.begin() && (kept - 1)->NextTime >= (changed - 1)->NextTime)
            *--write = std::move(*--kept);
        else
            *--write = std::move(*--changed);
    }
    resortScratch.clear();
}

void TimerMgr::Clear() {
    timerList.clear();
    invertalTimeList.clear();
}

void TimerMgr::UnInit() {
    // UniqueID keeps counting: a task left over from before the restart must
    // never remove a new timer through a reused id.
    Clear();
    LateInstance()->Clear();
    FixedInstance()->Clear();
}
