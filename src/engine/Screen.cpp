/*
 * Holds one process-wide screen size and density. The setters check their arguments before
 * writing, so a refused value changes nothing.
 */
#include "engine/Screen.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace Orvel {

namespace {

struct State {
    int32_t width = Screen::kDefaultWidth;
    int32_t height = Screen::kDefaultHeight;
    float dpi = Screen::kDefaultDpi;
};

// Created on first use, so it is ready even for code that runs during static initialisation.
State& Current() {
    static State state;
    return state;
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
    Current().width = width;
    Current().height = height;
}

float Screen::dpi() {
    return Current().dpi;
}

void Screen::SetDpi(float dpi) {
    // NaN is caught by isfinite, since NaN <= 0 is false.
    if (!std::isfinite(dpi) || dpi <= 0)
        throw std::invalid_argument("Screen: a density of " + std::to_string(dpi) +
                                    " dpi is not a finite value above 0");
    Current().dpi = dpi;
}

void Screen::Reset() {
    // Assigns a fresh State, whose member initialisers supply the defaults.
    Current() = {};
}

}  // namespace Orvel
