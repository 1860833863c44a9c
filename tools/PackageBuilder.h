#pragma once
// Builds a package folder from content sources: scripts under
// "LuaScripts/Lua/" become encoded ".lua.bytes" files, everything else is
// copied as it is.
#include <filesystem>
#include <string>

namespace Tools {

struct PackageReport {
    int scripts = 0;
    int files = 0;
};

// Throws std::runtime_error with a readable message on any failure; the script
// key must have been set (Native::SetScriptKey) before.
PackageReport BuildPackage(const std::filesystem::path& source, const std::filesystem::path& output);

}  // namespace Tools
