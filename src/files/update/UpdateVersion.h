#pragma once
// A version of three decimal parts ("1.10.0"), as the package's version file
// "resVersion/resversion.json" and the step record carry it.
#include <optional>
#include <string>
#include <string_view>

class UpdateVersion {
public:
    UpdateVersion() = default;
    // The text must be valid (IsVersionStringValid); anything else raises
    // std::invalid_argument.
    explicit UpdateVersion(const std::string& text);

    // -1, 0 or 1 by the three parts as integers, first part first. A part
    // that is not a valid number (a version read from a broken file) raises
    // std::invalid_argument.
    int32_t Compare(const UpdateVersion& other) const;

    static bool IsVersionStringValid(const std::optional<std::string>& text);
    // None for an empty text; text that is not a JSON object of texts raises
    // std::invalid_argument.
    static std::optional<UpdateVersion> FromJson(std::string_view json);

    std::string VersionH;
    std::string VersionM;
    std::string VersionL;
    std::string Version;
    std::string CommitHash;
    std::string Oringin;
};
