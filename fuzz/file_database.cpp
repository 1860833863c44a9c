// Feeds each input to the catalogue reader. Errors are expected; a catalogue
// that parses must save, load again into an equal catalogue and save to the
// same bytes, or the harness aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <span>
#include <sstream>
#include <string>

#include "files/FileDatabase.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "file_database: %s\n", what);
    std::abort();
}

std::string Save(const FileDatabase& database) {
    std::ostringstream out;
    database.SaveToStream(out);
    return out.str();
}

bool SameCatalogue(const FileDatabase& a, const FileDatabase& b) {
    if (a.IsPatch != b.IsPatch || a.Version != b.Version || a.AssetPackNames != b.AssetPackNames)
        return false;
    if (a.FileDescriptions().size() != b.FileDescriptions().size()) return false;
    auto other = b.FileDescriptions().begin();
    for (const auto& entry : a.FileDescriptions())
        if (!(*entry == **other++)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FileDatabase parsed;
    try {
        parsed.LoadFromStream(std::span<const uint8_t>(data, size));
    } catch (const std::exception&) {
        return 0;
    }
    const std::string saved = Save(parsed);
    FileDatabase reloaded;
    try {
        reloaded.LoadFromStream(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(saved.data()), saved.size()));
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    if (!SameCatalogue(parsed, reloaded)) Fail("reloaded catalogue differs");
    if (Save(reloaded) != saved) Fail("saved bytes differ");
    return 0;
}
