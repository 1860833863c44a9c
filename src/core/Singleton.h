#pragma once
#include <memory>
#include <string>

#include "core/HostState.h"
#include "core/ISingleton.h"
#include "core/Log.h"
#include "core/SingletonPool.h"
#include "core/TypeName.h"

// Lazy process-wide manager. T derives from Singleton<T>, has a constructor
// without arguments and overrides only Init and UnInit. Main thread only.
//
//   class TimerMgr : public Singleton<TimerMgr> { void UnInit() override; };
//   Singleton<TimerMgr>::Instance()->Update();
template <class T>
class Singleton : public ISingleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    // Answered by value: a caller's share outlives a purge that runs while it
    // is still using the manager.
    static std::shared_ptr<T> Instance() {
        if (!_instance) CreateInstance();
        return _instance;
    }
    static std::shared_ptr<T> GetInstance() { return Instance(); }
    static bool HasInstance() { return _instance != nullptr; }

    static void CreateInstance() {
        if (_instance) return;
        if (HostState::AppIsQuit) WarnCreatedAfterQuit();
        _instance = std::make_shared<T>();
        _instance->OnConstruct();
        _instance->Init();
    }

    static void DestroyInstance() {
        if (!_instance) return;
        // UnInit runs while the instance is still current, so an Instance()
        // call inside it does not make a second one.
        const std::shared_ptr<T> instance = _instance;
        instance->UnInit();
        instance->OnDestroy();
        _instance.reset();
    }

    void Purge() override { DestroyInstance(); }
    void OnConstruct() override { SingletonPool::AddInstance(shared_from_this()); }
    void OnDestroy() override { SingletonPool::RemoveInstance(this); }
    virtual void Init() {}
    virtual void UnInit() {}

protected:
    Singleton() = default;

private:
    static void WarnCreatedAfterQuit() {
        Common::Log::Warning(std::string("App已经退出，仍在创建单例:") +
                             std::string(TypeName<T>()) +
                             ",在OnDestroy访问单列时请加上if(!gameFlowObject.AppIsQuit)判断");
    }

    static inline std::shared_ptr<T> _instance;
};
