#pragma once

#include <cstdint>

namespace Orvel {

// What a component tells the layout about the size its object wants. The
// rebuild calls the inputs children first, horizontal before vertical; a value
// below 0 means "no opinion" (LayoutUtility skips it).
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float minWidth() const = 0;
    virtual float preferredWidth() const = 0;
    virtual float flexibleWidth() const = 0;
    virtual float minHeight() const = 0;
    virtual float preferredHeight() const = 0;
    virtual float flexibleHeight() const = 0;
    // Among the elements of one object, the highest priority with an opinion
    // wins; ties take the largest value.
    virtual int32_t layoutPriority() const = 0;
};

// A component that places rect transforms; called parents first, horizontal
// before vertical.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// Places its children.
class ILayoutGroup : public ILayoutController {};

// Sizes its own object; runs before the object's groups.
class ILayoutSelfController : public ILayoutController {};

// An object whose component says ignoreLayout is left out of its parent's group.
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

}  // namespace Orvel
