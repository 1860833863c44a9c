/*
 * Compares two catalogued package folders and writes a zip archive that turns the first into the
 * second. BuildPatch reads and checks both packages, and AddDataFiles then records each added,
 * changed or deleted file and gathers its bytes, as a binary diff where that is smaller.
 * AddCatalogue must run after it, because it marks the new catalogue's entries from the changes
 * recorded so far. The contents are held in memory in one Patch until WriteArchive puts them on
 * disk, so an error before that leaves no archive behind.
 */
#include "PatchBuilder.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "ScratchFolder.h"
#include "engine/ZipArchive.h"
#include "files/FileDatabase.h"
#include "files/MD5Utils.h"
#include "files/update/Bsdiff40.h"
#include "files/update/HotfixCatalog.h"
#include "files/update/UpdateVersion.h"

// POSIX leaves it to the program to declare this. It is handed to posix_spawnp so that bsdiff runs
// with the tool's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace Tools {
namespace {

constexpr std::string_view kCatalogueName = "files.dbx";
constexpr std::string_view kDataTree = "StreamingAssets/";
constexpr std::string_view kVersionFile = "resVersion/resversion.json";

using Bytes = std::vector<uint8_t>;

// The digest and size are measured from the file on disk, not taken from the catalogue;
// CheckCatalogue compares the two.
struct DataFile {
    fs::path path;
    std::string md5;
    int32_t size = 0;
};
// Sorted by logical name, so archives come out the same for the same input.
using Listing = std::map<std::string, DataFile>;

// One package folder as the patch sees it.
struct Package {
    // The raw catalogue bytes are kept beside the parsed form because the patch identifies each
    // version by the digest of exactly these bytes.
    fs::path root;
    Listing files;
    Bytes catalogueBytes;
    std::shared_ptr<FileDatabase> catalogue;
};

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

// The view borrows the bytes and must not outlive them.
std::string_view AsText(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The same files a catalogue of the folder lists.
bool IsDataFile(const fs::path& file) {
    // Only the last part of the path is compared, so these names are skipped at any depth.
    const std::string name = file.filename().string();
    return file.extension() != ".meta" && name != kCatalogueName && name != "files.csv";
}

// Refuses a size that the cast would change: 2147483647 bytes pass, 2147483648 throw.
int32_t CatalogueSize(const fs::path& file) {
    const auto size = fs::file_size(file);
    if (size > static_cast<uintmax_t>(std::numeric_limits<int32_t>::max()))
        throw std::runtime_error(file.string() + " is too large for a catalogue entry");
    return static_cast<int32_t>(size);
}

Listing ListDataFiles(const fs::path& root) {
    Listing files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !IsDataFile(entry.path())) continue;
        // Relative with forward slashes, so the same file has the same key in both packages and
        // can be used as an archive name.
        const std::string name = entry.path().lexically_relative(root).generic_string();
        files[name] = {entry.path(), Framework::MD5Utils::GetFileMD5(entry.path().string()),
                       CatalogueSize(entry.path())};
    }
    return files;
}

std::shared_ptr<FileDatabase> ParseCatalogue(const fs::path& path, const Bytes& bytes) {
    auto catalogue = std::make_shared<FileDatabase>();
    try {
        catalogue->LoadFromStream(std::span<const uint8_t>(bytes));
    } catch (const std::exception& e) {
        throw std::runtime_error(path.string() + ": " + e.what());
    }
    // Such a catalogue names only what changed, so it cannot stand for the whole folder.
    if (catalogue->IsPatch) throw std::runtime_error(path.string() + " lists changes only");
    return catalogue;
}

// A catalogue made before the last edit would let the patch's hashes name one state while its
// files come from another. A file that is not listed, or has another digest or size, stops the
// build.
void CheckCatalogue(const Package& package) {
    for (const auto& [name, file] : package.files) {
        const auto entry = package.catalogue->FileDescriptions().Find(name);
        if (!entry || entry->MD5 != file.md5 || entry->Size != file.size)
            throw std::runtime_error((package.root / kCatalogueName).string() + " does not match " +
                                     name + ": catalogue the folder again (hosttool catalog)");
    }
}

// The checks go from cheap to costly at the start: the catalogue must exist before the whole tree
// is hashed. A Package that is returned has a parsed catalogue that agrees with each listed file.
Package ReadPackage(const fs::path& root) {
    if (!fs::is_directory(root)) throw std::runtime_error(root.string() + " is not a folder");
    const fs::path cataloguePath = root / kCatalogueName;
    if (!fs::is_regular_file(cataloguePath))
        throw std::runtime_error(root.string() + " has no " + std::string(kCatalogueName) +
                                 ": catalogue it first (hosttool catalog)");
    Package package{root, ListDataFiles(root), ReadFile(cataloguePath), nullptr};
    package.catalogue = ParseCatalogue(cataloguePath, package.catalogueBytes);
    CheckCatalogue(package);
    return package;
}

// A package without a version file has no version, which is allowed; a file whose content makes
// the parser throw stops the build with its path in the message.
std::optional<std::string> VersionOf(const Package& package) {
    const auto file = package.files.find(std::string(kVersionFile));
    if (file == package.files.end()) return std::nullopt;
    try {
        // The bytes are a temporary that lives to the end of this statement, so the view stays
        // valid while FromJson reads it.
        const auto version = UpdateVersion::FromJson(AsText(ReadFile(file->second.path)));
        if (version) return version->Version;
        return std::nullopt;
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(file->second.path.string() + ": " + e.what());
    }
}

// The program gets the paths as its arguments, never through a shell, so no
// file name can turn into a command.
void RunBsdiff(const fs::path& oldFile, const fs::path& newFile, const fs::path& patch) {
    std::vector<std::string> args{"bsdiff", oldFile.string(), newFile.string(), patch.string()};
    std::vector<char*> argv;
    // The pointers reach into the strings in args, which is complete by now and must neither
    // change nor go away before the spawn.
    for (auto& arg : args) argv.push_back(arg.data());
    // The argument list ends at a null pointer, as in execv.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Searches PATH for the program. The error is the return value, not errno.
    if (const int error = ::posix_spawnp(&pid, "bsdiff", nullptr, nullptr, argv.data(), environ))
        throw std::runtime_error("cannot run bsdiff: " + std::string(std::strerror(error)));
    int status = 0;
    // A signal can interrupt the wait before the child has ended; that is no failure, so the wait
    // is repeated.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for bsdiff: " +
                                     std::string(std::strerror(errno)));
    }
    // A child killed by a signal has no exit code, so WIFEXITED has to be tested first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("bsdiff failed on " + newFile.string());
}

// The file as the device rebuilds it from its installed copy, when that
// travels smaller than the file itself; none otherwise.
std::optional<Bytes> SmallerDiff(const DataFile& from, const DataFile& to, const Bytes& toBytes,
                                 const fs::path& patchPath) {
    // An empty side leaves a patch nothing to save, and bsdiff cannot map an empty file.
    if (from.size == 0 || to.size == 0) return std::nullopt;
    RunBsdiff(from.path, to.path, patchPath);
    Bytes diff = ReadFile(patchPath);
    // A tie goes to the whole file: a 4000-byte diff for a 4000-byte file saves nothing and would
    // still have to be applied.
    if (diff.size() >= toBytes.size()) return std::nullopt;
    // What the device will do, done here first: a patch it cannot apply must
    // not leave the build.
    if (Bsdiff40::Apply(ReadFile(from.path), diff) != toBytes)
        throw std::runtime_error("bsdiff made a patch that does not rebuild " + to.path.string());
    return diff;
}

// The optional digests depend on the operation: "A" has only the new one, "M" has both, and "D"
// has neither and a size of 0.
std::shared_ptr<HotfixFileDesc> Describe(const std::string& name, const char* op,
                                         std::optional<std::string> md5,
                                         std::optional<std::string> srcMd5, int32_t size) {
    auto desc = std::make_shared<HotfixFileDesc>();
    desc->file = name;
    desc->op = op;
    desc->md5 = std::move(md5);
    desc->src_md5 = std::move(srcMd5);
    desc->size = size;
    return desc;
}

// The patch's contents, gathered before the archive is written.
struct Patch {
    // Each file from the new package that is in entries also has a description in catalog, but a
    // deleted file has a description only.
    HotfixCatalog catalog;
    std::vector<std::pair<std::string, Bytes>> entries;  // archive name, bytes
    PatchReport report;
};

void AddWhole(Patch& patch, const std::string& name, Bytes bytes) {
    patch.entries.emplace_back(std::string(kDataTree) + name, std::move(bytes));
}

void AddChanged(Patch& patch, const std::string& name, const DataFile& from, const DataFile& to,
                const ScratchFolder& work) {
    Bytes bytes = ReadFile(to.path);
    // Each changed file adds exactly one entry, whole or diff, so the count differs at every call
    // and no two diffs share a name.
    const fs::path diffPath = work / ("diff-" + std::to_string(patch.entries.size()));
    // Describes the finished file in both cases: digest and size are those of the new file, even
    // when only a diff travels. The ".diff" ending of the entry tells them apart.
    patch.catalog.files.push_back(Describe(name, "M", to.md5, from.md5, to.size));
    ++patch.report.modified;
    if (auto diff = SmallerDiff(from, to, bytes, diffPath)) {
        patch.entries.emplace_back(std::string(kDataTree) + name + ".diff", std::move(*diff));
        ++patch.report.diffs;
        return;
    }
    AddWhole(patch, name, std::move(bytes));
}

// Walks the sorted union of both name lists. With a and b in the old package and b and c in the
// new one, a becomes "D", c becomes "A", and b becomes "M" only if its digest or size differs.
// Unchanged files add nothing.
void AddDataFiles(Patch& patch, const Package& from, const Package& to, const ScratchFolder& work) {
    std::set<std::string> names;
    for (const auto& files : {&from.files, &to.files})
        for (const auto& [name, file] : *files) names.insert(name);
    for (const std::string& name : names) {
        const auto before = from.files.find(name);
        const auto after = to.files.find(name);
        if (after == to.files.end()) {
            patch.catalog.files.push_back(Describe(name, "D", std::nullopt, std::nullopt, 0));
            ++patch.report.deleted;
        } else if (before == from.files.end()) {
            patch.catalog.files.push_back(
                Describe(name, "A", after->second.md5, std::nullopt, after->second.size));
            AddWhole(patch, name, ReadFile(after->second.path));
            ++patch.report.added;
        } else if (before->second.md5 != after->second.md5 ||
                   before->second.size != after->second.size) {
            AddChanged(patch, name, before->second, after->second, work);
        }
    }
}

using Change = FileDatabase::FileModifyType;

// The files the patch folder will hold, with the change each one is.
std::map<std::string, Change> Brought(const HotfixCatalog& catalog) {
    // Deleted files are left out, as they have no entry in the new catalogue to mark.
    std::map<std::string, Change> brought;
    for (const auto& name : catalog.GetFileListWithOp("A")) brought[name] = Change::Add;
    for (const auto& name : catalog.GetFileListWithOp("M")) brought[name] = Change::Modify;
    return brought;
}

// NEW's catalogue, with the files the patch brings read from the patch folder.
Bytes AppliedCatalogue(const FileDatabase& source, const std::map<std::string, Change>& brought) {
    FileDatabase applied;
    applied.Version = source.Version;
    applied.AssetPackNames = source.AssetPackNames;
    for (const auto& entry : source.FileDescriptions()) {
        const auto patched = brought.find(entry->Name);
        // A file the patch does not bring keeps the change type it has in the new package's
        // catalogue.
        const Change change = patched == brought.end() ? entry->ModifyType : patched->second;
        auto copy = applied.AddPersistentDataFile(entry->Name, change, entry->MD5, entry->Size);
        // These fields are not among the arguments above, so they are carried over one by one; a
        // new field in the entry type would have to be copied here too.
        copy->PathType = entry->PathType;
        copy->BasePathAssetPack = entry->BasePathAssetPack;
        copy->BasePathWeb = entry->BasePathWeb;
    }
    std::ostringstream out;
    applied.SaveToStream(out);
    const std::string text = std::move(out).str();
    return {text.begin(), text.end()};
}

// Must come after the data files and run once. The catalogue is sent even if no data file changed,
// whole and never as a diff, and is not counted in the report.
void AddCatalogue(Patch& patch, const Package& from, const Package& to) {
    const std::string name(kCatalogueName);
    Bytes bytes = AppliedCatalogue(*to.catalogue, Brought(patch.catalog));
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::runtime_error("the patch's catalogue is too large");
    // This is the digest of the rewritten catalogue, while to_hash is that of the new package's
    // own file. The two differ once an entry's change type was altered.
    patch.catalog.files.push_back(Describe(name, "M", Framework::MD5Utils::GetMD5(bytes),
                                           Framework::MD5Utils::GetMD5(from.catalogueBytes),
                                           static_cast<int32_t>(bytes.size())));
    patch.entries.emplace_back(std::string(kDataTree) + name, std::move(bytes));
}

// Written beside the archive and renamed over it once complete, so a failed
// build leaves an earlier archive as it was.
void WriteArchive(const Patch& patch, const fs::path& archive) {
    // Lies in the archive's own folder, so the rename stays on one file system.
    const fs::path partial = archive.string() + ".partial";
    try {
        auto writer = Orvel::ZipWriter::Create(partial.string());
        writer.Add("hotfix_catalog.json", patch.catalog.ToJson());
        for (const auto& [name, bytes] : patch.entries) writer.Add(name, std::span(bytes));
        // A zip keeps its directory at the end, so the archive has to be closed before it gets its
        // final name.
        writer.Close();
        fs::rename(partial, archive);
    } catch (...) {
        // The overload with an error code does not throw on a file system error, so a failed
        // cleanup cannot hide the error that led here.
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw;
    }
}

}  // namespace

PatchReport BuildPatch(const fs::path& oldPackage, const fs::path& newPackage,
                       const fs::path& archive) {
    // Both packages are read and checked in full before any diff is made, so a stale catalogue is
    // reported early.
    const Package from = ReadPackage(oldPackage);
    const Package to = ReadPackage(newPackage);
    Patch patch;
    patch.catalog.from = VersionOf(from);
    patch.catalog.to = VersionOf(to);
    patch.catalog.from_hash = Framework::MD5Utils::GetMD5(from.catalogueBytes);
    patch.catalog.to_hash = Framework::MD5Utils::GetMD5(to.catalogueBytes);
    {
        // The binary patches are made here.
        const ScratchFolder work(fs::temp_directory_path() / "hosttool-patch-XXXXXX");
        AddDataFiles(patch, from, to, work);
    }
    AddCatalogue(patch, from, to);
    WriteArchive(patch, archive);
    // Taken from the finished file under its final name, so digest and size describe exactly what
    // is shipped.
    patch.report.md5 = Framework::MD5Utils::GetFileMD5(archive.string());
    patch.report.size = fs::file_size(archive);
    return patch.report;
}

}  // namespace Tools
