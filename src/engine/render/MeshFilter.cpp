/*
 * Takes the mesh from loaded component fields.
 */
#include "engine/render/MeshFilter.h"

namespace Orvel {

void MeshFilter::ApplyFields(const ComponentFields& fields) {
    // An absent key leaves the current mesh in place.
    if (fields.Has("mesh")) mesh_ = fields.GetAsset<Mesh>("mesh");
}

}  // namespace Orvel
