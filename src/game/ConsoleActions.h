#pragma once
// The debug console's actions of a development build: each marked method of
// ConsoleActions becomes a named console action bound to the component.
#include <span>
#include <string_view>

#include "engine/Behaviour.h"

namespace Logic {

// Marks a method as a console action; an empty Name means the method's own.
struct ConsoleActionRegisterAttribute {
    std::string_view Name;
};

class ConsoleActions final : public Orvel::Behaviour {
public:
    // Registers every marked method with the debug console, bound to this
    // component, so that unregistering the component removes them all.
    void RegisterActions();

private:
    // C++ cannot list a class's methods: the table of marked methods is the
    // marking, each entry with its method's name beside it.
    struct MarkedMethod {
        ConsoleActionRegisterAttribute attribute;
        std::string_view methodName;
        void (ConsoleActions::*method)();
    };
    static std::span<const MarkedMethod> MarkedMethods();

    void SpriteToMesh_ShowAsSprite();
    void SpriteToMesh_ShowAsMesh();
};

}  // namespace Logic
