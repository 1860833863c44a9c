/*
 * Checks how scene settings are read from a JSON text plus a block of raw matrix bytes. Each test
 * hands both to Read, which wraps them in a DataAsset and parses it with
 * SceneCFGData::FromDataAsset. One test follows a full document into its fields, one covers parts
 * that are missing or null, and one feeds in broken documents and matches the text of the
 * exception. The matrices in the full document come from TwoTranslations, so its offsets and
 * counts must fit that buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/DataAsset.h"
#include "engine/EngineFixture.h"
#include "worldmap/SceneCFGData.h"

namespace {

using Orvel::DataAsset;
using Orvel::Matrix4x4;

class SceneCFGDataTest : public EngineTest {
protected:
    // Parses the JSON together with the bytes that its "bin" offsets point into. Tests without
    // matrices leave the companion empty. A refused document leaves here as an exception.
    static std::shared_ptr<const SceneCFGData> Read(const std::string& json,
                                                    std::vector<uint8_t> companion = {}) {
        DataAsset* asset = DataAsset::Create(json, std::move(companion), "World");
        return SceneCFGData::FromDataAsset(*asset);
    }
};

// Two matrices, row by row, little-endian float32.
std::vector<uint8_t> TwoTranslations() {
    std::vector<float> floats;
    // Yields translations (3, 0, 6) and (7, 0, 14), different enough to show which matrix was
    // read. Each takes 16 floats of 4 bytes, so the second starts at byte 64.
    for (float x : {3.0f, 7.0f}) {
        const Matrix4x4 m = Matrix4x4::Translate({x, 0, x * 2});
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) floats.push_back(m.Get(r, c));
    }
    std::vector<uint8_t> bytes(floats.size() * sizeof(float));
    std::memcpy(bytes.data(), floats.data(), bytes.size());
    return bytes;
}

// Lengths that belong together agree here: two texture indices for a count of 2, and three
// idPosList entries for three quadTreePos points. The "bin" values are byte offsets, so 64 skips
// the first matrix. Null entries and a level without lodResName are deliberate input.
constexpr const char* kFull = R"({
  "WorldSize": [-10, -20, 1200, 1300],
  "QuadTreeInfo": [6.9, 3],
  "CollectSceneTrimCFG": {"DataArr": [
    {"ResName": "rock", "templatePath": "Assets/rock.prefab",
     "SceneDataTRS": {"bin": 0, "count": 2}, "texIndexArray": [4, -1],
     "lodInfoArray": [{"cameraHeight": 0, "status": 0, "lodResName": "near"},
                      {"cameraHeight": 300, "status": 2}]},
    null]},
  "ShadowCFG": {"shadowSingleDatas": [
    {"templatePath": "Assets/shadow.prefab", "SceneDataTRS": {"bin": 64, "count": 1},
     "cameraHeight": 400}]},
  "BigMountainCFG": {"quadTreeMaxLevel": 4, "mountainDataList": [
    null,
    {"ResPath": "Assets/peak.prefab", "idList": [0, 0], "TRS": {"bin": 0, "count": 2},
     "quadTreePos": [[1, 2], [3, 4], [5, 6]], "idPosList": [0, 1, 1],
     "lodInfoArray": [{"cameraHeight": 0, "status": 0}]}]}
})";

TEST_F(SceneCFGDataTest, ReadsEveryPartOfTheSceneData) {
    const auto data = Read(kFull, TwoTranslations());
    EXPECT_EQ(data->WorldSize, (Orvel::Rect{-10, -20, 1200, 1300}));
    EXPECT_FLOAT_EQ(data->QuadTreeInfo.x, 6.9f);

    ASSERT_TRUE(data->CollectSceneTrimCFG);
    const auto& kinds = data->CollectSceneTrimCFG->DataArr;
    // A null entry keeps its slot as an empty optional, so later entries don't shift. The size is
    // asserted first because the lines below index and dereference.
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_FALSE(kinds[1].has_value());
    const SceneExportData& rock = *kinds[0];
    EXPECT_EQ(rock.ResName, "rock");
    EXPECT_EQ(rock.templatePath, "Assets/rock.prefab");
    ASSERT_EQ(rock.SceneDataTRS.size(), 2u);
    EXPECT_EQ(rock.SceneDataTRS[1], Matrix4x4::Translate({7, 0, 14}));
    EXPECT_EQ(rock.texIndexArray, (std::vector<int16_t>{4, -1}));
    EXPECT_EQ(rock.lodInfoArray, (std::vector<WorldLodConfig>{{0, 0, "near"}, {300, 2, ""}}));

    ASSERT_TRUE(data->ShadowCFG);
    ASSERT_EQ(data->ShadowCFG->shadowSingleDatas.size(), 1u);
    const auto& shadow = data->ShadowCFG->shadowSingleDatas[0];
    EXPECT_EQ(shadow.templatePath, "Assets/shadow.prefab");
    // Offset 64 with count 1 must give the second matrix alone.
    EXPECT_EQ(shadow.SceneDataTRS, (std::vector<Matrix4x4>{Matrix4x4::Translate({7, 0, 14})}));
    EXPECT_EQ(shadow.cameraHeight, 400);

    ASSERT_TRUE(data->BigMountainCFG);
    EXPECT_EQ(data->BigMountainCFG->quadTreeMaxLevel, 4);
    const auto& mountains = data->BigMountainCFG->mountainDataList;
    ASSERT_EQ(mountains.size(), 2u);
    EXPECT_FALSE(mountains[0].has_value());
    const auto& peak = *mountains[1];
    EXPECT_EQ(peak.ResPath, "Assets/peak.prefab");
    EXPECT_EQ(peak.idList.size(), 2u);
    EXPECT_EQ(peak.TRS.size(), 2u);
    EXPECT_EQ(peak.quadTreePos.size(), 3u);
    EXPECT_EQ(peak.quadTreePos[2].y, 6);
    EXPECT_EQ(peak.idPosList, (std::vector<int32_t>{0, 1, 1}));
    EXPECT_EQ(peak.lodInfoArray.size(), 1u);
}

TEST_F(SceneCFGDataTest, AbsentPartsStayAbsent) {
    // Covers both ways to be absent: ShadowCFG is an explicit null, the other two keys are
    // missing.
    const auto data = Read(R"({"WorldSize": [0, 0, 10, 10], "QuadTreeInfo": [6, 0],
                               "ShadowCFG": null})");
    EXPECT_FALSE(data->CollectSceneTrimCFG);
    EXPECT_FALSE(data->ShadowCFG);
    EXPECT_FALSE(data->BigMountainCFG);
}

TEST_F(SceneCFGDataTest, RefusesDataTheDecorationsCouldNotUseSafely) {
    struct Case {
        const char* json;
        const char* problem;
    };
    // Each document pairs with a fragment of the expected message, so a refusal for another reason
    // is noticed. On the numeric side, 3e9 fits a float but exceeds the int32 maximum of
    // 2147483647, and 1e39 exceeds the largest float, about 3.4e38.
    const Case cases[] = {
        {R"({"QuadTreeInfo": [6, 0], "CollectSceneTrimCFG": {"DataArr": [
             {"SceneDataTRS": [], "texIndexArray": [1]}]}})",
         "texIndexArray has 1 entries for 0"},
        {R"({"QuadTreeInfo": [6, 0], "BigMountainCFG": {"quadTreeMaxLevel": 2, "mountainDataList": [
             {"quadTreePos": [[1, 2]], "idPosList": []}]}})",
         "idPosList has 0 entries for 1"},
        {R"({"QuadTreeInfo": [6, 0], "BigMountainCFG": {"quadTreeMaxLevel": 11}})",
         "quadTreeMaxLevel 11"},
        {R"({"QuadTreeInfo": [6, 0], "BigMountainCFG": {"quadTreeMaxLevel": -1}})",
         "quadTreeMaxLevel -1"},
        {R"({"QuadTreeInfo": [6, 0], "ShadowCFG": {"shadowSingleDatas": [null]}})", "null entry"},
        {R"({"QuadTreeInfo": [6, 0], "CollectSceneTrimCFG": {"DataArr": [
             {"lodInfoArray": [null]}]}})",
         "null entry"},
        {R"({"QuadTreeInfo": [3e9, 0]})", "QuadTreeInfo.x"},
        {R"({"QuadTreeInfo": [6, 0], "WorldSize": [0, 0, 1e39, 1]})", ""},
        {R"({"QuadTreeInfo": [6, 0], "CollectSceneTrimCFG": {"DataArr": [{"ResName": 5}]}})",
         "ResName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            Read(c.json);
            // Reached when Read returns without throwing. The failure is recorded and the loop
            // goes on to the next case.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
}

}  // namespace
