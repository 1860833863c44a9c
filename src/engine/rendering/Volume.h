#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "engine/Object.h"
#include "engine/render/Camera.h"

namespace Orvel {

// One blended setting of a volume component: its value, whether the
// profile overrides it, and an optional clamp.
template <class T>
class VolumeParameter {
public:
    VolumeParameter() = default;
    explicit VolumeParameter(T value, bool overrideState = false)
        : value_(value), overrideState(overrideState) {}
    VolumeParameter(T value, T min, T max, bool overrideState = false)
        : value_(std::clamp(value, min, max)),
          min_(min),
          max_(max),
          clamped_(true),
          overrideState(overrideState) {}

    T value() const { return value_; }
    void SetValue(T value) { value_ = clamped_ ? std::clamp(value, min_, max_) : value; }
    void Override(T value) {
        overrideState = true;
        SetValue(value);
    }

private:
    T value_{};
    T min_{};
    T max_{};
    bool clamped_ = false;

public:
    bool overrideState = false;
};

// Settings the volume system blends per camera. Overridable in slot order.
class VolumeComponent {
public:
    virtual ~VolumeComponent() = default;
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Override(const VolumeComponent& /*state*/, float /*interpFactor*/) {}
    virtual void OnDestroy() {}
    virtual bool IsActive() const { return active; }
    virtual bool IsTileCompatible() const { return false; }

    bool active = true;
};

// A set of volume components, at most one per type.
class VolumeProfile {
public:
    // Adds a component of type T (or answers the one there).
    template <class T>
    T& Add() {
        auto& slot = components_[typeid(T)];
        if (!slot) {
            slot = std::make_shared<T>();
            slot->OnEnable();
        }
        return static_cast<T&>(*slot);
    }
    template <class T>
    T* Get() const {
        auto it = components_.find(typeid(T));
        return it == components_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <class T>
    void Remove() {
        auto it = components_.find(typeid(T));
        if (it == components_.end()) return;
        it->second->OnDisable();
        it->second->OnDestroy();
        components_.erase(it);
    }

private:
    std::map<std::type_index, std::shared_ptr<VolumeComponent>> components_;
};

// The volume stack each camera reads its settings from.
class VolumeManager {
public:
    VolumeManager() = delete;

    // The profile a camera's stack answers from (null: none; the default
    // for cameras never given one).
    static void SetStack(const Camera* camera, std::shared_ptr<const VolumeProfile> profile);
    static void SetDefaultStack(std::shared_ptr<const VolumeProfile> profile);
    static std::shared_ptr<const VolumeProfile> stack(const Camera* camera);

    // The camera's component of type T; null when its stack lacks one.
    template <class T>
    static const T* GetComponent(const Camera* camera) {
        auto profile = stack(camera);
        return profile ? profile->template Get<T>() : nullptr;
    }

    static void Reset();
};

}  // namespace Orvel
