#pragma once
// The application's own version: the package's version file, read afresh at
// every ask. The update manager's version queries and the step record's
// baseAppVersion both come from here.
#include <string>

#include "files/update/UpdateVersion.h"

class PackageVersion {
public:
    PackageVersion() = delete;

    // Relative to the package's content folder.
    static constexpr const char* File = "resVersion/resversion.json";

    // The version in the package's file, Oringin "stream". No file raises
    // "Missing Verinfo In StreamAssert"; an empty one or one that is not a
    // version raises too.
    static UpdateVersion Read(const std::string& file);
};
