#pragma once
// Two versions of a small package and the patch archive between them, built
// by the patch builder: the installed package (the file system's package
// folder) is the old version; the patch adds two files, modifies one as a
// whole file and one as a BSDIFF40 ".diff", deletes one and leaves two alone.
// Everything is made on the calling thread, so a test can fork afterwards.
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "PatchBuilder.h"
#include "PatchRoad.h"
#include "files/FileSystem.h"
#include "files/FileSystemFixture.h"
#include "files/ScratchDir.h"

class PatchedPackages {
public:
    using Manifest = std::map<std::string, std::string>;  // logical name → MD5
    enum class Served { Old, New, Mix };

    static constexpr const char* kAppVersion = "1.2.3";
    static constexpr const char* kPatchVersion = "1.2.4";

    explicit PatchedPackages(const FileSystemFixture& files);

    const Manifest& oldFiles() const { return old_; }
    const Manifest& newFiles() const { return new_; }
    const Tools::PatchReport& report() const { return report_; }
    // The patch as the update server offers it.
    PatchRoad::Offer offer() const;

    // Which version the file system serves over every file of both versions,
    // each compared by digest, through both of its read paths (by catalogue
    // and by local path); detail lists every file that differs from what
    // was expected.
    Served Judge(const Framework::FileSystem& fileSystem, std::string& detail) const;

    // A start of the game as far as files go: the update start-up, then the
    // file system's catalogues, each on a fresh instance.
    static void Boot();

private:
    // One file as the file system serves it: its digest, or none when it
    // is not there.
    static std::optional<std::string> ServedDigest(const Framework::FileSystem& fileSystem,
                                                   const std::string& name);
    using Snapshot = std::map<std::string, std::optional<std::string>>;
    // Where the served files differ from the version, one line each.
    static std::string Differences(const Snapshot& served, const Manifest& version);

    ScratchDir scratch_{"patched-packages"};
    Manifest old_;
    Manifest new_;
    Tools::PatchReport report_;
};

inline void PrintTo(PatchedPackages::Served served, std::ostream* out) {
    constexpr const char* kNames[] = {"the old version", "the new version", "a mix"};
    *out << kNames[static_cast<int>(served)];
}
