#include "PackageBuilder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "native/NativeLibrary.h"

namespace fs = std::filesystem;

namespace Tools {
namespace {

constexpr std::string_view kScriptFolder = "LuaScripts/Lua/";

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

bool IsScript(const std::string& logicalName) {
    return logicalName.starts_with(kScriptFolder) && logicalName.ends_with(".lua");
}

void EncodeScript(const std::string& logicalName, std::vector<uint8_t>& bytes) {
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw std::runtime_error(logicalName + " is too large");
    if (Native::EncodeBytes(logicalName.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())) < 0)
        throw std::runtime_error("cannot encode " + logicalName + " (is the script key set?)");
}

}  // namespace

PackageReport BuildPackage(const fs::path& source, const fs::path& output) {
    if (!fs::is_directory(source)) throw std::runtime_error(source.string() + " is not a folder");
    if (!Native::HasScriptKey()) throw std::runtime_error("no script key: set GAMEHOST_SCRIPT_KEY");
    PackageReport report;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file()) continue;
        const std::string logicalName = entry.path().lexically_relative(source).generic_string();
        auto bytes = ReadFile(entry.path());
        if (IsScript(logicalName)) {
            EncodeScript(logicalName, bytes);
            WriteFile(output / (logicalName + ".bytes"), bytes);
            ++report.scripts;
        } else {
            WriteFile(output / logicalName, bytes);
            ++report.files;
        }
    }
    return report;
}

}  // namespace Tools
