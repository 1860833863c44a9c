/*
 * Ties each component class to the name the component factory knows it by; the two Orvel classes
 * get theirs as literals, while the other four bring their own TypeName, so changing that constant
 * also changes the registered name.
 */
#include "ui/scroll/ScrollComponents.h"

#include "engine/ComponentFactory.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "ui/scroll/CustomScroll.h"
#include "ui/scroll/CustomScrollRect.h"
#include "ui/scroll/ListDelayShowAnimation.h"
#include "ui/scroll/ScrollHeader.h"

void RegisterScrollComponents() {
    using Orvel::ComponentFactory;
    ComponentFactory::Register<Orvel::ScrollRect>("ScrollRect");
    ComponentFactory::Register<Orvel::Scrollbar>("Scrollbar");
    ComponentFactory::Register<CustomScrollRect>(CustomScrollRect::TypeName);
    ComponentFactory::Register<ScrollHeader>(ScrollHeader::TypeName);
    ComponentFactory::Register<ListDelayShowAnimation>(ListDelayShowAnimation::TypeName);
    ComponentFactory::Register<CustomScroll>(CustomScroll::TypeName);
}
