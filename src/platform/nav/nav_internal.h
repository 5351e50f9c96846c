// Detour's objects as the navigation service holds them. Only the service's own files include
// this header; nothing outside src/platform/nav sees a Recast or Detour type.
#pragma once

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {

constexpr int nav_verts_per_polygon = DT_VERTS_PER_POLYGON;
constexpr unsigned char nav_walkable_area = 0;
// Widest grid the builder makes, cells a side; Detour's one-tile bounding tree is quantised to
// 16 bits, and a grid this size already takes seconds.
constexpr int nav_max_grid_cells = 4096;
// Detour's path search gives up past this many nodes (a partial path then).
constexpr int nav_query_nodes = 4096;

struct NavMeshFree {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct NavQueryFree {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};
struct CrowdFree {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshFree>;
using NavQueryPtr = std::unique_ptr<dtNavMeshQuery, NavQueryFree>;
using CrowdPtr = std::unique_ptr<dtCrowd, CrowdFree>;

// A Detour mesh over a copy of `tile` (checked first with check_nav_tile); null with the reason
// in `problem` when Detour refuses it.
NavMeshPtr make_nav_mesh(const std::vector<unsigned char>& tile, std::string& problem);

}  // namespace engine
