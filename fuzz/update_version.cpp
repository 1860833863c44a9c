// Feeds each input to the version file reader, as the package's
// "resVersion/resversion.json" (the start-up compares what it reads with the
// step record's versions), and as a version text. Refusals are expected, as
// std::invalid_argument only; comparisons must be an order: a version equals
// itself, and swapping the two sides swaps the answer's sign.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "files/update/UpdateVersion.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "update_version: %s\n", what.c_str());
    std::abort();
}

// Compare's answer, or none when either side has a part that is no number.
std::optional<int32_t> Compared(const UpdateVersion& a, const UpdateVersion& b) {
    try {
        const int32_t order = a.Compare(b);
        if (order < -1 || order > 1) Fail("a comparison answered " + std::to_string(order));
        return order;
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        Fail(std::string("a comparison raised something other than invalid_argument: ") + e.what());
    }
}

void CheckOrder(const UpdateVersion& a, const UpdateVersion& b) {
    const auto ab = Compared(a, b);
    const auto ba = Compared(b, a);
    if (ab.has_value() != ba.has_value()) Fail("a comparison fails only one way round");
    if (ab && *ab != -*ba) Fail("swapping a comparison's sides does not swap its answer");
}

void CheckSelf(const UpdateVersion& version) {
    const auto self = Compared(version, version);
    if (self && *self != 0) Fail("a version differs from itself");
}

// Each part as its digits without sign or leading zeros, judged apart from
// the reader: the comparison must treat "01" and "1", "+2" and "2" alike.
std::optional<std::string> Plain(std::string_view text) {
    std::string plain;
    std::size_t start = 0;
    for (int part = 0; part < 3; ++part) {
        const std::size_t end = part < 2 ? text.find('.', start) : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view digits = text.substr(start, end - start);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
            digits.remove_prefix(1);
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        if (digits.empty()) return std::nullopt;
        if (!plain.empty()) plain += '.';
        if (negative && digits != "0") plain += '-';
        plain += digits;
        start = end + 1;
    }
    return plain;
}

void CheckText(const std::string& text) {
    bool valid = false;
    try {
        valid = UpdateVersion::IsVersionStringValid(text);
    } catch (const std::exception& e) {
        Fail(std::string("judging a version text raised: ") + e.what());
    }
    if (!valid) return;
    const UpdateVersion version(text);
    if (version.Version != text) Fail("a version does not keep its text");
    if (version.VersionH + "." + version.VersionM + "." + version.VersionL != text)
        Fail("a version's parts are not its text's");
    if (!Compared(version, version)) Fail("a valid version cannot be compared");
    CheckSelf(version);
    const auto plain = Plain(text);
    if (!plain || !UpdateVersion::IsVersionStringValid(*plain))
        Fail("a valid version has no plain form: " + text);
    if (Compared(version, UpdateVersion(*plain)) != 0)
        Fail("a version differs from its plain form " + *plain);
}

void CheckFile(std::string_view json) {
    std::optional<UpdateVersion> version;
    try {
        version = UpdateVersion::FromJson(json);
    } catch (const std::invalid_argument&) {
        return;
    } catch (const std::exception& e) {
        Fail(std::string("reading raised something other than invalid_argument: ") + e.what());
    }
    if (json.empty() != !version) Fail("only an empty file reads as no version");
    if (!version) return;
    CheckSelf(*version);
    // What the start-up compares the package's version with.
    for (const char* record : {"0.0.0", "1.0.0", "1.0.1", "-2147483648.0.2147483647"})
        CheckOrder(*version, UpdateVersion(record));
    CheckText(version->Version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckFile(text);
    CheckText(std::string(text));
    return 0;
}
