/*
 * Parses, validates and compares versions of three integer parts. Split cuts the text at its dots
 * and ParsePart turns one piece into a number; the validity test and Compare both rest on
 * ParsePart, so they accept the same parts. The parts are kept as text and parsed again on each
 * comparison. FromJson does not validate them, so a bad part shows up first in Compare.
 */
#include "files/update/UpdateVersion.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "files/update/UpdateJson.h"

namespace {

std::optional<int32_t> ParsePart(std::string_view part) {
    // A sign is part of a decimal integer; "+-1" is not.
    if (!part.empty() && part.front() == '+') {
        part.remove_prefix(1);
        if (part.empty() || part.front() < '0' || part.front() > '9') return std::nullopt;
    }
    // from_chars takes a minus but no plus, hence the stripping above. "+5" gives 5; "12a" stops
    // early, "2147483648" overflows and "" has no digits, so these give nullopt.
    int32_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        // Without a further dot the count is huge and substr cuts it to the end. "1.10.0" gives
        // "1", "10", "0"; "1." gives "1" and an empty part.
        parts.push_back(text.substr(start, dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

int32_t PartOf(const std::string& part, const UpdateVersion& version) {
    const auto value = ParsePart(part);
    if (!value)
        throw std::invalid_argument("version \"" + version.Version + "\": part \"" + part +
                                    "\" is not a number");
    return *value;
}

}  // namespace

UpdateVersion::UpdateVersion(const std::string& text) {
    if (!IsVersionStringValid(text))
        throw std::invalid_argument("not a version of three numbers: \"" + text + "\"");
    const auto parts = Split(text);
    VersionH = parts[0];
    VersionM = parts[1];
    VersionL = parts[2];
    Version = text;
    CommitHash = "unuse";
}

int32_t UpdateVersion::Compare(const UpdateVersion& other) const {
    // All six parts are parsed before the first comparison, so a broken last part raises even when
    // the first parts already differ.
    const int32_t mine[] = {PartOf(VersionH, *this), PartOf(VersionM, *this),
                            PartOf(VersionL, *this)};
    const int32_t theirs[] = {PartOf(other.VersionH, other), PartOf(other.VersionM, other),
                              PartOf(other.VersionL, other)};
    for (int i = 0; i < 3; ++i) {
        // Compared as numbers, not text: "1.10.0" against "1.9.0" gives 1, since 10 is above 9.
        if (mine[i] != theirs[i]) return mine[i] > theirs[i] ? 1 : -1;
    }
    return 0;
}

bool UpdateVersion::IsVersionStringValid(const std::optional<std::string>& text) {
    if (!text) return false;
    const auto parts = Split(*text);
    if (parts.size() != 3) return false;
    for (std::string_view part : parts)
        if (!ParsePart(part)) return false;
    return true;
}

std::optional<UpdateVersion> UpdateVersion::FromJson(std::string_view json) {
    if (json.empty()) return std::nullopt;
    constexpr std::string_view what = "version file";
    const UpdateJson::Json object = UpdateJson::ParseObject(json, what);
    UpdateVersion version;
    const auto read = [&](const char* name, std::string& field) {
        // A missing member becomes "", which Compare refuses if it is one of the three parts.
        field = UpdateJson::Text(object, name, what).value_or("");
    };
    read("VersionH", version.VersionH);
    read("VersionM", version.VersionM);
    read("VersionL", version.VersionL);
    read("Version", version.Version);
    read("CommitHash", version.CommitHash);
    read("Oringin", version.Oringin);
    return version;
}
