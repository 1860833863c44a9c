#pragma once
// Makes the debug channel's components known to scene files by their type
// names, "SdkDebuggerServer" and "SdkDebuggerClient".
void RegisterSdkDebugComponents();
