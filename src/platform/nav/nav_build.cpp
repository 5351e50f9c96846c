// The Recast pipeline: rasterise the triangles, keep the spans an agent fits on, erode them by
// its radius, split them into regions, trace their outlines into polygons, add height detail,
// then pack the polygons into Detour's tile format.
#include "platform/nav/nav_build.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/nav/nav_internal.h"

namespace engine {

namespace {

// Recast reports through its context; the builder keeps the last error it said.
class BuildContext : public rcContext {
public:
    // Passing true enables logging; with it off, rcContext would not call `doLog` and `last_error`
    // would stay empty.
    BuildContext() : rcContext(true) {}
    std::string last_error;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // A negative length would turn into a huge size in the cast, hence the floor of 0.
        if (category == RC_LOG_ERROR) last_error.assign(msg, static_cast<size_t>(std::max(len, 0)));
    }
};

// Recast objects must go back through their own free functions. Owning them this way lets every
// early return in `build_nav_tile` release whatever has been made so far.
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
    // Recast wants these three in whole cells, rounded to the strict side: height and radius up,
    // climb down. With cells 0.25 wide and high, a height of 1.8 becomes 8 cells, a climb of 0.4
    // becomes 1, and a radius of 0.4 becomes 2.
    c.walkableHeight = static_cast<int>(std::ceil(s.agent_height / c.ch));
    c.walkableClimb = static_cast<int>(std::floor(s.max_climb / c.ch));
    c.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / c.cs));
    // Twelve world units expressed in cells: 48 at a cell size of 0.25.
    c.maxEdgeLen = static_cast<int>(12 / c.cs);
    c.maxSimplificationError = 1.3f;
    // Areas are counted in cells, so their real size grows with the square of `cell_size`: 64
    // cells are 4 square units at 0.25.
    c.minRegionArea = 8 * 8;
    c.mergeRegionArea = 20 * 20;
    c.maxVertsPerPoly = nav_verts_per_polygon;
    c.detailSampleDist = c.cs * 6;
    c.detailSampleMaxError = c.ch;
    // The bounds must be known first, because the grid size is computed from them.
    rcCalcBounds(g.vertices.data(), static_cast<int>(g.vertices.size() / 3), c.bmin, c.bmax);
    rcCalcGridSize(c.bmin, c.bmax, c.cs, &c.width, &c.height);
    return c;
}

// Fills the inside of a convex solid with unwalkable spans, column by column: rasterised
// triangles alone leave a hollow shell, and the floor inside a box would stay walkable under its
// lid. Where the column meets the solid is found from the faces' planes: inside is below every
// upward face and above every downward one.
void fill_solid(rcContext& ctx, rcHeightfield& hf, const NavGeometry& g,
                const NavGeometry::Solid& solid, int merge_threshold) {
    struct Plane {
        float nx, ny, nz, d;  // inside where n . p <= d
    };
    std::vector<Plane> planes;
    // Inverted limits, so that the first vertex replaces them.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int t = solid.first_triangle; t < solid.first_triangle + solid.triangle_count; ++t) {
        const float* v[3];
        for (int k = 0; k < 3; ++k) {
            v[k] =
                &g.vertices[static_cast<size_t>(g.triangles[static_cast<size_t>(t) * 3 + k]) * 3];
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], v[k][a]);
                hi[a] = std::max(hi[a], v[k][a]);
            }
        }
        // The normal's direction follows the triangle's winding. The half-space test below relies
        // on the faces being wound so that normals point out of the solid.
        float e0[3], e1[3], n[3];
        rcVsub(e0, v[1], v[0]);
        rcVsub(e1, v[2], v[0]);
        rcVcross(n, e0, e1);
        float len = std::sqrt(rcVdot(n, n));
        // Its normal has no usable direction and dividing by `len` would blow up. Its vertices
        // have still widened the bounds.
        if (len < 1e-9f) continue;  // a sliver at a pole
        planes.push_back({n[0] / len, n[1] / len, n[2] / len, rcVdot(n, v[0]) / len});
    }
    const float cs = hf.cs, ch = hf.ch;
    // The column range is cut to the grid, so a solid partly outside it cannot index beyond its
    // edges.
    int x0 = std::max(0, static_cast<int>(std::floor((lo[0] - hf.bmin[0]) / cs)));
    int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((hi[0] - hf.bmin[0]) / cs)));
    int z0 = std::max(0, static_cast<int>(std::floor((lo[2] - hf.bmin[2]) / cs)));
    int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((hi[2] - hf.bmin[2]) / cs)));
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            // Each column is sampled at its centre, so one that the solid covers only at the edge
            // may get no fill.
            float px = hf.bmin[0] + (static_cast<float>(x) + 0.5f) * cs;
            float pz = hf.bmin[2] + (static_cast<float>(z) + 0.5f) * cs;
            float bottom = lo[1], top = hi[1];
            for (const Plane& p : planes) {
                // What remains of the plane equation for the height at this column. A face with
                // normal (0.6, 0.8, 0) and d = 2 leaves 1.4 at px = 1, so it caps the column at
                // 1.4 / 0.8 = 1.75.
                float rest = p.d - p.nx * px - p.nz * pz;
                if (std::fabs(p.ny) < 1e-6f) {
                    // A vertical face sets no height limit, only inside or outside. Later faces
                    // can only lower `top` or raise `bottom`, so the column stays empty once it is
                    // marked so.
                    if (rest < 0) bottom = top + 1;  // the column passes beside the solid
                } else if (p.ny > 0) {
                    top = std::min(top, rest / p.ny);
                } else {
                    bottom = std::max(bottom, rest / p.ny);
                }
            }
            if (!(bottom < top)) continue;
            // Heights become cell indices above the grid's floor: with cells 0.25 high, 0.3 to 1.1
            // becomes the span from 1 to 4.
            int smin = static_cast<int>(std::floor((bottom - hf.bmin[1]) / ch));
            int smax = static_cast<int>(std::floor((top - hf.bmin[1]) / ch));
            // Stopping one short of the maximum leaves room for a span of at least one cell, and
            // keeps the limits of the next clamp in order.
            smin = std::clamp(smin, 0, RC_SPAN_MAX_HEIGHT - 1);
            // RC_NULL_AREA is the lowest area id, and Recast keeps the higher id when two merging
            // spans have tops within `merge_threshold`.
            smax = std::clamp(smax, smin + 1, RC_SPAN_MAX_HEIGHT);
            // The solid's own top face keeps its walkable flag when the spans merge.
            rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(smin),
                      static_cast<unsigned short>(smax), RC_NULL_AREA, merge_threshold);
        }
    }
}

std::string failed(BuildContext& ctx, const char* step) {
    std::string why = std::string(step) + " failed";
    if (!ctx.last_error.empty()) why += ": " + ctx.last_error;
    return why;
}

}  // namespace

// `problem` is written only when a step fails. Empty geometry, or ground on which no agent fits,
// returns without a tile and without a problem, so callers can tell the two cases apart.
NavBuildResult build_nav_tile(const NavGeometry& g, const NavBuildSettings& s) {
    NavBuildResult result;
    if (g.empty()) return result;
    BuildContext ctx;
    rcConfig cfg = make_config(g, s);
    // Checked before the height field is allocated, since its memory grows with width times
    // height.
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
    // Zero means unwalkable; the marking call changes only the triangles within the slope limit.
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.vertices.data(), nverts,
                            g.triangles.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, g.vertices.data(), nverts, g.triangles.data(), areas.data(),
                              ntris, *solid, cfg.walkableClimb)) {
        result.problem = failed(ctx, "rasterising");
        return result;
    }
    // Solids are filled before the filters run, so that the filters judge headroom and ledges
    // against solid bodies, not hollow shells.
    for (const auto& part : g.solids) fill_solid(ctx, *solid, g, part, cfg.walkableClimb);
    // Steps up to the climb height stay walkable; ledges and spans without headroom do not.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    // Runs after the low-obstacle filter, which can make spans walkable again and would otherwise
    // undo the ledges removed here.
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        result.problem = failed(ctx, "compacting the height field");
        return result;
    }
    // The compact field now holds all that the later steps need, so the larger structure is freed
    // early.
    solid.reset();
    // The order matters: erosion shrinks the walkable area, the distance field measures what is
    // left, and the regions grow from those distances. The short-circuit stops at the first step
    // that fails.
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
    // Heights are sampled from the compact field, which is why `chf` must live until here.
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh)) {
        result.problem = failed(ctx, "adding height detail");
        return result;
    }
    // Detour refuses to pack a mesh without polygons, so returning here keeps an empty result from
    // being reported as a failure.
    if (pmesh->npolys == 0) return result;  // nothing an agent fits on

    // One area for walkable ground; its flag bit is what area masks select.
    for (int i = 0; i < pmesh->npolys; ++i) {
        pmesh->areas[i] = nav_walkable_area;
        // Detour's default filter passes a polygon only if its flags share a bit with the mask, so
        // a polygon left with no flags could never be chosen.
        pmesh->flags[i] = static_cast<unsigned short>(1u << nav_walkable_area);
    }
    // Zeroed first, so the fields not set below, such as off-mesh links and tile coordinates, mean
    // none or zero. The pointers only borrow from `pmesh` and `dmesh`, which must outlive the
    // packing call.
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
    // These are in world units, unlike the cell counts of the same names in `cfg`.
    p.walkableHeight = s.agent_height;
    p.walkableRadius = s.agent_radius;
    p.walkableClimb = s.max_climb;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    // The bounding-volume tree lets Detour find polygons near a point without scanning the whole
    // tile.
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) {
        result.problem = "packing the polygons failed (too many vertices for one tile?)";
        return result;
    }
    // Detour allocated the buffer, so its bytes are copied into the result and the original goes
    // back through `dtFree`.
    result.tile.assign(data, data + size);
    dtFree(data);
    result.polygons = pmesh->npolys;
    return result;
}

}  // namespace engine
