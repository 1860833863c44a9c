#pragma once
// Templates for the world map's instanced decorations, in a bundle of the
// test catalog: a mesh, materials with and without a "DepthPre" pass, and
// object templates carrying (or lacking) a mesh filter and mesh renderer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/CatalogFixture.h"
#include "engine/Matrix4x4.h"
#include "engine/render/CommandBuffer.h"
#include "worldmap/SceneTemplateLoad.h"

class SceneryTest : public CatalogTest {
public:
    // Mesh filter and renderer on the root, material with "DepthPre".
    static constexpr const char* kRock = "Assets/Scenery/rock.prefab";
    // The same with a material whose shader has no "DepthPre" pass.
    static constexpr const char* kFlat = "Assets/Scenery/flat.prefab";
    // The same with "DepthPre" disabled in the material.
    static constexpr const char* kNoDepth = "Assets/Scenery/nodepth.prefab";
    // No mesh components at all.
    static constexpr const char* kBare = "Assets/Scenery/bare.prefab";
    // Mesh filter and renderer on a child only.
    static constexpr const char* kDeep = "Assets/Scenery/deep.prefab";
    static constexpr const char* kMissing = "Assets/Scenery/missing.prefab";

protected:
    void SetUp() override {
        CatalogTest::SetUp();
        const std::string withMesh =
            R"("components": [{"type": "MeshFilter", "fields": {"mesh": {"asset": "Assets/Scenery/rock.mesh"}}},
                              {"type": "MeshRenderer", "fields": {"material": {"asset": "MAT"}}}])";
        auto prefab = [&](const std::string& name, const std::string& material) {
            std::string components = withMesh;
            components.replace(components.find("MAT"), 3, material);
            return R"({"name": ")" + name + R"(", )" + components + "}";
        };
        AddBundle(
            "scenery.bundle",
            {{"rock.mesh.json",
              R"({"vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0], "subMeshes": [[0, 1, 2]]})"},
             {"rock.mat.json", R"({"shader": "World/Scenery", "passes": ["Forward", "DepthPre"]})"},
             {"flat.mat.json", R"({"shader": "World/Flat", "passes": ["Forward"]})"},
             {"nodepth.mat.json",
              R"({"shader": "World/Scenery", "passes": ["Forward", "DepthPre"],
                        "disabledPasses": ["DepthPre"]})"},
             {"rock.prefab.json", prefab("Rock", "Assets/Scenery/rock.mat")},
             {"flat.prefab.json", prefab("Flat", "Assets/Scenery/flat.mat")},
             {"nodepth.prefab.json", prefab("NoDepth", "Assets/Scenery/nodepth.mat")},
             {"bare.prefab.json", R"({"name": "Bare", "children": [{"name": "Child"}]})"},
             {"deep.prefab.json", R"({"name": "Deep", "children": [{"name": "Lod0", )" +
                                      withMesh.substr(0, withMesh.find("MAT")) +
                                      "Assets/Scenery/rock.mat" +
                                      withMesh.substr(withMesh.find("MAT") + 3) + "}]}"}});
        auto add = [&](const std::string& address, const char* type, const std::string& entry) {
            assets_.push_back({address, type, "scenery.bundle", entry, {}, {}});
        };
        add("Assets/Scenery/rock.mesh", "Mesh", "rock.mesh.json");
        add("Assets/Scenery/rock.mat", "Material", "rock.mat.json");
        add("Assets/Scenery/flat.mat", "Material", "flat.mat.json");
        add("Assets/Scenery/nodepth.mat", "Material", "nodepth.mat.json");
        add(kRock, "GameObject", "rock.prefab.json");
        add(kFlat, "GameObject", "flat.prefab.json");
        add(kNoDepth, "GameObject", "nodepth.prefab.json");
        add(kBare, "GameObject", "bare.prefab.json");
        add(kDeep, "GameObject", "deep.prefab.json");
        WriteCatalog();
    }

    // Runs frames until the template load has completed.
    static void PumpLoad(const std::shared_ptr<SceneTemplateLoad>& load, int limit = 30) {
        for (int i = 0; i < limit && load && !load->isDone(); ++i) Frames(1);
    }

    // A placement at ground point (x, z); its matrix is a plain translation.
    static Orvel::Matrix4x4 At(float x, float z) { return Orvel::Matrix4x4::Translate({x, 0, z}); }
    // n placements on a grid of unit cells from (0, 0), rows of `perRow`.
    static std::vector<Orvel::Matrix4x4> Grid(int32_t n, int32_t perRow = 100) {
        std::vector<Orvel::Matrix4x4> out;
        for (int32_t i = 0; i < n; ++i)
            out.push_back(
                At(static_cast<float>(i % perRow) + 0.5f, static_cast<float>(i / perRow) + 0.5f));
        return out;
    }

    static int32_t TotalCount(const Orvel::CommandBuffer& cmd) {
        int32_t total = 0;
        for (const auto& r : cmd.drawInstancedRecords()) total += r.count;
        return total;
    }
    static std::vector<int32_t> Counts(const Orvel::CommandBuffer& cmd) {
        std::vector<int32_t> counts;
        for (const auto& r : cmd.drawInstancedRecords()) counts.push_back(r.count);
        return counts;
    }
};
