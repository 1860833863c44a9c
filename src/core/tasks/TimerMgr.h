#pragma once
// Frame and interval timers on a manager's clock. Three managers share this
// class: the per-frame one (Singleton<TimerMgr>::Instance, ticked after the
// scripts' per-frame update), LateInstance (ticked after each frame's
// updates) and FixedInstance (fixed steps; nothing ticks it). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Singleton.h"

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
        bool IsActive = true;
        bool IsKilled = false;
        bool IsChange = true;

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
    // Marks the timer removed; unknown ids are ignored.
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
    std::vector<FrameTimer> timerList;
    std::vector<InvertalTimer> invertalTimeList;
    bool timerDirty = false;
    bool invertalTimerDirty = false;
    bool isChange = false;

    // Shared by all three managers; the first id handed out is 1.
    static inline uint32_t UniqueID = 0;

private:
    static std::shared_ptr<TimerMgr> MakeUnpooled(bool fixed);
    void Clear();
    void RunFrameTimers(float step);
    void RunDueIntervalTimers();
    void SweepKilled();
    void ResortIfChanged();
    void Resort();

    static inline std::shared_ptr<TimerMgr> _lateInstance;
    static inline std::shared_ptr<TimerMgr> _fixedInstance;
    // Kept between re-sorts so a tick does not allocate for it.
    std::vector<InvertalTimer> resortScratch;
};
