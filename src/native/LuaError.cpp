/*
 * Joins a script error's message and traceback into what().
 */
#include "native/LuaError.h"

#include <utility>

namespace Lua {

namespace {

std::string Describe(const std::string& message, const std::string& traceback) {
    if (traceback.empty()) return message;
    return message + "\n" + traceback;
}

}  // namespace

// The base is initialised first, so Describe reads both strings before they are moved.
Error::Error(std::string message, std::string traceback)
    : std::runtime_error(Describe(message, traceback)),
      message_(std::move(message)),
      traceback_(std::move(traceback)) {}

}  // namespace Lua
