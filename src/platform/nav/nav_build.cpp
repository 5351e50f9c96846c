// The Recast pipeline: rasterise the triangles, keep the spans an agent fits on, erode them by
// its radius, split them into regions, trace their outlines into polygons, add height detail,
// then pack the polygons into Detour's tile format.
#include "platform/nav/nav_build.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <cmath>
#include <memory>

#include "platform/nav/nav_internal.h"

namespace engine {

namespace {

// Recast reports through its context; the builder keeps the last error it said.
class BuildContext : public rcContext {
public:
    BuildContext() : rcContext(true) {}
    std::string last_error;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) last_error.assign(msg, static_cast<size_t>(std::max(len, 0)));
    }
};

template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail =
    std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

rcConfig make_config(const NavGeometry& g, const NavBuildSettings& s) {
    rcConfig c{};
    c.cs = s.cell_size;
    c.ch = s.cell_height;
    c.walkableSlopeAngle = s.max_slope;
    c.walkableHeight = static_cast<int>(std::ceil(s.agent_height / c.ch));
    c.walkableClimb = static_cast<int>(std::floor(s.max_climb / c.ch));
    c.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / c.cs));
    c.maxEdgeLen = static_cast<int>(12 / c.cs);
    c.maxSimplificationError = 1.3f;
    c.minRegionArea = 8 * 8;
    c.mergeRegionArea = 20 * 20;
    c.maxVertsPerPoly = nav_verts_per_polygon;
    c.detailSampleDist = c.cs * 6;
    c.detailSampleMaxError = c.ch;
    rcCalcBounds(g.vertices.data(), static_cast<int>(g.vertices.size() / 3), c.bmin, c.bmax);
    rcCalcGridSize(c.bmin, c.bmax, c.cs, &c.width, &c.height);
    return c;
}

std::string failed(BuildContext& ctx, const char* step) {
    std::string why = std::string(step) + " failed";
    if (!ctx.last_error.empty()) why += ": " + ctx.last_error;
    return why;
}

}  // namespace

NavBuildResult build_nav_tile(const NavGeometry& g, const NavBuildSettings& s) {
    NavBuildResult result;
    if (g.empty()) return result;
    BuildContext ctx;
    rcConfig cfg = make_config(g, s);
    if (cfg.width > nav_max_grid_cells || cfg.height > nav_max_grid_cells) {
        result.problem = "the static geometry is " + std::to_string(cfg.width) + " x " +
                         std::to_string(cfg.height) + " cells, more than " +
                         std::to_string(nav_max_grid_cells) + " a side; raise cell_size";
        return result;
    }
    const int nverts = static_cast<int>(g.vertices.size() / 3);
    const int ntris = g.triangle_count();

    Heightfield solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch)) {
        result.problem = failed(ctx, "making the height field");
        return result;
    }
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.vertices.data(), nverts,
                            g.triangles.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, g.vertices.data(), nverts, g.triangles.data(), areas.data(),
                              ntris, *solid, cfg.walkableClimb)) {
        result.problem = failed(ctx, "rasterising");
        return result;
    }
    // Steps up to the climb height stay walkable; ledges and spans without headroom do not.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        result.problem = failed(ctx, "compacting the height field");
        return result;
    }
    solid.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        result.problem = failed(ctx, "building regions");
        return result;
    }
    ContourSet contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
        result.problem = failed(ctx, "tracing outlines");
        return result;
    }
    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) {
        result.problem = failed(ctx, "making polygons");
        return result;
    }
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh)) {
        result.problem = failed(ctx, "adding height detail");
        return result;
    }
    if (pmesh->npolys == 0) return result;  // nothing an agent fits on

    // One area for walkable ground; its flag bit is what area masks select.
    for (int i = 0; i < pmesh->npolys; ++i) {
        pmesh->areas[i] = nav_walkable_area;
        pmesh->flags[i] = static_cast<unsigned short>(1u << nav_walkable_area);
    }
    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    p.walkableHeight = s.agent_height;
    p.walkableRadius = s.agent_radius;
    p.walkableClimb = s.max_climb;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) {
        result.problem = "packing the polygons failed (too many vertices for one tile?)";
        return result;
    }
    result.tile.assign(data, data + size);
    dtFree(data);
    result.polygons = pmesh->npolys;
    return result;
}

}  // namespace engine
