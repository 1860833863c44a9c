#pragma once

#include <cstdint>
#include <functional>

#include "engine/Routine.h"

namespace Orvel {

// The one engine of the process, driven frame by frame through static
// functions. Main thread only.
//
// RunFrame(dt) runs, in this order:
//   frame start   time advances; web requests move on and those that ended
//                 are done (WebRequest.h); WaitFrameStart routines; input
//                 (the current event system's input module turns it into
//                 pointer events);
//                 pending scene loads; Start of the behaviours that have not
//                 started
//   updates       every enabled behaviour's Update (active objects only)
//   routines      NextFrame / WaitSeconds / WaitUntil routines and task waits
//   posts         MainThread::Post work
//   late updates  every enabled behaviour's LateUpdate
//   UI            the marked layouts are rebuilt, then the canvases
//   render        the render hooks, in the order added
//   end of frame  WaitEndOfFrame routines
//   destruction   Destroy calls that are due; then the memory of everything
//                 destroyed is released
class Engine {
public:
    Engine() = delete;

    // dt is the unscaled frame time in seconds; negative or non-finite dt
    // throws std::invalid_argument. Not from inside a frame or an engine event
    // (std::logic_error).
    static void RunFrame(float dt);

    // Destroys every object (their OnDisable/OnDestroy run), drops routines,
    // task waits, posts, render hooks, scene builders and event listeners, and
    // starts a fresh engine on the calling thread. Waits for the worker pool
    // first. For tests and shutdown; not from inside a frame or an engine event.
    static void Reset();

    // OnApplicationQuit to every behaviour that woke, then Application's
    // quitting event, then every object is destroyed; isPlaying turns false.
    static void Quit();
    // OnApplicationPause(paused) to every behaviour that woke.
    static void Pause(bool paused);
    // Raises Application's lowMemory event.
    static void SendLowMemory();
    static bool isPlaying();

    static int32_t AddRenderHook(std::function<void()> hook);
    static void RemoveRenderHook(int32_t id);

    // A routine of no behaviour: it lives until it ends, is stopped, or the
    // engine is reset.
    static RoutineHandle StartRoutine(Routine routine);
    static void StopRoutine(const RoutineHandle& handle);
};

}  // namespace Orvel
