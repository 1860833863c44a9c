#include "engine/Screen.h"

#include <stdexcept>
#include <string>

namespace Orvel {

namespace {

struct Size {
    int32_t width = Screen::kDefaultWidth;
    int32_t height = Screen::kDefaultHeight;
};

Size& Current() {
    static Size size;
    return size;
}

}  // namespace

int32_t Screen::width() {
    return Current().width;
}

int32_t Screen::height() {
    return Current().height;
}

void Screen::SetSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("Screen: a size of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " is not positive");
    Current() = {width, height};
}

void Screen::Reset() {
    Current() = {};
}

}  // namespace Orvel
