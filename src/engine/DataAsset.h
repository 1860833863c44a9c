#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Matrix4x4.h"
#include "engine/Object.h"

namespace Orvel {

class DataAsset;

// A read-only view of one JSON object of a data asset; valid while the asset
// lives. A key that is absent or null answers the fallback (or an empty
// array); a value of the wrong type throws std::invalid_argument naming the
// asset and the key.
//
// A numeric array is an inline JSON array (numbers; [x, y] pairs for
// Vector2; 16 numbers per matrix, row by row: m00 m01 m02 m03 m10 ...) or a
// reference into the asset's binary companion:
//     {"bin": <byte offset>, "count": <element count>}
// holding little-endian float32 / int32 / int16 values (a Vector2 is two
// float32, a matrix 16 float32 row by row). A reference reaching past the
// companion throws std::invalid_argument.
class DataNode {
public:
    bool Has(std::string_view key) const;

    std::string GetString(std::string_view key, std::string fallback = {}) const;
    float GetFloat(std::string_view key, float fallback = 0) const;
    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    bool GetBool(std::string_view key, bool fallback = false) const;
    // [x, y]
    Vector2 GetVector2(std::string_view key, Vector2 fallback = {}) const;
    // [x, y, width, height]
    Rect GetRect(std::string_view key, Rect fallback = {}) const;

    // A JSON object; nullopt when absent or null.
    std::optional<DataNode> GetNode(std::string_view key) const;
    // An array of objects; a null entry is nullopt.
    std::vector<std::optional<DataNode>> GetNodes(std::string_view key) const;

    std::vector<float> GetFloats(std::string_view key) const;
    std::vector<int32_t> GetInts(std::string_view key) const;
    std::vector<int16_t> GetInt16s(std::string_view key) const;
    std::vector<Vector2> GetVector2s(std::string_view key) const;
    std::vector<Matrix4x4> GetMatrices(std::string_view key) const;

    // Where this node sits in the asset ("SceneCFGData: ShadowCFG"), for
    // error texts of the asset's readers.
    std::string where() const;

private:
    friend class DataAsset;
    // node: the JSON object, kept opaque so that the JSON library stays out
    // of this header.
    DataNode(const DataAsset* asset, const void* node, std::string path)
        : asset_(asset), node_(node), path_(std::move(path)) {}
    const void* Member(std::string_view key) const;
    [[noreturn]] void Fail(std::string_view key, std::string_view problem) const;
    template <class T>
    std::vector<T> Numbers(std::string_view key, const char* what) const;

    const DataAsset* asset_;
    const void* node_;
    std::string path_;
};

// Structured data made by the content tools: a JSON document whose big
// numeric arrays may live in a binary companion (see DataNode). A resource
// type of the content catalogue ("DataAsset"); the bundle entry is the JSON
// file, its companion the entry of the same name with ".bin" added, when
// present. Owned by the engine.
class DataAsset final : public Object {
public:
    // Largest companion accepted.
    static constexpr size_t kMaxCompanionSize = 256u << 20;

    // Throws std::invalid_argument naming what is wrong when the JSON is
    // malformed, nests too deep or its top is not an object.
    static DataAsset* Create(std::string_view json, std::vector<uint8_t> companion = {},
                             std::string name = {});
    ~DataAsset() override;

    DataNode root() const;
    const std::vector<uint8_t>& companion() const { return companion_; }

private:
    friend class DataNode;
    struct Document;

    DataAsset(std::unique_ptr<Document> doc, std::vector<uint8_t> companion, std::string name);

    std::unique_ptr<Document> doc_;
    std::vector<uint8_t> companion_;
};

}  // namespace Orvel
