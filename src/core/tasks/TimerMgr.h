#pragma once
// Frame and interval timers on a manager's clock. Three managers share this
// class: the per-frame one (Singleton<TimerMgr>::Instance, ticked after the
// scripts' per-frame update), LateInstance (ticked after each frame's
// updates) and FixedInstance (fixed steps; nothing ticks it). Main thread only.
//
// Firing order: frame timers in creation order, then the due interval timers
// by due time; of interval timers due at the same time, the one whose due
// time was set later fires first (set in one tick: the one fired later, and
// timers created since the last tick after the fired ones, in creation
// order). A tick costs the frame timers plus O(log n) per interval timer that
// fires or was removed.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Singleton.h"
#include "core/tasks/TimerDueQueue.h"

class TimerMgr : public Singleton<TimerMgr> {
public:
    using Callback = std::function<void(float)>;

    struct FrameTimer {
        uint32_t Id = 0;
        Callback CallBack;
        int32_t FrameCount = 0;
        bool IsKilled = false;

        FrameTimer(uint32_t id, Callback callback, int32_t frame)
            : Id(id), CallBack(std::move(callback)), FrameCount(frame) {}
    };

    struct InvertalTimer {
        uint32_t Id = 0;
        Callback CallBack;
        float Invertal = 0;
        float PreTime = 0;
        float NextTime = 0;
        bool IsKilled = false;

        InvertalTimer(uint32_t id, Callback callback, float interval, float clock)
            : Id(id), CallBack(std::move(callback)), Invertal(interval), PreTime(clock),
              NextTime(interval + clock) {}
    };

    TimerMgr();

    // The late and fixed managers: made on first use, outside the singleton
    // pool, alive for the whole process.
    static const std::shared_ptr<TimerMgr>& LateInstance();
    static const std::shared_ptr<TimerMgr>& FixedInstance();

    // An interval above 0 makes an interval timer, anything else a frame timer.
    uint32_t CreateTimer(Callback callback, float interval);
    // Marks the timer removed; it never fires again and is dropped at the end
    // of the next tick. Unknown ids are ignored.
    void RemoveTimer(uint32_t id);
    // One tick.
    void Update();
    using Singleton<TimerMgr>::Init;
    // Resets this manager's clock (0) and frame (0 when fixed, else the
    // engine's frame count).
    void Init(bool fixed);
    void UnInit() override;

    float CurTime = 0;
    int32_t CurFrame = 0;
    bool isFixed = false;
    // In creation order, so by id: ids only grow.
    std::vector<FrameTimer> timerList;
    // In no particular order; the due queue orders them.
    std::vector<InvertalTimer> invertalTimeList;
    bool timerDirty = false;

    // Shared by all three managers; the first id handed out is 1.
    static inline uint32_t UniqueID = 0;

private:
    static std::shared_ptr<TimerMgr> MakeUnpooled(bool fixed);
    void Clear();
    void RunFrameTimers(float step);
    void EndFrameWalk();
    void RunDueIntervalTimers();
    void EndIntervalWalk();
    void AddInterval(InvertalTimer&& timer);
    float Advance(InvertalTimer& timer) const;
    void QueueChanged();
    void SweepKilled();
    void SweepKilledIntervals();

    static inline std::shared_ptr<TimerMgr> _lateInstance;
    static inline std::shared_ptr<TimerMgr> _fixedInstance;

    // Walks running (more than one when a callback ticks again). While one
    // runs, no record of its list moves: callbacks are called in place.
    int frameWalks_ = 0;
    int intervalWalks_ = 0;
    // Timers made during a walk of their kind, added to the list after it.
    std::vector<FrameTimer> framesMadeInWalk_;
    std::vector<InvertalTimer> intervalsMadeInWalk_;
    // Lists emptied by UnInit during a walk, kept until it ends.
    std::vector<std::vector<FrameTimer>> retiredFrames_;
    std::vector<std::vector<InvertalTimer>> retiredIntervals_;

    // Slots in invertalTimeList of the living interval timers that are due
    // to fire; a timer in the list is in it, or in fired_ or created_ (due
    // time set but not yet queued), or killed.
    TimerDueQueue due_;
    std::unordered_map<uint32_t, uint32_t> slotOfId_;
    // Fired since they were last queued, in firing order; kept when a
    // callback's exception cuts the tick short, and queued at the next one.
    std::vector<uint32_t> fired_;
    // Added since the last queueing, in creation order.
    std::vector<uint32_t> created_;
    // Removed interval timers still in invertalTimeList.
    std::vector<uint32_t> killedIds_;
};
