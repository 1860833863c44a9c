/*
 * Checks how DataAsset reads a JSON document and the binary companion its arrays may point into. A
 * test creates an asset from text and bytes, takes its root node and reads keys through typed
 * getters. Arrays come either inline or as an offset and count into the companion, through the
 * same getters. A missing or null key yields a fallback or an empty result, whereas a value of the
 * wrong type or range throws with the asset, the key and the reason.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/DataAsset.h"
#include "engine/EngineFixture.h"

using namespace Orvel;

namespace {

class DataAssetTest : public EngineTest {
protected:
    // Little-endian bytes of the values, appended.
    template <class T>
    static void Put(std::vector<uint8_t>& bytes, std::initializer_list<T> values) {
        // The bytes are copied out instead of being cast, which works for any plain value type. On
        // a big-endian host they are then mirrored, for four bytes 0 with 3 and 1 with 2, so that
        // the companion has the same layout everywhere.
        for (T v : values) {
            uint8_t raw[sizeof(T)];
            std::memcpy(raw, &v, sizeof(T));
            if constexpr (std::endian::native == std::endian::big)
                for (size_t i = 0; i < sizeof(T) / 2; ++i)
                    std::swap(raw[i], raw[sizeof(T) - 1 - i]);
            bytes.insert(bytes.end(), raw, raw + sizeof(T));
        }
    }

    // Only std::invalid_argument is turned into text; another exception type escapes and fails the
    // test. If nothing is thrown the fixed text comes back, which then fails the caller's searches
    // for the expected words.
    static std::string ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(DataAssetTest, ReadsScalarsNodesAndInlineArrays) {
    DataAsset* asset = DataAsset::Create(R"({
        "name": "world", "scale": 2.5, "count": 7, "on": true, "nothing": null,
        "size": [0, 0, 1200, 1200], "info": [8, 6],
        "child": {"ResName": "tree"}, "list": [{"id": 1}, null, {"id": 3}],
        "floats": [1, 2.5], "ints": [-1, 2147483647], "shorts": [-32768, 32767],
        "points": [[1, 2], [3, 4]],
        "matrices": [1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1]
    })",
                                         {}, "SceneCFGData");
    const DataNode root = asset->root();
    EXPECT_EQ(root.GetString("name"), "world");
    EXPECT_EQ(root.GetFloat("scale"), 2.5f);
    EXPECT_EQ(root.GetInt("count"), 7);
    EXPECT_TRUE(root.GetBool("on"));
    // A key holding null counts as absent, so Has is false and the getter returns the given
    // fallback of 4.
    EXPECT_FALSE(root.Has("nothing"));
    EXPECT_EQ(root.GetInt("nothing", 4), 4);
    EXPECT_EQ(root.GetFloat("absent", 1.5f), 1.5f);
    EXPECT_EQ(root.GetRect("size"), (Rect{0, 0, 1200, 1200}));
    EXPECT_EQ(root.GetVector2("info"), (Vector2{8, 6}));
    ASSERT_TRUE(root.GetNode("child").has_value());
    EXPECT_EQ(root.GetNode("child")->GetString("ResName"), "tree");
    EXPECT_FALSE(root.GetNode("nothing").has_value());
    // The null item keeps its place as an empty optional, so positions in the result match those
    // in the document.
    const auto list = root.GetNodes("list");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->GetInt("id"), 1);
    EXPECT_FALSE(list[1].has_value());
    EXPECT_EQ(list[2]->GetInt("id"), 3);
    EXPECT_EQ(root.GetFloats("floats"), (std::vector<float>{1, 2.5f}));
    // Both ends of the 32-bit range must pass unchanged, as must those of the 16-bit range below.
    EXPECT_EQ(root.GetInts("ints"), (std::vector<int32_t>{-1, 2147483647}));
    EXPECT_EQ(root.GetInt16s("shorts"), (std::vector<int16_t>{-32768, 32767}));
    EXPECT_EQ(root.GetVector2s("points"), (std::vector<Vector2>{{1, 2}, {3, 4}}));
    const auto matrices = root.GetMatrices("matrices");
    ASSERT_EQ(matrices.size(), 1u);
    // The sixteen numbers are read row by row, so the translation is the fourth value of the first
    // three rows: 5, 6 and 7.
    EXPECT_EQ(matrices[0].GetPosition(), (Vector3{5, 6, 7}));
    EXPECT_TRUE(root.GetFloats("absent").empty());
}

TEST_F(DataAssetTest, ReadsArraysFromTheCompanion) {
    // The offsets in the JSON are running byte totals: 8 bytes of floats, 8 of ints, 4 of shorts,
    // 16 of vectors and 64 for the matrix, 100 in all. Changing one block means changing the
    // offsets after it.
    std::vector<uint8_t> bin;
    Put<float>(bin, {1.5f, -2});                                           // 0: floats
    Put<int32_t>(bin, {7, -9});                                            // 8: ints
    Put<int16_t>(bin, {-3, 4});                                            // 16: shorts
    Put<float>(bin, {1, 2, 3, 4});                                         // 20: two Vector2
    Put<float>(bin, {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1});  // 36: a matrix
    // A count is in elements of the type being read, not in bytes or floats: two vectors cover
    // four floats and one matrix covers sixteen. The empty array sits at offset 100, exactly the
    // end, which is still allowed.
    DataAsset* asset = DataAsset::Create(R"({
        "f": {"bin": 0, "count": 2}, "i": {"bin": 8, "count": 2}, "s": {"bin": 16, "count": 2},
        "v": {"bin": 20, "count": 2}, "m": {"bin": 36, "count": 1}, "none": {"bin": 100, "count": 0}
    })",
                                         bin, "big");
    const DataNode root = asset->root();
    EXPECT_EQ(root.GetFloats("f"), (std::vector<float>{1.5f, -2}));
    EXPECT_EQ(root.GetInts("i"), (std::vector<int32_t>{7, -9}));
    EXPECT_EQ(root.GetInt16s("s"), (std::vector<int16_t>{-3, 4}));
    EXPECT_EQ(root.GetVector2s("v"), (std::vector<Vector2>{{1, 2}, {3, 4}}));
    ASSERT_EQ(root.GetMatrices("m").size(), 1u);
    EXPECT_EQ(root.GetMatrices("m")[0].GetPosition(), (Vector3{10, 20, 30}));
    // This is the last of the sixteen floats, so it shows that the matrix was read to its end.
    EXPECT_EQ(root.GetMatrices("m")[0].m33, 1);
    // The companion's bytes read as other types too: nothing is typed there.
    EXPECT_EQ(root.GetInts("f").size(), 2u);
    EXPECT_EQ(root.GetFloats("none").size(), 0u);
}

TEST_F(DataAssetTest, BadArraysAndWrongTypesNameTheAssetAndTheKey) {
    // With 40 bytes, three floats at offset 32 would end at 44, and offset 41 is already outside
    // even with a count of zero. The huge count is 2 to the power 62: times 64 bytes per matrix, a
    // 64-bit product wraps to 0, so the bound must hold without trusting that product.
    std::vector<uint8_t> bin(40);
    DataAsset* asset = DataAsset::Create(R"({
        "past": {"bin": 32, "count": 3}, "offset": {"bin": 41, "count": 0},
        "huge": {"bin": 0, "count": 4611686018427387904}, "neg": {"bin": -1, "count": 1},
        "extra": {"bin": 0, "count": 1, "x": 1}, "text": "a", "num": 1.5, "big": 3000000000,
        "mixed": [1, "a"], "matrix": [1, 2, 3], "pairs": [[1, 2], [3]], "short": [40000],
        "node": [1], "nodes": [{"a": 1}, 2], "rect": [1, 2, 3]
    })",
                                         bin, "cfg");
    // The same key can appear with several getters, because the error depends on the type asked
    // for and not on the value alone. 3000000000 is a whole number but above 2147483647, so it
    // fails as an int32.
    struct Case {
        const char* key;
        std::function<void(const DataNode&)> read;
        const char* says;
    } cases[] = {
        {"past", [](auto& n) { n.GetFloats("past"); }, "reaches past the companion"},
        {"offset", [](auto& n) { n.GetFloats("offset"); }, "reaches past the companion"},
        {"huge", [](auto& n) { n.GetMatrices("huge"); }, "reaches past the companion"},
        {"neg", [](auto& n) { n.GetFloats("neg"); }, "{\"bin\": offset, \"count\": n}"},
        {"extra", [](auto& n) { n.GetFloats("extra"); }, "{\"bin\": offset, \"count\": n}"},
        {"text", [](auto& n) { n.GetFloat("text"); }, "must be a number"},
        {"num", [](auto& n) { n.GetInt("num"); }, "must be an integer"},
        {"big", [](auto& n) { n.GetInt("big"); }, "must be an integer"},
        {"text", [](auto& n) { n.GetBool("text"); }, "must be true or false"},
        {"num", [](auto& n) { n.GetString("num"); }, "must be a string"},
        {"mixed", [](auto& n) { n.GetFloats("mixed"); }, "must be an array of numbers"},
        {"matrix", [](auto& n) { n.GetMatrices("matrix"); }, "not whole groups of 16"},
        {"pairs", [](auto& n) { n.GetVector2s("pairs"); }, "[x, y] pairs"},
        {"short", [](auto& n) { n.GetInt16s("short"); }, "int16"},
        {"node", [](auto& n) { n.GetNode("node"); }, "must be an object"},
        {"nodes", [](auto& n) { n.GetNodes("nodes"); }, "item 1"},
        {"rect", [](auto& n) { n.GetRect("rect"); }, "[x, y, width, height]"},
        {"text", [](auto& n) { n.GetFloats("text"); }, "must be an array of numbers"},
    };
    // Reading happens inside the lambda, since errors come from the getters; creating the asset
    // with these values succeeds.
    for (const auto& c : cases) {
        const std::string error = ErrorOf([&] { c.read(asset->root()); });
        EXPECT_NE(error.find("DataAsset 'cfg'"), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("'") + c.key + "'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // Nested nodes name their place.
    DataAsset* nested = DataAsset::Create(R"({"a": {"b": [{"c": "x"}]}})", {}, "n");
    // The path leads to the node that was read, with the list position in brackets, and leaves the
    // key out.
    const std::string error =
        ErrorOf([&] { nested->root().GetNode("a")->GetNodes("b")[0]->GetInt("c"); });
    EXPECT_NE(error.find("at a.b[0]"), std::string::npos) << error;
}

TEST_F(DataAssetTest, MalformedDocumentsAreRefused) {
    // The brackets balance, so this is well-formed JSON and is refused for its depth of 100 nested
    // arrays alone.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    // The array and the string are valid JSON as well, but a document has to have an object at its
    // root.
    for (const std::string& text :
         {std::string("{"), std::string("[1]"), std::string("\"x\""), "{\"a\": " + deep + "}"})
        EXPECT_THROW(DataAsset::Create(text, {}, "bad"), std::invalid_argument) << text;
}

}  // namespace
