/*
 * Compares the generated vertex buffer with hand-written tables, within a small tolerance for
 * positions and UVs and exactly for z and colours. The index builder gives the matching triangle
 * list for quads of four vertices each.
 */
#pragma once
// Reading vertex buffers and meshes against expected tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "engine/Texture2D.h"
#include "mapui/VertexBuffer.h"

namespace MeshExpect {

constexpr float kTolerance = 1e-4f;

struct Vert {
    float x, y;
    float u, v;
};

inline void ExpectVerts(const MapUI::VertexBuffer& vb, const std::vector<Vert>& want,
                        size_t first = 0) {
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test
    // carries on.
    ASSERT_GE(vb.vertices.size(), first + want.size());
    ASSERT_EQ(vb.uvs.size(), vb.vertices.size());
    ASSERT_EQ(vb.colors.size(), vb.vertices.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const auto& p = vb.vertices[first + i];
        const auto& uv = vb.uvs[first + i];
        EXPECT_NEAR(p.x, want[i].x, kTolerance) << "x of vertex " << first + i;
        EXPECT_NEAR(p.y, want[i].y, kTolerance) << "y of vertex " << first + i;
        EXPECT_EQ(p.z, 0.0f) << "z of vertex " << first + i;
        EXPECT_NEAR(uv.x, want[i].u, kTolerance) << "u of vertex " << first + i;
        EXPECT_NEAR(uv.y, want[i].v, kTolerance) << "v of vertex " << first + i;
    }
}

// An empty buffer passes, so check the vertex count separately.
inline void ExpectAllColors(const MapUI::VertexBuffer& vb, Orvel::Color32 color) {
    for (size_t i = 0; i < vb.colors.size(); ++i) EXPECT_EQ(vb.colors[i], color) << "colour " << i;
}

// Two triangles per quad, quad by quad from `first`.
inline std::vector<int32_t> QuadTriangles(int32_t quads, int32_t first = 0) {
    std::vector<int32_t> t;
    for (int32_t q = 0; q < quads; ++q) {
        // `first` is a vertex index, not a quad index: two quads from 4 give 4,5,6,6,7,4 and then
        // 8,9,10,10,11,8.
        const int32_t i = first + q * 4;
        t.insert(t.end(), {i, i + 1, i + 2, i + 2, i + 3, i});
    }
    return t;
}

}  // namespace MeshExpect
