/*
 * Claims one process-wide flag for the guard's lifetime. A guard built while it is set logs an
 * error and stays unacquired, so its destructor leaves the outer claim standing.
 */
#include "mapui/text/SdfLayoutGuard.h"

#include <string>

#include "engine/Debug.h"

namespace MapUI {

SdfLayoutGuard::SdfLayoutGuard(std::string_view what, std::string_view textName) {
    if (running_) {
        Orvel::Debug::LogError("MapUI: the " + std::string(what) + " of the text '" +
                               std::string(textName) +
                               "' was refused: another text layout or measurement is running");
        return;
    }
    running_ = true;
    acquired_ = true;
}

SdfLayoutGuard::~SdfLayoutGuard() {
    if (acquired_) running_ = false;
}

}  // namespace MapUI
