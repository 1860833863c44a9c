#pragma once

#include <functional>

namespace Orvel {

// Work handed to the main thread from any thread. Posts run in the frame's
// main-thread phase, after the routines and before the late updates, in the
// order they were posted; a post made while the queue drains waits for the
// next frame. An exception (std::exception) from a post is logged and the
// others still run.
class MainThread {
public:
    MainThread() = delete;

    static void Post(std::function<void()> work);
    // Whether the caller is the main thread: the one that last called Bind(),
    // else the first that touched the engine's state.
    static bool IsMainThread();
    static void Bind();

private:
    friend class Engine;
    friend class World;
    static void BindIfUnbound();
    static void Drain();
    static void Clear();
};

}  // namespace Orvel
