#pragma once
// What the typed-table tests share: a package folder holding the tables,
// the registry torn down after each test, and the array pools' counts.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TableDescription.h"
#include "config/NativeConfig.h"
#include "config/NativeConfigIntf.h"
#include "config/TypedArrayPool.h"
#include "core/LogCapture.h"
#include "core/Singleton.h"
#include "files/FileSystemFixture.h"

namespace TypedTables {

// Arrays rented from each of the five pools and not given back.
struct PoolCounts {
    int64_t ints = Framework::TypedArrayPool<int32_t>::Shared().Outstanding();
    int64_t longs = Framework::TypedArrayPool<int64_t>::Shared().Outstanding();
    int64_t floats = Framework::TypedArrayPool<float>::Shared().Outstanding();
    int64_t bools = Framework::TypedArrayPool<bool>::Shared().Outstanding();
    int64_t texts = Framework::TypedArrayPool<std::string>::Shared().Outstanding();

    int64_t Total() const { return ints + longs + floats + bools + texts; }
    bool operator==(const PoolCounts&) const = default;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The JSON description a fixture table was written from.
inline Tools::TableDescription Description(const std::string& name) {
    return Tools::TableDescription::Parse(
        ReadFile(std::string(HOST_FIXTURES_DIR) + "/config-typed/" + name + ".json"));
}

class TypedTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        Logic::NativeConfigIntf::DisposeAll();
        Singleton<Framework::NativeConfig>::DestroyInstance();
    }

    // The table written by `hosttool table` at build time, as
    // "Config/<file>.bytes" of the package.
    void Install(const std::string& fixture, const std::string& file) {
        files.Write(files.package(), "Config/" + file + ".bytes",
                    ReadFile(std::string(HOST_CONFIG_TYPED_TABLES) + "/" + fixture + ".bytes"));
    }
    void Install(const std::string& name, const std::vector<uint8_t>& image) {
        files.Write(files.package(), "Config/" + name + ".bytes",
                    std::string(image.begin(), image.end()));
    }

    LogCapture log;
    FileSystemFixture files;
};

inline bool Logged(const LogCapture& log, const std::string& message) {
    for (const LoggedLine& line : log.Lines())
        if (line.message == message) return true;
    return false;
}

}  // namespace TypedTables
