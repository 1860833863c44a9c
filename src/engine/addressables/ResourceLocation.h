#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvel::AddressableAssets {

// Where the address convertor says a bundle is to be read from.
enum class AddressType : int32_t {
    NotExsit = 0,   // no usable location: the bundle has no path
    Local = 1,      // the address is a bundle file on the device, opened unchanged
    AssetPack = 2,  // in an asset pack not yet on the device (base path = pack name)
    Web = 3,        // must be downloaded first (base path = the web base path)
    Inner = 4,      // where the content catalogue says (address = the internal id)
};

// How the bundle loader reads one bundle.
enum class LoadType : int32_t {
    None = 0,    // no path: the load fails
    Local = 1,   // open the file directly
    Web = 2,     // through a web request (not supported by this engine: the load fails)
    Custom = 3,  // download through the convertor, then open the local file
};

// Resource type names of locations, as written in the content catalogue.
namespace ResourceTypes {
inline constexpr const char* GameObject = "GameObject";  // object template ("*.prefab.json")
inline constexpr const char* Sprite = "Sprite";
inline constexpr const char* SpriteAtlas = "SpriteAtlas";
inline constexpr const char* Texture2D = "Texture2D";
inline constexpr const char* TextAsset = "TextAsset";
inline constexpr const char* Material = "Material";
inline constexpr const char* Scene = "Scene";
inline constexpr const char* RenderPipelineAsset = "RenderPipelineAsset";  // "*.pipeline.json"
// JSON data ("*.asset.json") with its big numeric arrays in an optional
// companion entry of the same name plus ".bin".
inline constexpr const char* DataAsset = "DataAsset";
inline constexpr const char* Mesh = "Mesh";                        // "*.mesh.json"
inline constexpr const char* SdfFontAsset = "SdfFontAsset";        // "*.sdffont"
inline constexpr const char* SdfSettings = "SdfSettings";          // "*.sdfsettings"
inline constexpr const char* AssetBundle = "AssetBundle";          // a bundle file
inline constexpr const char* CatalogSettings = "CatalogSettings";  // "aa/settings.json"
inline constexpr const char* ContentCatalog = "ContentCatalog";    // the content catalogue
}  // namespace ResourceTypes

// The catalog's per-bundle record. The three m_ fields are filled from the
// convertor's answer each time the bundle is loaded.
struct AssetBundleRequestOptions {
    uint32_t Crc = 0;  // crc32 of the bundle file; 0 = not checked
    std::string BundleName;
    int64_t BundleSize = 0;
    bool UseWebRequestForLocalBundles = false;  // read local bundles through web requests

    AddressType m_AddressType = AddressType::NotExsit;
    std::string m_BasePath;
    std::string m_Address;
};

// The catalog's record of one resource: an asset entry of the content
// catalogue, a bundle, or one of the catalog's own data files.
class ResourceLocation {
public:
    ResourceLocation(std::string internalId, std::string primaryKey, std::string resourceType,
                     std::shared_ptr<AssetBundleRequestOptions> data = nullptr,
                     std::vector<std::shared_ptr<ResourceLocation>> dependencies = {})
        : internalId_(std::move(internalId)),
          primaryKey_(std::move(primaryKey)),
          resourceType_(std::move(resourceType)),
          data_(std::move(data)),
          dependencies_(std::move(dependencies)) {}

    // Path or name the provider reads (bundles: the file path with
    // "{RuntimePath}" already expanded; the internal-id transform applies on top).
    const std::string& InternalId() const { return internalId_; }
    // The address (assets) or the bundle's name (bundles).
    const std::string& PrimaryKey() const { return primaryKey_; }
    const std::string& ResourceType() const { return resourceType_; }
    // Bundles only: their request options; null for every other location.
    AssetBundleRequestOptions* Data() const { return data_.get(); }
    // For an asset: its own bundle first, then the bundles that one needs.
    const std::vector<std::shared_ptr<ResourceLocation>>& Dependencies() const {
        return dependencies_;
    }

private:
    std::string internalId_;
    std::string primaryKey_;
    std::string resourceType_;
    std::shared_ptr<AssetBundleRequestOptions> data_;
    std::vector<std::shared_ptr<ResourceLocation>> dependencies_;
};

}  // namespace Orvel::AddressableAssets
