#pragma once
// Holder of one lazily made instance: the first read of Instance() makes it
// with T's default constructor, every later read returns the same one. No
// lock (the first read must happen on the main thread) and no release: the
// SDK's transports live until the process ends.
//
//     class NativeAgentManager : public LazySingleton<NativeAgentManager> { ... };
//     NativeAgentManager::Instance().AddNativeCallback(101, record);
template <class T>
class LazySingleton {
public:
    LazySingleton(const LazySingleton&) = delete;
    LazySingleton& operator=(const LazySingleton&) = delete;

    static T& Instance() {
        if (!_instance) _instance = new T();
        return *_instance;
    }
    static bool HasInstance() { return _instance != nullptr; }

    // Tests start from a fresh instance; the game never calls this.
    static void ResetForTests() {
        delete _instance;
        _instance = nullptr;
    }

protected:
    LazySingleton() = default;
    ~LazySingleton() = default;

private:
    // Held as a plain pointer on purpose: never destroyed at exit, when the
    // engine its instance refers to is already gone.
    static inline T* _instance = nullptr;
};
