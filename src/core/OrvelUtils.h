#pragma once

// Platform answers of this build, and the script-debugger switch.
class OrvelUtils {
public:
    OrvelUtils() = delete;

    static constexpr bool IsOrvelEditor() { return false; }
    static constexpr bool IsAndroid() { return true; }
    static constexpr bool IsIOS() { return false; }
    static constexpr bool IsWindows() { return false; }
    static constexpr bool IsOrvelEditorWin() { return false; }
    static constexpr bool IsOrvelEditorOSX() { return false; }

    // When on, the script loader leaves the debugger's native module to the
    // other searchers. Main thread only.
    static inline bool EnableScriptDebugger = false;
};
