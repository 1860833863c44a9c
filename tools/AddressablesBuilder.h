#pragma once
// `hosttool bundles SRC OUT`: asset bundles and their content catalogue for
// the engine's asset-bundle catalog.
//
// Every folder directly under SRC becomes the bundle "<folder>.bundle"; every
// file below it is an asset whose address (and entry name in the bundle) is
// its path relative to that folder. The type follows the name:
//   *.prefab.json GameObject, *.scene.json and *.orvel Scene, *.mat.json
//   Material, *.pipeline.json RenderPipelineAsset,
//   *.png Texture2D, *.spriteatlas SpriteAtlas (its sprite list
//   "*.spriteatlas.json", with each sprite's rect and optional polygon, is
//   checked and goes into the bundle beside it; see
//   engine/addressables/SpriteList.h), *.sdffont SdfFontAsset (its atlas
//   pages "*.sdffont.page<i>.png" go into the bundle beside it),
//   *.sdfsettings SdfSettings (engine/text/SdfAssetFile.h; the fonts either
//   names must be in the same bundle folder), *.txt / *.bytes / other *.json
//   TextAsset.
// Optional SRC/labels.json {"<address>": ["label", ...]} labels assets;
// optional SRC/dependencies.json {"<folder>": ["<other folder>", ...]} makes
// every asset of a bundle need the other bundles.
// Written: OUT/aa/<folder>.bundle, OUT/aa/catalog.json, OUT/aa/settings.json.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace Tools {

struct BundlesReport {
    size_t bundles = 0;
    size_t assets = 0;
};

// Throws std::exception with a readable message (an unknown file type, a
// missing or malformed sprite list, a malformed labels or dependencies file, a label or
// dependency naming nothing); nothing is written then.
BundlesReport BuildBundles(const std::filesystem::path& source, const std::filesystem::path& out);

// The subcommand: args = {SRC, OUT}; prints a one-line report.
int RunBundlesCommand(const std::vector<std::string>& args);

}  // namespace Tools
