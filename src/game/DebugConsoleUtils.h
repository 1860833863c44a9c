#pragma once
// The debug console's switch in the scripts' toolbox `Utils`.

namespace Utils {

// Enables or disables the console component on the debug console's object;
// nothing, and nothing logged, when the object or its component is missing.
void EnableDebugConsole(bool enabled);

}  // namespace Utils
