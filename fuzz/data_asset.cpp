// Feeds each input to the data-asset reader: the bytes up to the first NUL
// are the JSON document, the rest its binary companion. Every key of every
// object is read with every getter, nested objects and arrays of objects
// too. Refusals are expected; anything else (a crash, a read past the
// companion, another exception) is a fault.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DataAsset.h"
#include "engine/Debug.h"
#include "engine/Engine.h"

using namespace Orvel;

namespace {

const char* const kKeys[] = {"a", "b", "f", "m", "v", "n", "list", "data", "WorldSize"};

template <class Read>
void Try(Read read) {
    try {
        read();
    } catch (const std::invalid_argument&) {
    }
}

void ReadAll(const DataNode& node, int depth) {
    for (const char* key : kKeys) {
        Try([&] { (void)node.Has(key); });
        Try([&] { (void)node.GetString(key); });
        Try([&] { (void)node.GetFloat(key); });
        Try([&] { (void)node.GetInt(key); });
        Try([&] { (void)node.GetBool(key); });
        Try([&] { (void)node.GetVector2(key); });
        Try([&] { (void)node.GetRect(key); });
        Try([&] { (void)node.GetFloats(key); });
        Try([&] { (void)node.GetInts(key); });
        Try([&] { (void)node.GetInt16s(key); });
        Try([&] { (void)node.GetVector2s(key); });
        Try([&] { (void)node.GetMatrices(key); });
        if (depth >= 4) continue;
        Try([&] {
            if (auto child = node.GetNode(key)) ReadAll(*child, depth + 1);
        });
        Try([&] {
            for (const auto& item : node.GetNodes(key))
                if (item) ReadAll(*item, depth + 1);
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Debug::SetOutputEnabled(false);
    Engine::Reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t nul = all.find('\0');
    const std::string_view json = all.substr(0, nul);
    std::vector<uint8_t> companion;
    if (nul != std::string_view::npos) companion.assign(data + nul + 1, data + size);
    try {
        DataAsset* asset = DataAsset::Create(json, std::move(companion), "fuzz");
        ReadAll(asset->root(), 0);
    } catch (const std::invalid_argument&) {
    }
    Engine::Reset();
    return 0;
}
