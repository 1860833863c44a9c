#pragma once
// `hosttool package SRC OUT`: builds a package folder from content sources.
//
// A plain content folder: scripts under "LuaScripts/Lua/" become encoded
// ".lua.bytes" files, everything else is copied as it is.
//
// A game folder, recognised by its layout file "SRC/package.json":
//
//     {
//       "version": "1.0.0",                       the package's resource version
//       "patch": {"version": "1.0.1",             optional: a patch the package ships
//                 "overlay": "patch"}             the folder of what the patch changes
//     }
//
// beside the folders it builds from, each optional:
//   content/   a plain content folder (scripts, scene files, the launch video, ...)
//   tables/    "<name>.json" table descriptions (TableDescription.h), written as
//              "Config/<name>.bytes"
//   bundles/   asset-bundle sources (AddressablesBuilder.h), written under "aa/"
// The package gets "resVersion/resversion.json" for its version and, last,
// its catalogue "files.dbx" / "files.csv".
//
// With "patch", the next version is the package with the overlay's content/
// and tables/ laid over it (an overlay holds no bundles) and the patch's
// version; the patch archive from this version to the next (PatchBuilder.h)
// ships inside the package as "Patch/updating.zip", together with the script
// module "patch_offer" that tells the scripts what an update server would:
//
//     return { version = "1.0.1", archive = "Patch/updating.zip",
//              md5 = "<32 uppercase hex>", size = <bytes> }
//
// The patch is made before those two files join the package, so it neither
// carries nor deletes them; its "from_hash" names the catalogue the package
// had without them.
//
// OUT is built beside itself and put in place whole: a failure leaves OUT as
// it was, and a success replaces everything OUT held. So OUT must be missing,
// empty or an earlier package: a catalogue or encoded scripts, and no script
// sources ("LuaScripts/Lua/**.lua").
#include <filesystem>
#include <optional>
#include <string>

#include "PatchBuilder.h"

namespace Tools {

struct PackageReport {
    int scripts = 0;
    int files = 0;
    int tables = 0;
    size_t assets = 0;  // in bundles
    // The shipped patch, when the layout asks for one.
    std::optional<PatchReport> patch;
    std::string patchVersion;
};

// The layout file that makes SRC a game folder.
inline constexpr const char* kPackageLayoutFile = "package.json";
// Where a shipped patch travels in the package, and the module describing it.
inline constexpr const char* kShippedPatchArchive = "Patch/updating.zip";
inline constexpr const char* kShippedPatchOffer = "LuaScripts/Lua/patch_offer.lua";

// Throws std::exception with a readable message on any failure (OUT is then
// untouched); the script key must have been set (Native::SetScriptKey)
// before. OUT may neither lie inside SRC or the patch's overlay nor hold
// either.
PackageReport BuildPackage(const std::filesystem::path& source,
                           const std::filesystem::path& output);

}  // namespace Tools
