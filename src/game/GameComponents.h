#pragma once
// What a package's scene files need of the host: the component types they
// name, and the reader that finds them in the package.

// Registers "MainScene", "gameFlowObject", "DebugConsoleInstaller" and
// "DebugConsole" with the engine's component factory.
void RegisterGameComponents();

// Scene files are read from the package folder (Native::SetPackageRoot).
void UsePackageSceneFiles();
