// Host.FileDatabase, its entries, its entry map and its two enums.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/FileDatabase.h"
#include "files/ScriptBindings.h"
#include "native/LuaClass.h"

namespace {

using Entry = FileDatabase::Entry;
using FileDescription = FileDatabase::FileDescription;
using Map = FileDatabase::FileDescriptionMap;
using Database = std::shared_ptr<FileDatabase>;

// Builds the script-side view of the file catalogue in the given Lua environment. A script holds a
// FileDatabase, asks it for its entry map and reads single entries from there, with the two enums
// supplying the values that entries carry. Most members bind straight to the C++ ones; lambdas
// step in where a result has to be copied, an argument may be absent, or a lookup must report both
// a flag and an entry. The map is handed out as a pointer into its catalogue, so its lifetime is
// tied to the catalogue's.
void BindEnums(Lua::Env& env) {
    using P = FileDatabase::PathType;
    // The strings are the names scripts use, the spelling "NotExsit" included, so changing one
    // changes what scripts have to write.
    Lua::Enum(env, "FileDatabase.PathType")
        .value("NotExsit", P::NotExsit)
        .value("BaseContent", P::BaseContent)
        .value("RemoteDebug", P::RemoteDebug)
        .value("AssetPack", P::AssetPack)
        .value("Web", P::Web)
        .value("Mix", P::Mix);
    using M = FileDatabase::FileModifyType;
    Lua::Enum(env, "FileDatabase.FileModifyType")
        .value("None", M::None)
        .value("Add", M::Add)
        .value("Modify", M::Modify)
        .value("Delete", M::Delete);
}

void BindEntry(Lua::Env& env) {
    Lua::Class<FileDescription>(env, "FileDatabase.FileDescription")
        // The entry's key in its catalogues: renaming it would hide it from lookups.
        .property("Name",
                  [](const FileDescription& entry) -> const std::string& { return entry.Name; })
        .property("ModifyType", &FileDescription::ModifyType)
        .property("MD5", &FileDescription::MD5)
        .property("Size", &FileDescription::Size)
        .property("PathType", &FileDescription::PathType)
        .property("BasePathAssetPack", &FileDescription::BasePathAssetPack)
        .property("BasePathWeb", &FileDescription::BasePathWeb);
}

void BindMap(Lua::Env& env) {
    Lua::Class<Map>(env, "FileDatabase.FileDescriptionMap")
        .property("Count", [](const Map& map) { return static_cast<int64_t>(map.size()); })
        .method("ContainsKey",
                [](const Map& map, const std::string& name) { return map.Contains(name); })
        .method("TryGetValue",
                [](const Map& map, const std::string& name, Entry& entry) {
                    // Assigned on a miss as well: the out value becomes null instead of keeping
                    // what the caller passed in, and the returned flag says the same.
                    entry = map.Find(name);
                    return entry != nullptr;
                })
        .property("Keys",
                  [](const Map& map) {
                      // A fresh list on each read, holding copies of the names. Keys and Values
                      // both walk the map in its own order, so position i of one belongs to
                      // position i of the other while the map is unchanged.
                      std::vector<std::string> names;
                      names.reserve(map.size());
                      for (const Entry& entry : map) names.push_back(entry->Name);
                      return names;
                  })
        .property("Values",
                  [](const Map& map) { return std::vector<Entry>(map.begin(), map.end()); });
}

// The map lives inside its catalogue; the script's value shares the catalogue.
// Only the map's reading members are bound, so the const_cast gives scripts
// no way to change it.
std::shared_ptr<Map> ShareEntries(FileDatabase& database) {
    // Aliasing shared_ptr: it points at the map but owns a share of the catalogue, so a script
    // that keeps just the map keeps the whole catalogue alive. shared_from_this needs a catalogue
    // already owned by a shared_ptr and throws std::bad_weak_ptr otherwise.
    return {database.shared_from_this(), const_cast<Map*>(&database.FileDescriptions())};
}

void BindDatabase(Lua::Env& env) {
    Lua::Class<FileDatabase>(env, "FileDatabase")
        .ctor<>()
        .property("IsPatch", &FileDatabase::IsPatch)
        .property("AssetPackNames", &FileDatabase::AssetPackNames)
        .property("Version", &FileDatabase::Version)
        .property("FileDescriptions", &ShareEntries)
        .method("LoadFromFile", &FileDatabase::LoadFromFile)
        .method("SaveToFile", &FileDatabase::SaveToFile)
        .method("SaveToCSV", &FileDatabase::SaveToCSV)
        .method("AddStreamingAssetFile", &FileDatabase::AddStreamingAssetFile)
        .method("AddPersistentDataFile", &FileDatabase::AddPersistentDataFile)
        .method("SetFileMD5Size",
                [](FileDatabase& database, const std::string& name, std::string md5, int32_t size) {
                    return database.SetFileMD5Size(name, std::move(md5), size);
                })
        .method("CompareTo",
                [](const FileDatabase& self, FileDatabase& dest) { return self.CompareTo(dest); })
        .staticFunction("Merge", [](std::optional<Database> source, std::optional<Database> patch) {
            // An absent argument and an empty pointer both reach Merge as nullptr. The raw
            // pointers are borrowed; the two parameters keep their catalogues alive until the call
            // returns.
            return FileDatabase::Merge(source ? source->get() : nullptr,
                                       patch ? patch->get() : nullptr);
        });
}

}  // namespace

void RegisterFileDatabaseBindings(Lua::Env& env) {
    BindEnums(env);
    BindDatabase(env);
    BindEntry(env);
    BindMap(env);
}
