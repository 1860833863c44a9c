// Feeds each input as a patch archive to the unpacker. Refusals are
// expected; whatever the input, nothing may appear outside the unpack
// folder, nothing inside it may be a link, and no more bytes may land than
// the bound allows.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "files/update/PatchUnpacker.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kBound = uint64_t{4} << 20;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "patch_unzip: %s\n", what.c_str());
    std::abort();
}

// A memory-backed folder where there is one (every unpacked file is
// flushed), removed when the fuzzer exits.
struct WorkFolder {
    WorkFolder() {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = base / ("fuzz-patch-unzip-" + std::to_string(::getpid()));
        fs::create_directories(path / "box");
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

void CheckOutcome(const fs::path& root, const fs::path& out) {
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        if (entry.path().filename() != "in.zip" && entry.path().filename() != "box")
            Fail("something appeared beside the archive: " + entry.path().string());
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "box"))
        if (entry.path() != out)
            Fail("something appeared beside the unpack folder: " + entry.path().string());
    if (!fs::exists(out)) return;
    uint64_t total = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out)) {
        if (entry.is_symlink()) Fail("a link was unpacked: " + entry.path().string());
        if (entry.is_regular_file()) total += entry.file_size();
    }
    if (total > kBound) Fail("more bytes were unpacked than the bound allows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const WorkFolder work;
    const fs::path& root = work.path;
    static const bool bounded = (PatchUnpacker::SetMaxUnpackedBytes(kBound), true);
    (void)bounded;
    const fs::path archive = root / "in.zip";
    const fs::path out = root / "box" / "out";
    std::ofstream(archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        PatchUnpacker::Unpack(archive.string(), out.string());
    } catch (const std::exception&) {
    }
    CheckOutcome(root, out);
    fs::remove_all(out);
    return 0;
}
