// Feeds each input to the patch catalog reader. Refusals are expected; a
// catalog that reads must write JSON that reads back to the same bytes, and
// every file name in it must stay below its folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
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
    for (const auto& entry : catalog->files)
        if (entry->file && !HotfixCatalog::IsSafeFileName(*entry->file)) Fail("unsafe name read");
    std::string written;
    std::shared_ptr<HotfixCatalog> again;
    try {
        written = catalog->ToJson();
        again = HotfixCatalog::FromJson(written);
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    if (!again || again->ToJson() != written) Fail("written catalog reads back differently");
    return 0;
}
