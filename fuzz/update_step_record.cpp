// Feeds each input to the step record reader. Refusals are expected; a record
// that reads must write JSON that reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "files/update/UpdateStepRocord.h"
#include "files/update/UpdateVersion.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "update_step_record: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The version rules see the same texts the record carries.
    const std::string version(text);
    if (UpdateVersion::IsVersionStringValid(version))
        (void)UpdateVersion(version).Compare(UpdateVersion("1.2.3"));
    std::shared_ptr<UpdateStepRocord> record;
    try {
        record = UpdateStepRocord::FromJson(text);
    } catch (const std::exception&) {
        return 0;
    }
    if (!record) return 0;
    std::string written;
    std::shared_ptr<UpdateStepRocord> again;
    try {
        written = record->ToJson();
        again = UpdateStepRocord::FromJson(written);
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    if (!again || again->ToJson() != written) Fail("written record reads back differently");
    return 0;
}
