#pragma once
// A host callback taking one number: what a setter of the host hands the
// scripts (a transform's position driven by a progress factor, an image's
// alpha, ...). A tween given one calls it every frame without a script call
// in between; the scripts can call it too (setter:Invoke(v)).
#include <functional>
#include <utility>

class ValueSetter {
public:
    using Fn = std::function<void(float)>;

    explicit ValueSetter(Fn fn) : fn_(std::move(fn)) {}

    void Invoke(float value) const {
        if (fn_) fn_(value);
    }

private:
    Fn fn_;
};
