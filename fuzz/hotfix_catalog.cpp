// Feeds each input to the patch catalog reader. Refusals are expected. The
// reader takes any file name (the steps judge them); the writer refuses a
// catalog exactly when one of its names leads outside its folder, and
// otherwise writes JSON that reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "files/update/HotfixCatalog.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "hotfix_catalog: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<HotfixCatalog> catalog;
    try {
        catalog = HotfixCatalog::FromJson(text);
    } catch (const std::exception&) {
        return 0;
    }
    if (!catalog) return 0;
    bool safe = true;
    for (const auto& entry : catalog->files)
        if (entry->file && !HotfixCatalog::IsSafeFileName(*entry->file)) safe = false;
    std::string written;
    try {
        written = catalog->ToJson();
    } catch (const std::invalid_argument& e) {
        if (safe) Fail(e.what());
        return 0;
    }
    if (!safe) Fail("a name leading outside was written");
    std::shared_ptr<HotfixCatalog> again;
    try {
        again = HotfixCatalog::FromJson(written);
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    if (!again || again->ToJson() != written) Fail("written catalog reads back differently");
    return 0;
}
