#include "core/tasks/TimerMgr.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/Time.h"

namespace {

// Holds a record's callback outside its list while it runs, for the one list
// that may grow meanwhile (interval timers made during the interval walk): a
// callback that creates timers can move the record it is running from.
// The callback goes back to its record afterwards, also when it throws, unless
// UnInit emptied the list meanwhile; ids are never handed out twice, so the id
// at the index tells whether the record is still there.
class BorrowedCallback {
public:
    using Record = TimerMgr::InvertalTimer;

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

// For lists in creation order, so by id.
template <class Record>
bool MarkKilled(std::vector<Record>& list, uint32_t id) {
    const auto found =
        std::lower_bound(list.begin(), list.end(), id,
                         [](const Record& timer, uint32_t wanted) { return timer.Id < wanted; });
    if (found == list.end() || found->Id != id) return false;
    found->IsKilled = true;
    return true;
}

// Runs `end` on every way out of a scope, also by a callback's exception.
template <class End>
struct OnExit {
    End end;
    ~OnExit() { end(); }
};
template <class End>
OnExit(End) -> OnExit<End>;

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
        if (intervalWalks_ > 0) {
            intervalsMadeInWalk_.emplace_back(id, std::move(callback), interval, CurTime);
            return id;
        }
        AddInterval(InvertalTimer(id, std::move(callback), interval, CurTime));
        return id;
    }
    // Made during the frame walk, it could not fire in it: it waits outside
    // the list so the walk's records never move.
    (frameWalks_ > 0 ? framesMadeInWalk_ : timerList)
        .emplace_back(id, std::move(callback), CurFrame);
    return id;
}

// Queued at the next tick, before its walk, even when made before this
// frame's tick.
void TimerMgr::AddInterval(InvertalTimer&& timer) {
    const auto slot = static_cast<uint32_t>(invertalTimeList.size());
    slotOfId_.emplace(timer.Id, slot);
    invertalTimeList.push_back(std::move(timer));
    created_.push_back(slot);
}

void TimerMgr::RemoveTimer(uint32_t id) {
    // Only marked: a removal during a tick must not move the records it walks.
    if (MarkKilled(timerList, id) || MarkKilled(framesMadeInWalk_, id)) {
        timerDirty = true;
        return;
    }
    if (MarkKilled(intervalsMadeInWalk_, id)) return;
    const auto found = slotOfId_.find(id);
    if (found == slotOfId_.end()) return;
    InvertalTimer& timer = invertalTimeList[found->second];
    if (timer.IsKilled) return;
    timer.IsKilled = true;
    // Out of the queue at once (a queue is not walked by index), out of the
    // list at the end of the next tick.
    due_.Erase(found->second);
    killedIds_.push_back(id);
}

void TimerMgr::Update() {
    const float step = isFixed ? Orvel::Time::fixedDeltaTime() : Orvel::Time::deltaTime();
    CurFrame = isFixed ? CurFrame + 1 : Orvel::Time::frameCount();
    CurTime += step;

    RunFrameTimers(step);
    // Timers created since the last tick, and records advanced by a tick that
    // a callback's exception cut short, take their places before the walk.
    QueueChanged();
    RunDueIntervalTimers();
    QueueChanged();
    SweepKilled();
}

void TimerMgr::RunFrameTimers(float step) {
    // Called in place: while the walk runs no record moves (new ones wait in
    // framesMadeInWalk_, UnInit retires the list instead of freeing it).
    ++frameWalks_;
    const OnExit endWalk{[this] { EndFrameWalk(); }};
    for (std::size_t i = 0; i < timerList.size(); ++i) {
        const FrameTimer& timer = timerList[i];
        if (timer.IsKilled || timer.FrameCount >= CurFrame) continue;
        timer.CallBack(step);
    }
}

void TimerMgr::EndFrameWalk() {
    if (--frameWalks_ > 0) return;
    timerList.insert(timerList.end(), std::make_move_iterator(framesMadeInWalk_.begin()),
                     std::make_move_iterator(framesMadeInWalk_.end()));
    framesMadeInWalk_.clear();
    retiredFrames_.clear();
}

void TimerMgr::RunDueIntervalTimers() {
    // Called in place, as the frame timers: timers made meanwhile wait in
    // intervalsMadeInWalk_.
    ++intervalWalks_;
    const OnExit endWalk{[this] { EndIntervalWalk(); }};
    // Each fired timer stays out of the queue until the end of the walk, so
    // it fires at most once per tick.
    while (!due_.Empty() && due_.Top().next <= CurTime) {
        const uint32_t slot = due_.Top().slot;
        due_.PopTop();
        fired_.push_back(slot);
        InvertalTimer& timer = invertalTimeList[slot];
        timer.CallBack(Advance(timer));
    }
    if (!due_.Empty()) return;
    // Every queued timer has fired: the walk goes on into the timers made
    // during it, in creation order, up to the first one not yet due (one is
    // due at once only when its interval is lost in the clock's rounding).
    for (std::size_t i = 0; i < intervalsMadeInWalk_.size(); ++i) {
        InvertalTimer& timer = intervalsMadeInWalk_[i];
        if (timer.IsKilled) continue;
        if (timer.NextTime > CurTime) return;
        const float sincePrevious = Advance(timer);
        BorrowedCallback callback(intervalsMadeInWalk_, i);
        callback(sincePrevious);
    }
}

void TimerMgr::EndIntervalWalk() {
    if (--intervalWalks_ > 0) return;
    for (InvertalTimer& timer : intervalsMadeInWalk_)
        if (!timer.IsKilled) AddInterval(std::move(timer));
    intervalsMadeInWalk_.clear();
    retiredIntervals_.clear();
}

// Answers the time since the previous call.
float TimerMgr::Advance(InvertalTimer& timer) const {
    const float sincePrevious = CurTime - timer.PreTime;
    timer.PreTime = CurTime;
    // The next due time counts from the old one, not from now, so a timer
    // that fell behind catches up one call per tick.
    timer.NextTime += timer.Invertal;
    return sincePrevious;
}

// Fired timers first, in firing order, then created ones in creation order:
// each placed after (so before, at equal due times) all queued before it.
void TimerMgr::QueueChanged() {
    for (const std::vector<uint32_t>* changed : {&fired_, &created_}) {
        for (const uint32_t slot : *changed) {
            const InvertalTimer& timer = invertalTimeList[slot];
            if (!timer.IsKilled) due_.Push(slot, timer.NextTime);
        }
    }
    fired_.clear();
    created_.clear();
}

void TimerMgr::SweepKilled() {
    if (timerDirty && frameWalks_ == 0) {
        timerDirty = false;
        std::erase_if(timerList, [](const FrameTimer& timer) { return timer.IsKilled; });
    }
    // Not under a walk of an outer tick (a callback that ticks again).
    if (intervalWalks_ == 0) SweepKilledIntervals();
}

// Each removed record's slot is filled with the last record. Runs only after
// QueueChanged, when every slot that moves is either queued or killed.
void TimerMgr::SweepKilledIntervals() {
    for (const uint32_t id : killedIds_) {
        const auto found = slotOfId_.find(id);
        if (found == slotOfId_.end()) continue;
        const uint32_t slot = found->second;
        slotOfId_.erase(found);
        const auto last = static_cast<uint32_t>(invertalTimeList.size() - 1);
        if (slot != last) {
            invertalTimeList[slot] = std::move(invertalTimeList[last]);
            due_.MoveSlot(last, slot);
            slotOfId_[invertalTimeList[slot].Id] = slot;
        }
        invertalTimeList.pop_back();
    }
    killedIds_.clear();
}

void TimerMgr::Clear() {
    // A callback may be running from a list: it is freed after the walk.
    if (frameWalks_ > 0) retiredFrames_.push_back(std::move(timerList));
    if (intervalWalks_ > 0) retiredIntervals_.push_back(std::move(invertalTimeList));
    timerList.clear();
    framesMadeInWalk_.clear();
    invertalTimeList.clear();
    intervalsMadeInWalk_.clear();
    due_.Clear();
    slotOfId_.clear();
    fired_.clear();
    created_.clear();
    killedIds_.clear();
}

void TimerMgr::UnInit() {
    // UniqueID keeps counting: a task left over from before the restart must
    // never remove a new timer through a reused id.
    Clear();
    LateInstance()->Clear();
    FixedInstance()->Clear();
}
