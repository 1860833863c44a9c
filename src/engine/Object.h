#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Orvel {

// Shared between an object and every Ref to it, so a Ref can tell that the
// object died without touching the object's memory.
struct ObjectLife {
    std::atomic<bool> alive{true};
};

// Base of everything the engine owns: scene objects, components, assets.
// Objects are made by the engine (GameObject::Create, AddComponent) and
// never deleted by their users: Destroy marks them dead at once or later in
// the frame, and their memory is released at the end of the frame, when no
// callback of theirs can still be on the stack. Main thread only.
//
// The name is read and written through GetName()/SetName(); a component
// shares the name of its scene object.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Unique within the process, never reused (also not after Engine::Reset).
    int32_t GetInstanceID() const { return id_; }
    virtual const std::string& GetName() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }

    bool IsDestroyed() const { return !life_->alive.load(std::memory_order_relaxed); }
    const std::shared_ptr<ObjectLife>& life() const { return life_; }

    // Destroys the object at the end of the current frame, or at the end of
    // the first frame in which delaySeconds of scaled time have passed.
    // A scene object takes its components and children with it. Null or
    // already destroyed objects are ignored.
    static void Destroy(Object* obj, float delaySeconds = 0);
    // Destroys now: the destruction events run before this returns.
    static void DestroyImmediate(Object* obj);

protected:
    explicit Object(std::string name = {});

    // True from the moment the destruction events start.
    bool IsDying() const { return dying_; }

private:
    friend class World;
    friend class GameObject;
    friend class Component;

    // Runs the destruction events and hands the memory to the engine's
    // graveyard. Called once; IsDying() guards re-entry.
    virtual void Teardown();
    // A Transform refuses a destruction of its own; the scene object owns it.
    virtual bool CanBeDestroyedAlone() const { return true; }
    // Null, dead or dying objects are skipped; a lone Transform is refused.
    static bool Skips(const Object* obj);

    int32_t id_;
    std::string name_;
    std::shared_ptr<ObjectLife> life_;
    bool dying_ = false;
};

// True for null and for destroyed objects. The pointer must still be one the
// engine handed out in this frame; hold a Ref across frames.
inline bool IsNull(const Object* obj) {
    return obj == nullptr || obj->IsDestroyed();
}

// Weak handle to an engine object: reads as null once the object is
// destroyed, and never dangles.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj) : obj_(obj) {
        if (obj) life_ = obj->life();
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const {
        return life_ && life_->alive.load(std::memory_order_relaxed) ? obj_ : nullptr;
    }
    bool IsNull() const { return Get() == nullptr; }
    explicit operator bool() const { return !IsNull(); }
    // Using a destroyed object is an error the caller can catch, not a crash.
    T* operator->() const {
        T* obj = Get();
        if (!obj) throw std::logic_error("The object has been destroyed or was never set");
        return obj;
    }
    T& operator*() const { return *operator->(); }

    // A destroyed object's Ref equals a null Ref.
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
    }
    bool operator==(const T* other) const { return Get() == other; }

private:
    T* obj_ = nullptr;
    std::shared_ptr<ObjectLife> life_;
};

template <class T>
bool IsNull(const Ref<T>& ref) {
    return ref.IsNull();
}

}  // namespace Orvel
