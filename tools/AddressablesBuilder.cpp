/*
 * Packs each direct subfolder of a source folder into one zip bundle and writes a JSON catalog
 * that tells a loader where each asset lies. BuildBundles drives it: ScanBundle turns a folder
 * into a SourceBundle, the label and dependency maps are checked against what was scanned, and
 * only then are the bundles written and measured. Because scanning and name checks come before the
 * output folder is created, a bad source tree fails with nothing written. Errors travel as
 * exceptions whose message names the offending file or name.
 */
#include "AddressablesBuilder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

#include "engine/ZipArchive.h"
#include "engine/addressables/Crc32.h"
#include "engine/addressables/SpriteList.h"

namespace Tools {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Tested before TypeOf is asked, since the plain .json rule there would turn a sprite list into a
// TextAsset.
constexpr const char* kAtlasList = ".spriteatlas.json";

struct SourceAsset {
    std::string address;
    std::string type;
    fs::path file;
};

// Files in assets get a catalog entry and a place in the archive; extraEntries, which pair an
// entry name with a source file, get only the place in the archive.
struct SourceBundle {
    std::string folder;
    std::vector<SourceAsset> assets;
    std::vector<std::pair<std::string, fs::path>> extraEntries;  // atlas sprite lists
};

bool EndsWith(const std::string& s, std::string_view suffix) {
    // The size test comes first because the unsigned subtraction would wrap for a name shorter
    // than the suffix.
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The order of the tests matters: the compound suffixes must precede .json, so that
// "hero.prefab.json" is a GameObject while "hero.json" is a TextAsset. The match is case
// sensitive, and an empty result makes ScanBundle fail the build.
std::string TypeOf(const std::string& name) {
    if (EndsWith(name, ".prefab.json")) return "GameObject";
    if (EndsWith(name, ".scene.json") || EndsWith(name, ".orvel")) return "Scene";
    if (EndsWith(name, ".pipeline.json")) return "RenderPipelineAsset";
    if (EndsWith(name, ".mat.json")) return "Material";
    if (EndsWith(name, ".png")) return "Texture2D";
    if (EndsWith(name, ".spriteatlas")) return "SpriteAtlas";
    if (EndsWith(name, ".sdffont")) return "SdfFontAsset";
    if (EndsWith(name, ".sdfsettings")) return "SdfSettings";
    if (EndsWith(name, ".txt") || EndsWith(name, ".bytes") || EndsWith(name, ".json"))
        return "TextAsset";
    return {};
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + file.string() + "'");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A broken list (a polygon outside its sprite, an index naming no point)
// fails the build instead of the first load of one of its sprites.
void CheckSpriteList(const fs::path& list) {
    try {
        Orvel::AddressableAssets::ParseSpriteList(ReadFile(list));
    } catch (const std::invalid_argument& e) {
        // Rethrown with the path added, because the parser is given only the text and cannot say
        // which file was at fault.
        throw std::runtime_error("the sprite list '" + list.string() + "': " + e.what());
    }
}

// "<font>.sdffont.page<i>.png": an atlas page, taken with its font.
bool IsFontPage(const std::string& name) {
    // Without this test a page would pass TypeOf as a Texture2D and get a catalog entry of its
    // own.
    return name.find(".sdffont.page") != std::string::npos && EndsWith(name, ".png");
}

json ReadJsonObject(const fs::path& file, const char* what) {
    // The false argument turns off parse exceptions, so malformed text comes back as a discarded
    // value and shares the error below.
    json root = json::parse(ReadFile(file), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        throw std::runtime_error(std::string("the ") + what + " '" + file.string() +
                                 "' is not a JSON object");
    return root;
}

// A missing or null key counts as an empty list; any other value that is not an array of strings
// throws.
std::vector<std::string> NameList(const json& root, const char* key, const fs::path& file) {
    std::vector<std::string> names;
    auto it = root.find(key);
    if (it == root.end() || it->is_null()) return names;
    if (!it->is_array())
        throw std::runtime_error("'" + file.string() + "': \"" + key + "\" is not a list of names");
    for (const json& v : *it) {
        if (!v.is_string())
            throw std::runtime_error("'" + file.string() + "': \"" + key +
                                     "\" holds something other than a name");
        names.push_back(v.get<std::string>());
    }
    return names;
}

// A font's pages go into the bundle beside it; the fonts it and text
// settings name must be in the same bundle, where the engine reads them.
void AddFontFiles(const fs::path& folder, const fs::path& file, const std::string& address,
                  const std::string& type, SourceBundle& bundle) {
    const json root = ReadJsonObject(file, type == "SdfFontAsset" ? "font" : "text settings");
    // Font names are resolved from the bundle folder, not from the file that names them, so a
    // nested font is written "fonts/a.sdffont". Atlas pages below are resolved beside their font
    // instead.
    auto needFont = [&](const std::string& name) {
        if (name.empty() || !EndsWith(name, ".sdffont") || !fs::is_regular_file(folder / name))
            throw std::runtime_error("'" + file.string() + "' names the font '" + name +
                                     "', which is not in its bundle folder");
    };
    if (type == "SdfSettings") {
        if (auto it = root.find("defaultFontAsset"); it != root.end() && !it->is_null()) {
            if (!it->is_string())
                throw std::runtime_error("'" + file.string() +
                                         "': \"defaultFontAsset\" is not a name");
            // An empty default font name is accepted as none, whereas an empty name in a fallback
            // list is rejected by needFont.
            if (!it->get_ref<const std::string&>().empty()) needFont(it->get<std::string>());
        }
        for (const auto& name : NameList(root, "fallbackFontAssets", file)) needFont(name);
        return;
    }
    for (const auto& name : NameList(root, "fallbacks", file)) needFont(name);
    // Keeps the folder part of the address: "fonts/a.sdffont" gives "fonts/". With no slash rfind
    // returns npos, and adding 1 wraps to 0, which gives an empty prefix.
    const std::string prefix = address.substr(0, address.rfind('/') + 1);
    for (const auto& page : NameList(root, "atlasPages", file)) {
        const fs::path pageFile = file.parent_path() / page;
        // A slash is refused so that a page always lies directly beside its font, both on disk and
        // in the archive.
        if (page.find('/') != std::string::npos || !fs::is_regular_file(pageFile))
            throw std::runtime_error("the font '" + file.string() + "' has no atlas page '" +
                                     pageFile.string() + "'");
        bundle.extraEntries.emplace_back(prefix + page, pageFile);
    }
}

SourceBundle ScanBundle(const fs::path& folder) {
    SourceBundle bundle{folder.filename().string(), {}, {}};
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
            files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting keeps the order of archive and catalog
    // entries stable between builds.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        // The bundle folder's own name is not part of the address: "icons/a.png" in two folders is
        // the same address, which BuildBundles rejects.
        const std::string address = fs::relative(file, folder).generic_string();
        if (EndsWith(address, kAtlasList)) continue;  // taken with its atlas
        if (IsFontPage(address)) continue;            // taken with its font
        const std::string type = TypeOf(address);
        if (type.empty())
            throw std::runtime_error("'" + file.string() + "' is of no known asset type");
        if (type == "SpriteAtlas") {
            const fs::path list = file.string() + ".json";
            if (!fs::is_regular_file(list))
                throw std::runtime_error("the sprite atlas '" + file.string() +
                                         "' has no sprite list '" + list.string() + "'");
            CheckSpriteList(list);
            bundle.extraEntries.emplace_back(address + ".json", list);
        }
        if (type == "SdfFontAsset" || type == "SdfSettings")
            AddFontFiles(folder, file, address, type, bundle);
        bundle.assets.push_back({address, type, file});
    }
    return bundle;
}

// A missing file means an empty map. Every value is checked to be a list of strings here, so
// callers can convert the items without further tests.
json ReadOptionalMap(const fs::path& file) {
    if (!fs::exists(file)) return json::object();
    json map = json::parse(ReadFile(file), nullptr, false);
    if (map.is_discarded() || !map.is_object())
        throw std::runtime_error("'" + file.string() + "' is not a JSON object");
    for (const auto& [key, list] : map.items()) {
        const bool names =
            list.is_array() &&
            std::all_of(list.begin(), list.end(), [](const json& v) { return v.is_string(); });
        if (!names)
            throw std::runtime_error("'" + file.string() + "': \"" + key +
                                     "\" is not a list of names");
    }
    return map;
}

void WriteBundle(const SourceBundle& bundle, const fs::path& path) {
    auto zip = Orvel::ZipWriter::Create(path.string());
    for (const auto& asset : bundle.assets)
        zip.Add(asset.address, std::string_view(ReadFile(asset.file)));
    for (const auto& [name, file] : bundle.extraEntries)
        zip.Add(name, std::string_view(ReadFile(file)));
    // Closed before returning, because BuildBundles reads the finished file back at once.
    zip.Close();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing here brings a failed open or write to light; the stream's destructor would swallow
    // the error.
    if (!out.flush()) throw std::runtime_error("cannot write '" + path.string() + "'");
}

}  // namespace

BundlesReport BuildBundles(const fs::path& source, const fs::path& out) {
    if (!fs::is_directory(source))
        throw std::runtime_error("'" + source.string() + "' is not a folder");
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.is_directory()) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());

    std::vector<SourceBundle> bundles;
    // Shared by all bundles, so an address is unique across the whole catalog. Sprite lists and
    // font pages are not in it, so labels.json cannot name them.
    std::set<std::string> addresses;
    for (const fs::path& folder : folders) {
        bundles.push_back(ScanBundle(folder));
        for (const auto& asset : bundles.back().assets)
            if (!addresses.insert(asset.address).second)
                throw std::runtime_error("the address '" + asset.address + "' is in two bundles");
    }
    const json labels = ReadOptionalMap(source / "labels.json");
    const json dependencies = ReadOptionalMap(source / "dependencies.json");
    for (const auto& [address, _] : labels.items())
        if (!addresses.count(address))
            throw std::runtime_error("labels.json names the unknown address '" + address + "'");
    std::set<std::string> folderNames;
    for (const auto& b : bundles) folderNames.insert(b.folder);
    auto checkFolder = [&](const std::string& name) {
        if (!folderNames.count(name))
            throw std::runtime_error("dependencies.json names the unknown bundle folder '" + name +
                                     "'");
    };
    // Both keys and listed names are bare folder names, without the .bundle ending that the
    // catalog adds.
    for (const auto& [folder, list] : dependencies.items()) {
        checkFolder(folder);
        for (const auto& name : list) checkFolder(name.get<std::string>());
    }

    const fs::path aa = out / "aa";
    fs::create_directories(aa);
    json catalog = {{"bundles", json::array()}, {"entries", json::array()}};
    BundlesReport report;
    for (const SourceBundle& bundle : bundles) {
        const std::string name = bundle.folder + ".bundle";
        const fs::path path = aa / name;
        WriteBundle(bundle, path);
        // The checksum and size must describe the archive as it lies on disk, so it is read back
        // only after WriteBundle.
        const std::string bytes = ReadFile(path);
        catalog["bundles"].push_back(
            {{"name", name},
             {"internalId", "{RuntimePath}/" + name},
             {"crc", Orvel::AddressableAssets::Crc32(
                         {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})},
             {"size", bytes.size()}});
        json deps = json::array();
        // The contains test is needed because operator[] on a const json object must not be given
        // a missing key. With "ui": ["common"], every entry of the ui bundle lists
        // "common.bundle".
        if (dependencies.contains(bundle.folder))
            for (const auto& d : dependencies[bundle.folder])
                deps.push_back(d.get<std::string>() + ".bundle");
        for (const SourceAsset& asset : bundle.assets)
            catalog["entries"].push_back({{"address", asset.address},
                                          {"type", asset.type},
                                          {"bundle", name},
                                          {"entry", asset.address},
                                          {"labels", labels.value(asset.address, json::array())},
                                          {"dependencies", deps}});
        ++report.bundles;
        report.assets += bundle.assets.size();
    }
    // Written after the loop, so the catalog lists only bundles that were completed.
    WriteText(aa / "catalog.json", catalog.dump(1));
    WriteText(aa / "settings.json", json{{"catalog", "catalog.json"}}.dump());
    return report;
}

// Expects the source folder, then the output folder; at() throws when either is missing, and
// further arguments are ignored.
int RunBundlesCommand(const std::vector<std::string>& args) {
    const BundlesReport report = BuildBundles(args.at(0), args.at(1));
    std::printf("bundles: %zu assets in %zu bundles written to %s/aa\n", report.assets,
                report.bundles, args.at(1).c_str());
    return 0;
}

}  // namespace Tools
