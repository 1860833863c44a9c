/*
 * Converts a patch's catalog between JSON and HotfixCatalog objects. Reading passes the text
 * through FromJson, which hands each list element to ReadEntry; malformed digests stop it, while
 * unsafe file names get through for the merge and copy steps to judge. Writing is stricter: ToJson
 * refuses both before WriteToFile touches the disk. Errors about an entry carry its index, as in
 * files[3], so a bad one can be found in a long list.
 */
#include "files/update/HotfixCatalog.h"

#include <filesystem>
#include <limits>

#include "files/update/AtomicFile.h"
#include "files/update/UpdateException.h"
#include "files/update/UpdateJson.h"

namespace {

constexpr std::string_view kWhat = "hotfix_catalog.json";

std::string EntryWhat(std::size_t index) {
    return std::string(kWhat) + ": files[" + std::to_string(index) + "]";
}

// An absent digest passes; the merge raises later if an entry it has to patch lacks its md5.
void CheckDigest(const char* name, const std::optional<std::string>& digest,
                 const std::string& what) {
    if (digest && !UpdateJson::IsDigestText(*digest))
        UpdateJson::Refuse(what,
                           std::string("member \"") + name + "\" is not 32 hexadecimal characters");
}

std::shared_ptr<HotfixFileDesc> ReadEntry(const UpdateJson::Json& json, std::size_t index) {
    const std::string what = EntryWhat(index);
    if (!json.is_object()) UpdateJson::Refuse(what, "not a JSON object");
    auto entry = std::make_shared<HotfixFileDesc>();
    // Names are the steps' to judge: they refuse the ones leading outside.
    entry->file = UpdateJson::Text(json, "file", what);
    entry->op = UpdateJson::Text(json, "op", what);
    for (auto [name, digest] : {std::pair{"md5", &entry->md5}, {"src_md5", &entry->src_md5}}) {
        *digest = UpdateJson::Text(json, name, what);
        CheckDigest(name, *digest, what);
    }
    // The int32_t maximum goes in as the limit because size is stored in that type. An entry
    // without a size gets 0.
    const auto size = UpdateJson::Count(json, "size", std::numeric_limits<int32_t>::max(), what);
    entry->size = static_cast<int32_t>(size.value_or(0));
    return entry;
}

// An absent value is written as null rather than left out, so the members and their order stay the
// same for every catalog.
void Put(UpdateJson::OrderedJson& json, const char* name, const std::optional<std::string>& text) {
    if (text)
        json[name] = *text;
    else
        json[name] = nullptr;
}

}  // namespace

// Every segment names a step down: ".." would climb out, and "." or an empty
// segment ("a/", "/a") could name the root or a folder instead of a file, which
// the copy would then replace whole. A backslash separates and "C:" names a
// drive on the platforms that have them; no patch archive carries such names.
bool HotfixCatalog::IsSafeFileName(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return false;
    if (name.find('\\') != std::string_view::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    // For "a/b" the first pass checks "a" and moves start to 2, the second finds no slash, checks
    // "b" and accepts. For "a/" start equals the length, where substr still answers an empty
    // segment, so the name is refused; an empty name fails the same way on the first pass.
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        const std::string_view segment = name.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// Works on the path's text alone, without resolving links: "/d/updating/StreamingAssets" gives
// "/d/updating/hotfix_catalog.json", with or without a trailing slash.
std::string HotfixCatalog::PathBeside(const std::string& dataTreeRoot) {
    const std::filesystem::path root = std::filesystem::absolute(dataTreeRoot);
    return (root / ".." / "hotfix_catalog.json").lexically_normal().string();
}

std::shared_ptr<HotfixCatalog> HotfixCatalog::ReadFormFile(const std::string& path) {
    return FromJson(UpdateJson::ReadWholeFile(path));
}

std::shared_ptr<HotfixCatalog> HotfixCatalog::FromJson(std::string_view text) {
    // Callers must test for this null; the merge and the copy both turn it into
    // std::invalid_argument.
    if (text.empty()) return nullptr;
    const UpdateJson::Json object = UpdateJson::ParseObject(text, kWhat);
    auto catalog = std::make_shared<HotfixCatalog>();
    catalog->from = UpdateJson::Text(object, "from", kWhat);
    catalog->from_hash = UpdateJson::Text(object, "from_hash", kWhat);
    catalog->to = UpdateJson::Text(object, "to", kWhat);
    catalog->to_hash = UpdateJson::Text(object, "to_hash", kWhat);
    const auto files = object.find("files");
    if (files == object.end() || files->is_null()) return catalog;
    if (!files->is_array()) UpdateJson::Refuse(kWhat, "member \"files\" must be a list");
    catalog->files.reserve(files->size());
    for (std::size_t i = 0; i < files->size(); ++i)
        catalog->files.push_back(ReadEntry((*files)[i], i));
    return catalog;
}

std::string HotfixCatalog::ToJson() const {
    UpdateJson::OrderedJson json;
    Put(json, "from", from);
    Put(json, "from_hash", from_hash);
    Put(json, "to", to);
    Put(json, "to_hash", to_hash);
    UpdateJson::OrderedJson entries = UpdateJson::OrderedJson::array();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& entry = files[i];
        // Skipped entries still advance i, so an index in an error is the position in files, not
        // in the written list.
        if (!entry) continue;
        // What is written must read back, and nothing the steps would refuse.
        if (entry->size < 0) UpdateJson::Refuse(EntryWhat(i), "negative size");
        if (entry->file && !IsSafeFileName(*entry->file))
            UpdateJson::Refuse(EntryWhat(i),
                               "file name \"" + *entry->file + "\" leaves the patch's folder");
        CheckDigest("md5", entry->md5, EntryWhat(i));
        CheckDigest("src_md5", entry->src_md5, EntryWhat(i));
        UpdateJson::OrderedJson item;
        Put(item, "file", entry->file);
        Put(item, "op", entry->op);
        Put(item, "md5", entry->md5);
        Put(item, "src_md5", entry->src_md5);
        item["size"] = entry->size;
        entries.push_back(std::move(item));
    }
    json["files"] = std::move(entries);
    return UpdateJson::Dump(json, kWhat);
}

void HotfixCatalog::WriteToFile(const std::string& path) const {
    // Built in full first, so a refused entry raises before the write begins.
    const std::string text = ToJson();
    MapDiskFull([&] { AtomicFile::Write(path, text); });
}

std::vector<std::string> HotfixCatalog::GetFileListWithOp(const std::string& op) const {
    std::vector<std::string> names;
    for (const auto& entry : files) {
        // An entry without an op matches no op, and one without a name is dropped silently here,
        // whereas the merge raises for it.
        if (entry && entry->op == op && entry->file) names.push_back(*entry->file);
    }
    return names;
}
