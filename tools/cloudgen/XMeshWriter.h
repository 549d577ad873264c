// Writes a cloud in the DirectX text mesh format: one Mesh with its MeshNormals.
#pragma once
#include <string>
#include <string_view>

#include "cloudgen/CloudMesh.h"

namespace cloudgen {

// Fixed six-decimal numbers, so the same mesh always gives the same bytes.
std::string writeXMesh(const CloudMesh& mesh, std::string_view name);

}  // namespace cloudgen
