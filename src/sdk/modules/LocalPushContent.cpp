/*
 * Builds the table form of a notification's content, with all six keys present even when members
 * are unset.
 */
#include "sdk/modules/LocalPushContent.h"

#include <utility>

namespace Zendri::SDK {

namespace {

// An empty string stays a string; only an unset member becomes null.
template <class T>
ParamValue OrNull(const std::optional<T>& value) {
    return value ? ParamValue(*value) : ParamValue();
}

}  // namespace

ParamTable LocalPushContent::ToJson() const {
    return ParamTable{{"body", OrNull(body)},   {"extras", OrNull(extras)},
                      {"title", OrNull(title)}, {"subTitle", OrNull(subTitle)},
                      {"sound", OrNull(sound)}, {"badge", badge}};
}

}  // namespace Zendri::SDK
