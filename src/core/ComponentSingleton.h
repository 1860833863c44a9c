#pragma once
#include <string>

#include "core/AutoSingletonAttribute.h"
#include "core/Log.h"
#include "core/TypeName.h"
#include "engine/Application.h"
#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

// One scene component per type T, found in the loaded scenes or made on a new
// scene object named after T. T derives from ComponentSingleton<T>; a T that
// overrides Awake or OnDestroy calls these first. Main thread only.
template <class T>
class ComponentSingleton : public Orvel::Behaviour {
public:
    static T* Instance() { return GetInstance(); }

    // Null when automatic creation is forbidden or after DestroyInstance.
    static T* GetInstance() {
        if (!HasInstance() && !_destroyed) {
            if (T* found = FindInLoadedScenes()) {
                _instance = found;
            } else if (IsAutoCreateAble<T>()) {
                _instance = MakeOnNewObject();
            }
        }
        return _instance.Get();
    }

    static bool HasInstance() { return !_instance.IsNull(); }

    // Destroys the instance's scene object (at the end of the frame) and
    // answers null from now on, until ClearDestroy.
    static void DestroyInstance() {
        if (T* instance = _instance.Get()) Orvel::Object::Destroy(instance->gameObject());
        _destroyed = true;
        _instance = nullptr;
    }

    static void ClearDestroy() {
        DestroyInstance();
        _destroyed = false;
    }

    void Awake() override {
        T* instance = _instance.Get();
        if (instance != nullptr && instance->gameObject() != gameObject()) {
            DestroyDuplicate();
        } else if (instance == nullptr) {
            _instance = static_cast<T*>(this);
        }
        // Destroyed at once when the application is not playing.
        if (Orvel::IsNull(gameObject())) return;
        Orvel::SceneManager::DontDestroyOnLoad(gameObject());
        Init();
    }

    void OnDestroy() override {
        T* instance = _instance.Get();
        if (instance != nullptr && instance->gameObject() == gameObject()) _instance = nullptr;
    }

    virtual void Init() {}

protected:
    ComponentSingleton() = default;

private:
    static T* FindInLoadedScenes() {
        for (Orvel::Scene* scene : Orvel::SceneManager::GetLoadedScenes()) {
            for (Orvel::GameObject* root : scene->GetRootGameObjects()) {
                T* found = root->GetComponentInChildren<T>();
                if (!Orvel::IsNull(found)) return found;
            }
        }
        return nullptr;
    }

    static T* MakeOnNewObject() {
        Orvel::GameObject* object =
            Orvel::GameObject::Create(std::string(TypeNameWithoutNamespace<T>()));
        return object->AddComponent<T>();
    }

    void DestroyDuplicate() {
        Orvel::GameObject* object = gameObject();
        Common::Log::Warning(std::string(TypeName<T>()) +
                                 ": instance does not match, destroying the duplicate on \"" +
                                 object->GetName() + "\"",
                             object);
        if (Orvel::Application::isPlaying()) {
            Orvel::Object::Destroy(object);
        } else {
            Orvel::Object::DestroyImmediate(object);
        }
    }

    static inline Orvel::Ref<T> _instance;
    static inline bool _destroyed = false;
};
