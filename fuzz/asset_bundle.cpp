// Feeds each input as a bundle file to the bundle opener, with the right CRC,
// a wrong one and none, and decodes every entry of a bundle that opens as
// each asset type a content catalogue may give it. Refusals are expected: a
// wrong CRC as the CRC error, the rest as ZipError (opening) or
// std::invalid_argument (decoding). A bundle opens alike from memory and in
// place, and an entry that decodes gives an object of the asked type. Each
// input is also tried with the CRCs of its stored entries made right. The
// engine is reset after every input, so nothing carries over between runs.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/RenderPipelineAsset.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"
#include "engine/ZipArchive.h"
#include "engine/addressables/AssetDecoder.h"
#include "engine/addressables/BundleFile.h"
#include "engine/addressables/Crc32.h"
#include "engine/addressables/ResourceLocation.h"

namespace fs = std::filesystem;
using namespace Orvel;
using namespace Orvel::AddressableAssets;

namespace {

// Decoding costs: a bundle with more entries is judged by its first ones.
constexpr size_t kMaxEntries = 16;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "asset_bundle: %s\n", what.c_str());
    std::abort();
}

// A memory-backed file where there is one, removed when the fuzzer exits.
struct WorkFile {
    WorkFile() {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = (base / ("fuzz-asset-bundle-" + std::to_string(::getpid()) + ".bundle")).string();
    }
    ~WorkFile() {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    std::string path;
};

std::optional<ZipReader> Open(const std::string& path, uint32_t crc) {
    try {
        return BundleFile::Open(path, crc);
    } catch (const ZipError&) {
        return std::nullopt;
    } catch (const BundleFile::CrcMismatch& e) {
        Fail(std::string("the right CRC was refused: ") + e.what());
    } catch (const std::exception& e) {
        Fail(std::string("opening raised something other than ZipError: ") + e.what());
    }
}

void CheckWrongCrc(const std::string& path, uint32_t crc) {
    const uint32_t wrong = crc + 1 == 0 ? 1 : crc + 1;  // never 0, which checks nothing
    try {
        (void)BundleFile::Open(path, wrong);
    } catch (const BundleFile::CrcMismatch& e) {
        if (e.expected != wrong || e.found != crc) Fail("the CRC error names other CRCs");
        return;
    } catch (const std::exception& e) {
        Fail(std::string("a wrong CRC raised something other than the CRC error: ") + e.what());
    }
    Fail("a wrong CRC was accepted");
}

void CheckSameEntries(const ZipReader& checked, const ZipReader& inPlace) {
    if (checked.EntryCount() != inPlace.EntryCount())
        Fail("the bundle lists other entries in place than from memory");
    for (size_t i = 0; i < checked.EntryCount(); ++i)
        if (checked.Entry(i).name != inPlace.Entry(i).name ||
            checked.Entry(i).size != inPlace.Entry(i).size)
            Fail("an entry reads otherwise in place than from memory");
}

// The entry's bytes as the decoder may read them, or none.
std::optional<std::vector<uint8_t>> Bytes(const ZipReader& bundle, size_t index) {
    try {
        return bundle.Read(index, AssetDecoder::kMaxEntrySize);
    } catch (const ZipError&) {
        return std::nullopt;
    }
}

struct TypeCase {
    const char* type;
    const char* subName;
};

constexpr TypeCase kCases[] = {
    {ResourceTypes::GameObject, ""},
    {ResourceTypes::Sprite, ""},
    {ResourceTypes::SpriteAtlas, ""},
    {ResourceTypes::SpriteAtlas, "a"},
    {ResourceTypes::Texture2D, ""},
    {ResourceTypes::TextAsset, ""},
    {ResourceTypes::Material, ""},
    {ResourceTypes::Scene, ""},
    {ResourceTypes::RenderPipelineAsset, ""},
};

template <class T>
void ExpectResult(const DecodedAsset& asset, const char* type) {
    if (!dynamic_cast<const T*>(asset.result))
        Fail(std::string("a decoded ") + type + " is an object of another type");
}

void CheckResult(const DecodedAsset& asset, const TypeCase& c, const ZipReader& bundle,
                 const std::string& entry) {
    const std::string_view type = c.type;
    const size_t index = *bundle.Find(entry);
    if (type == ResourceTypes::Scene) {
        const auto bytes = Bytes(bundle, index);
        if (asset.result || !bytes || asset.sceneJson != std::string(bytes->begin(), bytes->end()))
            Fail("a scene does not decode to its entry's text");
        return;
    }
    if (!asset.result || asset.result->IsDestroyed()) Fail("a decoded asset is missing");
    bool owned = false;
    for (const auto& obj : asset.owned) owned = owned || obj.Get() == asset.result;
    if (!owned) Fail("a decoded asset is not among the objects its load owns");
    if (type == ResourceTypes::GameObject) return ExpectResult<GameObject>(asset, c.type);
    if (type == ResourceTypes::Texture2D || (type == ResourceTypes::SpriteAtlas && !*c.subName))
        return ExpectResult<Texture2D>(asset, c.type);
    if (type == ResourceTypes::Sprite || type == ResourceTypes::SpriteAtlas)
        return ExpectResult<Sprite>(asset, c.type);
    if (type == ResourceTypes::Material) return ExpectResult<Material>(asset, c.type);
    if (type == ResourceTypes::RenderPipelineAsset)
        return ExpectResult<RenderPipelineAsset>(asset, c.type);
    ExpectResult<TextAsset>(asset, c.type);
    const auto bytes = Bytes(bundle, index);
    const auto* text = static_cast<const TextAsset*>(asset.result);
    if (!bytes || text->text() != std::string(bytes->begin(), bytes->end()))
        Fail("a text asset does not hold its entry's bytes");
}

void CheckDecodes(const ZipReader& bundle, Transform* templates) {
    for (size_t i = 0; i < bundle.EntryCount() && i < kMaxEntries; ++i) {
        const std::string& entry = bundle.Entry(i).name;
        for (const TypeCase& c : kCases) {
            DecodedAsset asset;
            try {
                asset = AssetDecoder::Decode(bundle, entry, c.type, "", c.subName, templates);
            } catch (const std::invalid_argument&) {
                continue;
            } catch (const std::exception& e) {
                Fail("decoding '" + entry + "' as " + c.type +
                     " raised something other than invalid_argument: " + e.what());
            }
            CheckResult(asset, c, bundle, entry);
            for (auto& obj : asset.owned) Object::DestroyImmediate(obj.Get());
        }
    }
}

void CheckBundle(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const uint32_t crc = Crc32(bytes);
    CheckWrongCrc(path, crc);
    // A CRC of 0 records none: such a bundle is only ever opened in place.
    const std::optional<ZipReader> checked = crc == 0 ? std::nullopt : Open(path, crc);
    const std::optional<ZipReader> inPlace = Open(path, 0);
    if (crc != 0 && checked.has_value() != inPlace.has_value())
        Fail("the bundle opens only one way: from memory or in place");
    if (checked && inPlace) CheckSameEntries(*checked, *inPlace);
    if (inPlace) {
        GameObject* holder = GameObject::Create("templates");
        holder->SetActive(false);
        CheckDecodes(checked ? *checked : *inPlace, holder->transform());
    }
    Engine::Reset();
}

uint32_t Little(std::span<const uint8_t> at, size_t width) {
    uint32_t value = 0;
    for (size_t i = width; i-- > 0;) value = value << 8 | at[i];
    return value;
}

void PutLittle32(std::span<uint8_t> at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Mutations seldom keep an entry's CRC right, and reading an entry with a
// wrong one fails before the decoder sees it: a copy with the CRCs of its
// stored (uncompressed) entries recomputed, in the central directory and the
// local headers, lets the mutations reach the decoders.
std::vector<uint8_t> WithCrcsMadeRight(std::span<const uint8_t> zip) {
    std::vector<uint8_t> out(zip.begin(), zip.end());
    constexpr size_t kEnd = 22, kCentral = 46, kLocal = 30;
    if (out.size() < kEnd) return out;
    const std::span<uint8_t> all(out);
    const size_t end = out.size() - kEnd;  // an archive comment hides the record: left alone
    if (Little(all.subspan(end), 4) != 0x06054b50) return out;
    size_t at = Little(all.subspan(end + 16), 4);
    for (uint32_t n = Little(all.subspan(end + 10), 2); n > 0; --n) {
        if (at > end || end - at < kCentral || Little(all.subspan(at), 4) != 0x02014b50) break;
        const uint32_t size = Little(all.subspan(at + 24), 4);
        const size_t local = Little(all.subspan(at + 42), 4);
        const size_t next = at + kCentral + Little(all.subspan(at + 28), 2) +
                            Little(all.subspan(at + 30), 2) + Little(all.subspan(at + 32), 2);
        const bool stored =
            Little(all.subspan(at + 10), 2) == 0 && Little(all.subspan(at + 20), 4) == size;
        if (stored && local < end && end - local >= kLocal) {
            const size_t data = local + kLocal + Little(all.subspan(local + 26), 2) +
                                Little(all.subspan(local + 28), 2);
            if (data <= end && end - data >= size) {
                const uint32_t crc = Crc32(all.subspan(data, size));
                PutLittle32(all.subspan(at + 16), crc);
                PutLittle32(all.subspan(local + 14), crc);
            }
        }
        at = next;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Debug::SetOutputEnabled(false);
    Engine::Reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const WorkFile work;
    const std::span<const uint8_t> input(data, size);
    CheckBundle(work.path, input);
    const std::vector<uint8_t> fixed = WithCrcsMadeRight(input);
    if (!std::equal(fixed.begin(), fixed.end(), input.begin())) CheckBundle(work.path, fixed);
    return 0;
}
