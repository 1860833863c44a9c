/*
 * Writes an old and a new package from in-memory tables, builds the patch between them, and later
 * judges which version a file system serves. WritePackage returns the digests of what it wrote,
 * and these manifests are the expectations that Judge compares with the served bytes. Boot
 * replaces the two singletons, so a judgement made after it reflects what is on disk and not state
 * kept from an earlier start.
 */
#include "PatchedPackages.h"

#include <set>
#include <stdexcept>
#include <vector>

#include "core/Singleton.h"
#include "files/FileDatabase.h"
#include "files/MD5Utils.h"
#include "files/update/GameUpdateMgr.h"

namespace {

using Manifest = PatchedPackages::Manifest;
using Files = std::map<std::string, std::string>;  // logical name → content

// Some kilobytes of table rows: a one-byte edit travels as a ".diff".
std::string Table(char edit) {
    // Multiplying by 7919 modulo 1000 scatters the numbers (0, 919, 838, ...), so the 300 rows all
    // differ. A row takes at least six characters, which puts the text above 1800 characters and
    // index 700 well inside it.
    std::string text;
    for (int row = 0; row < 300; ++row) text += "row " + std::to_string(row * 7919 % 1000) + ";";
    text[700] = edit;
    return text;
}

const Files& OldFiles() {
    static const Files files = {
        {"resVersion/resversion.json",
         R"({"VersionH":"1","VersionM":"2","VersionL":"3","Version":"1.2.3","CommitHash":"c0ffee"})"},
        {"LuaScripts/Lua/main.lua.bytes", "return 1"},
        {"Config/items.bytes", Table('a')},
        {"Config/names.bytes", "alpha"},
        {"Config/retired.bytes", "retired"},
    };
    return files;
}

const Files& NewFiles() {
    static const Files files = [] {
        // Starting from the old files keeps the untouched ones, resversion.json and
        // main.lua.bytes, byte for byte the same, so the patch has no reason to carry them.
        Files next = OldFiles();
        next.erase("Config/retired.bytes");
        next["Config/items.bytes"] = Table('b');
        next["Config/names.bytes"] = "beta gamma delta epsilon";
        next["LuaScripts/Lua/added.lua.bytes"] = "return 2";
        next["Video/intro/clip.bytes"] = "clip";
        return next;
    }();
    return files;
}

// The package folder with its catalogue, digested here on the calling
// thread (the catalogue generator would start workers).
Manifest WritePackage(const std::string& folder, const Files& files) {
    FileDatabase catalogue;
    Manifest manifest;
    // The digest is stored in the manifest before the catalogue entry reads it back, so both hold
    // the same value for a file.
    for (const auto& [name, content] : files) {
        FileSystemFixture::Write(folder, name, content);
        manifest[name] = Framework::MD5Utils::GetMD5(content);
        catalogue.AddPersistentDataFile(name, FileDatabase::FileModifyType::None, manifest[name],
                                        static_cast<int32_t>(content.size()));
    }
    catalogue.SaveToFile(folder + "/files.dbx");
    return manifest;
}

std::string Digest(const std::vector<uint8_t>& bytes) {
    return Framework::MD5Utils::GetMD5(bytes);
}

}  // namespace

// Members are initialised in declaration order, so scratch_ exists before new_ uses it. Both
// packages must be on disk before BuildPatch compares them.
PatchedPackages::PatchedPackages(const FileSystemFixture& files)
    : old_(WritePackage(files.package(), OldFiles())),
      new_(WritePackage(scratch_ / "new", NewFiles())) {
    std::filesystem::create_directories(scratch_ / "server");
    report_ =
        Tools::BuildPatch(files.package(), scratch_ / "new", scratch_ / "server/updating.zip");
}

PatchRoad::Offer PatchedPackages::offer() const {
    return {kPatchVersion, report_.md5, report_.size, scratch_ / "server/updating.zip"};
}

// The update manager initialises before the file system, so that the start-up work on an update is
// done when the catalogues are loaded. References to either instance taken before this call are
// dead afterwards.
void PatchedPackages::Boot() {
    Singleton<Framework::FileSystem>::DestroyInstance();
    Singleton<GameUpdateMgr>::DestroyInstance();
    Singleton<GameUpdateMgr>::Instance()->Initialize();
    if (!Singleton<Framework::FileSystem>::Instance()->Initialize())
        throw std::runtime_error("the file system cannot load its catalogues");
}

std::optional<std::string> PatchedPackages::ServedDigest(const Framework::FileSystem& fileSystem,
                                                         const std::string& name) {
    // A negative length means the file was not found. ReadAllBytes may throw for a file that is
    // not in the catalogue, so IsFileExists is asked before it is called. The bracketed answers
    // can never equal an MD5, so Differences reports them against either version.
    const int32_t lengthEx = fileSystem.ReadAllBytesEx(name, {}, 0, 0);
    if (!fileSystem.IsFileExists(name)) {
        if (lengthEx >= 0) return "<only by local path>";
        return std::nullopt;
    }
    const int32_t length = fileSystem.ReadAllBytes(name, {}, 0, 0);
    if (length < 0 || lengthEx != length) return "<reads disagree on the length>";
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    std::vector<uint8_t> bytesEx(static_cast<size_t>(length));
    if (fileSystem.ReadAllBytes(name, bytes, 0, length) != length ||
        fileSystem.ReadAllBytesEx(name, bytesEx, 0, length) != length)
        return "<short read>";
    if (bytes != bytesEx) return "<reads disagree on the bytes>";
    return Digest(bytes);
}

std::string PatchedPackages::Differences(const Snapshot& served, const Manifest& version) {
    std::string lines;
    for (const auto& [name, digest] : served) {
        const auto expected = version.find(name);
        const std::optional<std::string> wanted =
            expected == version.end() ? std::nullopt : std::optional(expected->second);
        // Two empty optionals compare equal, so a file that is absent and should be absent passes:
        // retired.bytes against the new version, for example.
        if (digest == wanted) continue;
        lines += "  " + name + ": served " + digest.value_or("nothing") + ", expected " +
                 wanted.value_or("nothing") + "\n";
    }
    return lines;
}

PatchedPackages::Served PatchedPackages::Judge(const Framework::FileSystem& fileSystem,
                                               std::string& detail) const {
    // The union of names, seven here, is needed because a file that belongs to one version only
    // must also be checked for absence. With items.bytes new and names.bytes still old, both
    // difference lists have entries and the answer is Mix.
    std::set<std::string> names;
    for (const Manifest* version : {&old_, &new_})
        for (const auto& [name, digest] : *version) names.insert(name);
    Snapshot served;
    for (const std::string& name : names) served[name] = ServedDigest(fileSystem, name);
    const std::string fromOld = Differences(served, old_);
    const std::string fromNew = Differences(served, new_);
    if (fromOld.empty()) {
        detail = "the old version";
        return Served::Old;
    }
    if (fromNew.empty()) {
        detail = "the new version";
        return Served::New;
    }
    detail = "a mix of both versions; against the old one:\n" + fromOld + "against the new one:\n" +
             fromNew;
    return Served::Mix;
}
