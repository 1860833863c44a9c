#pragma once
// `hosttool patch OLD NEW OUT.zip`: the patch archive that turns an installed
// package folder OLD into the package folder NEW.
//
// The archive holds "hotfix_catalog.json" beside the data tree
// "StreamingAssets/": added files whole, modified files whole or as a BSDIFF40
// patch "<name>.diff" (whichever is smaller), deleted files only listed, and
// "files.dbx", the catalogue the game reads once the patch is applied: NEW's
// catalogue with every file the patch brings marked added or modified, so
// that every read of it goes to the patch folder. The catalogue is listed
// last, so the patch folder gains it only after everything it names.
//
// Both folders must carry their own "files.dbx" (`hosttool catalog`) that
// matches their files: the digests a device checks before it patches come
// from the files themselves, and a stale catalogue would ship wrong ones.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace Tools {

// Data files are counted; "files.dbx" travels in every archive besides them.
struct PatchReport {
    size_t added = 0;
    size_t modified = 0;  // whole files and binary patches together
    size_t diffs = 0;     // the modified files that travel as ".diff"
    size_t deleted = 0;
    std::string md5;  // of the archive, as the step record and IsPatchFileValid compare it
    uint64_t size = 0;
};

// Data files are the files below a folder at all depths except ".meta" files,
// "files.dbx" and "files.csv" (the files a catalogue lists). Binary patches
// are made by Debian's `bsdiff` program, found through PATH, and checked by
// applying them before they are shipped. Throws std::exception with a
// readable message on any failure; an existing archive is then left as it
// was and nothing else is left behind.
PatchReport BuildPatch(const std::filesystem::path& oldPackage,
                       const std::filesystem::path& newPackage,
                       const std::filesystem::path& archive);

}  // namespace Tools
