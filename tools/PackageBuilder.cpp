/*
 * Builds a package folder from content sources in a scratch folder beside the target, then swaps
 * it in by renames. BuildPackage refuses bad arguments and reads the layout before it creates
 * anything. It then either copies a plain content folder or, when there is a layout file, lets
 * BuildGame lay down the source layer, the version file, an optional patch and the catalogue. One
 * PackageReport goes by reference through these steps and gathers the counts. Order matters: the
 * patch is made from two catalogued folders before its archive and offer script join the package,
 * and the final catalogue comes after both.
 */
#include "PackageBuilder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "AddressablesBuilder.h"
#include "CatalogCommand.h"
#include "ScratchFolder.h"
#include "TableCommand.h"
#include "files/update/UpdateVersion.h"
#include "native/NativeLibrary.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace Tools {
namespace {

// The trailing slash is part of the match, so "LuaScripts/Lua2/a.lua" is not taken for a script.
constexpr std::string_view kScriptFolder = "LuaScripts/Lua/";
constexpr const char* kVersionFile = "resVersion/resversion.json";

// The overlay is the resolved folder, not the text from the layout, and it existed when the layout
// was read.
struct PatchLayout {
    std::string version;
    fs::path overlay;
};

// An empty patch means the layout asks for none. When set, its version is newer than the one here;
// ReadLayout enforces that.
struct Layout {
    std::string version;
    std::optional<PatchLayout> patch;
};

// An empty file gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes missing parent folders and replaces an existing file whole, which is how an overlay's
// content wins over files copied from the package.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too: it leaves the stream in a failed state, and the write
    // above then does nothing.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const fs::path& path, const std::string& text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Both ends must match: "LuaScripts/Lua/ui/menu.lua" is a script, while
// "LuaScripts/Lua/menu.lua.bytes" and "other/menu.lua" are copied as they are.
bool IsScript(const std::string& logicalName) {
    return logicalName.starts_with(kScriptFolder) && logicalName.ends_with(".lua");
}

// Rewrites the bytes in place without resizing the vector. The encoder also gets the logical name,
// in its form before ".bytes" is added.
void EncodeScript(const std::string& logicalName, std::vector<uint8_t>& bytes) {
    // The encoder takes a signed 32-bit length, so a larger script is refused before the cast
    // below could change its size.
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        throw std::runtime_error(logicalName + " is too large");
    if (Native::EncodeBytes(logicalName.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())) <
        0)
        throw std::runtime_error("cannot encode " + logicalName + " (is the script key set?)");
}

// Takes the bytes by value because encoding overwrites them. "LuaScripts/Lua/main.lua" lands as
// "LuaScripts/Lua/main.lua.bytes".
void WriteScript(const fs::path& output, const std::string& logicalName,
                 std::vector<uint8_t> bytes) {
    EncodeScript(logicalName, bytes);
    WriteFile(output / (logicalName + ".bytes"), bytes);
}

// Mirrors the tree under output. Folders are made only for the files in them, so an empty source
// folder leaves no trace.
void CopyContent(const fs::path& source, const fs::path& output, PackageReport& report) {
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file()) continue;
        // The generic form has forward slashes, as kScriptFolder does; IsScript depends on that.
        const std::string logicalName = entry.path().lexically_relative(source).generic_string();
        auto bytes = ReadFile(entry.path());
        if (IsScript(logicalName)) {
            WriteScript(output, logicalName, std::move(bytes));
            ++report.scripts;
        } else {
            WriteFile(output / logicalName, bytes);
            ++report.files;
        }
    }
}

// Takes only descriptions directly in the folder, not those in subfolders. "items.json" becomes
// "Config/items.bytes".
void WriteTables(const fs::path& source, const fs::path& output, PackageReport& report) {
    std::vector<fs::path> descriptions;
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            descriptions.push_back(entry.path());
    // Directory iteration has no fixed order. With sorting, the same one of several bad
    // descriptions is reported each time.
    std::sort(descriptions.begin(), descriptions.end());
    for (const fs::path& description : descriptions) {
        const fs::path table = output / "Config" / (description.stem().string() + ".bytes");
        try {
            WriteTableFile(description, table);
        } catch (const std::exception& e) {
            throw std::runtime_error(description.string() + ": " + e.what());
        }
        ++report.tables;
    }
}

// ---- the layout file ----------------------------------------------------

std::string VersionField(const json& object, const char* key, const fs::path& file) {
    // The tests must keep this order: a missing key may not be dereferenced, and get on a value
    // that is no string would throw a JSON error that lacks the file's name.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string() ||
        !UpdateVersion::IsVersionStringValid(found->get<std::string>()))
        throw std::runtime_error(file.string() + ": \"" + key +
                                 "\" must be a version of three numbers, such as \"1.0.0\"");
    return found->get<std::string>();
}

// Without this, a misspelt key such as "pach" would be ignored and the package built without its
// patch.
void RefuseUnknownKeys(const json& object, std::initializer_list<const char*> known,
                       const fs::path& file) {
    for (const auto& item : object.items()) {
        const std::string& key = item.key();
        if (std::none_of(known.begin(), known.end(), [&key](const char* k) { return key == k; }))
            throw std::runtime_error(file.string() + ": unknown key \"" + key + "\"");
    }
}

PatchLayout ReadPatchLayout(const json& patch, const fs::path& source, const fs::path& file) {
    if (!patch.is_object())
        throw std::runtime_error(file.string() + ": \"patch\" must be an object");
    RefuseUnknownKeys(patch, {"version", "overlay"}, file);
    const auto overlay = patch.find("overlay");
    if (overlay == patch.end() || !overlay->is_string() || overlay->get<std::string>().empty())
        throw std::runtime_error(file.string() + ": \"patch\" needs the \"overlay\" folder");
    // Joining with an absolute path yields that path alone, so an overlay can lie outside the
    // sources. BuildPackage therefore checks it against the output separately.
    const fs::path folder = source / overlay->get<std::string>();
    if (!fs::is_directory(folder))
        throw std::runtime_error(file.string() + ": the overlay " + folder.string() +
                                 " is not a folder");
    return {VersionField(patch, "version", file), folder};
}

Layout ReadLayout(const fs::path& source) {
    const fs::path file = source / kPackageLayoutFile;
    const std::vector<uint8_t> bytes = ReadFile(file);
    // The last argument turns parse exceptions off: malformed text comes back as a discarded value
    // and shares the error below with valid JSON that is no object.
    const json layout = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (layout.is_discarded() || !layout.is_object())
        throw std::runtime_error(file.string() + " is not a JSON object");
    RefuseUnknownKeys(layout, {"version", "patch"}, file);
    Layout result{VersionField(layout, "version", file), std::nullopt};
    if (const auto patch = layout.find("patch"); patch != layout.end()) {
        result.patch = ReadPatchLayout(*patch, source, file);
        // The device keeps only a patch newer than its package.
        if (UpdateVersion(result.patch->version).Compare(UpdateVersion(result.version)) <= 0)
            throw std::runtime_error(file.string() + ": the patch's version " +
                                     result.patch->version + " must be newer than " +
                                     result.version);
    }
    return result;
}

// ---- the game folder ----------------------------------------------------

void WriteVersionFile(const fs::path& output, const std::string& version) {
    const UpdateVersion parts(version);
    WriteText(output / kVersionFile, json{{"VersionH", parts.VersionH},
                                          {"VersionM", parts.VersionM},
                                          {"VersionL", parts.VersionL},
                                          {"Version", parts.Version},
                                          {"CommitHash", "unuse"}}
                                         .dump());
}

// One layer of a game folder: its content, tables and (for the first layer
// only) bundles, written over what output already holds.
void AddLayer(const fs::path& layer, const fs::path& output, bool bundlesAllowed,
              PackageReport& report) {
    if (fs::is_directory(layer / "content")) CopyContent(layer / "content", output, report);
    if (fs::is_directory(layer / "tables")) WriteTables(layer / "tables", output, report);
    if (!fs::is_directory(layer / "bundles")) return;
    // Reached only when the layer has a "bundles" folder, so an overlay with one stops the build
    // even if that folder is empty.
    if (!bundlesAllowed)
        throw std::runtime_error(layer.string() + ": a patch overlay cannot hold bundles");
    report.assets += BuildBundles(layer / "bundles", output).assets;
}

// The values are pasted between the quotes without escaping. The version has passed VersionField
// and the archive name is a constant, so a new field with free text would need escaping first.
std::string OfferScript(const std::string& version, const PatchReport& patch) {
    return "-- Written by hosttool package: the patch this package ships, as an update\n"
           "-- server would offer it.\n"
           "return { version = \"" +
           version + "\", archive = \"" + kShippedPatchArchive + "\", md5 = \"" + patch.md5 +
           "\", size = " + std::to_string(patch.size) + " }\n";
}

// Makes the next version as a full copy of the package with the overlay on top, has BuildPatch
// compare the two, and puts the result into the package. On entry current must hold its layer and
// version file but neither the archive nor the offer script, or the patch would have to deal with
// them.
void ShipPatch(const PatchLayout& patch, const fs::path& current, const fs::path& work,
               PackageReport& report) {
    const fs::path next = work / "next";
    // The recursive copy creates next itself but not its missing parents, so work must exist
    // first. The archive is written there as well.
    fs::create_directories(work);
    fs::copy(current, next, fs::copy_options::recursive);
    // Counted apart and then dropped, so the package's report does not include files that exist
    // only in the patched version.
    PackageReport overlay;
    AddLayer(patch.overlay, next, false, overlay);
    // Comes after the overlay, so it replaces both the copied version file and one the overlay may
    // bring.
    WriteVersionFile(next, patch.version);
    // BuildPatch refuses a folder whose catalogue is absent or does not match its files, so both
    // are catalogued after their last change.
    WriteCatalog(current);
    WriteCatalog(next);
    const fs::path archive = work / "updating.zip";
    report.patch = BuildPatch(current, next, archive);
    report.patchVersion = patch.version;
    fs::create_directories((current / kShippedPatchArchive).parent_path());
    // Both paths lie inside the staging folder, so a rename is enough and no copy is made.
    fs::rename(archive, current / kShippedPatchArchive);
    const std::string offer = OfferScript(patch.version, *report.patch);
    // The offer needs the archive's digest and size, so it can only be written once the patch
    // exists. It is encoded like the other scripts and replaces one of the same name from the
    // content.
    WriteScript(current, kShippedPatchOffer, std::vector<uint8_t>(offer.begin(), offer.end()));
    ++report.scripts;
    // Drops the second full copy of the package now; otherwise it would stay on disk until the
    // staging folder goes.
    fs::remove_all(next);
}

void BuildGame(const fs::path& source, const Layout& layout, const fs::path& output,
               const fs::path& work, PackageReport& report) {
    fs::create_directories(output);
    AddLayer(source, output, true, report);
    // Written after the layer, so it wins over a version file that came with the content.
    WriteVersionFile(output, layout.version);
    if (layout.patch) ShipPatch(*layout.patch, output, work, report);
    // Last, so the catalogue lists everything the package holds.
    WriteCatalog(output);
}

// ---- building beside OUT ------------------------------------------------

bool Contains(const fs::path& folder, const fs::path& path) {
    // Purely textual, so both paths should be canonical. For folder "/a/src", "/a/src/out" gives
    // "out" and counts as inside, while "/a/out" gives "../out" and does not. Equal paths give "."
    // and count as inside; paths with no relation give an empty result.
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// Checked both ways: an OUT inside the sources would put the staging folder among the files being
// copied, and sources inside OUT would be moved aside and removed with the old package.
void RefuseOverlap(const fs::path& source, const fs::path& output) {
    // The weak form resolves links in the part of the path that exists and accepts a rest that
    // does not, as OUT may still be missing.
    const fs::path src = fs::weakly_canonical(source);
    const fs::path out = fs::weakly_canonical(output);
    if (src == out || Contains(src, out) || Contains(out, src))
        throw std::runtime_error("the package folder " + output.string() + " and the sources " +
                                 source.string() + " must not overlap");
}

// Script sources: a build writes only their encoded ".lua.bytes" form, so a
// folder holding them is somebody's content, not a package.
bool HoldsScriptSources(const fs::path& folder) {
    // The extension is what follows the last dot, so an encoded "a.lua.bytes" counts as ".bytes"
    // and does not match.
    const fs::path scripts = folder / kScriptFolder;
    if (!fs::is_directory(scripts)) return false;
    for (const auto& entry : fs::recursive_directory_iterator(scripts))
        if (entry.is_regular_file() && entry.path().extension() == ".lua") return true;
    return false;
}

// What an earlier build left: a catalogue or the encoded scripts.
bool IsPackageFolder(const fs::path& folder) {
    if (HoldsScriptSources(folder)) return false;
    // The script folder must do as a sign on its own, because a build from a plain content folder
    // writes no catalogue.
    return fs::exists(folder / "files.dbx") || fs::is_directory(folder / "LuaScripts");
}

// A folder of our own beside OUT, so the finished package moves into place
// by renames on the same file system; removed with whatever is left in it.
class Staging {
public:
    // For "/x/out" the folder is made from "/x/.out.building-XXXXXX". A bare name has an empty
    // parent, for which "." stands in.
    explicit Staging(const fs::path& output)
        : folder_((output.parent_path().empty() ? fs::path(".") : output.parent_path()) /
                  ("." + output.filename().string() + ".building-XXXXXX")) {}

    fs::path operator/(const char* name) const { return folder_ / name; }

    // The earlier OUT steps aside first and comes back when the new one
    // cannot take its place.
    void Commit(const fs::path& built, const fs::path& output) const {
        const fs::path previous = folder_ / "previous";
        // Looks at the link itself, not its target, so a dangling link at OUT is also moved aside.
        // Rename acts on the link in the same way.
        const bool hadOutput = fs::exists(fs::symlink_status(output));
        if (hadOutput) fs::rename(output, previous);
        try {
            fs::rename(built, output);
        } catch (...) {
            // Puts the earlier package back before the error goes on, since the staging folder is
            // about to be removed with all it holds.
            if (hadOutput) fs::rename(previous, output);
            throw;
        }
    }

private:
    ScratchFolder folder_;
};

}  // namespace

// The refusals run before the staging folder is made, so a rejected call leaves nothing behind. An
// exception during the build unwinds through staging, and output is not touched until Commit.
PackageReport BuildPackage(const fs::path& source, const fs::path& requested) {
    // "out/" names the folder "out".
    fs::path output = fs::absolute(requested).lexically_normal();
    // A trailing slash leaves an empty file name: "/x/out/" becomes "/x/out". Staging needs the
    // real name and parent to place its folder beside the output.
    if (output.filename().empty()) output = output.parent_path();
    if (!fs::is_directory(source)) throw std::runtime_error(source.string() + " is not a folder");
    if (!Native::HasScriptKey()) throw std::runtime_error("no script key: set GAMEHOST_SCRIPT_KEY");
    if (fs::exists(output) && !fs::is_directory(output))
        throw std::runtime_error(output.string() + " is not a folder");
    // A build replaces OUT whole: a mistyped OUT must not take a folder of
    // other files with it.
    if (fs::is_directory(output) && !fs::is_empty(output) && !IsPackageFolder(output))
        throw std::runtime_error(output.string() +
                                 " holds files but no package; refusing to replace it");
    RefuseOverlap(source, output);
    std::optional<Layout> layout;
    if (fs::is_regular_file(source / kPackageLayoutFile)) layout = ReadLayout(source);
    // The overlay may lie outside the sources; it is read while OUT is built.
    if (layout && layout->patch) RefuseOverlap(layout->patch->overlay, output);
    const Staging staging(output);
    const fs::path built = staging / "package";
    PackageReport report;
    if (layout) {
        BuildGame(source, *layout, built, staging / "work", report);
    } else {
        fs::create_directories(built);
        CopyContent(source, built, report);
    }
    // After this the earlier package lies in the staging folder and disappears with it on return.
    staging.Commit(built, output);
    return report;
}

}  // namespace Tools
