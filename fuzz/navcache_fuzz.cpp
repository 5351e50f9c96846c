// Any bytes given to the navigation mesh cache reader are refused with a reason or give a mesh
// that Detour can load and search without reading outside its tile. The first byte picks the
// form: 0, a whole cache file as found on disk; 1, a tile in a sound envelope (right hash,
// size and checksum), so that the checks inside the tile are reached.
#include <recastnavigation/DetourNavMeshQuery.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/nav/nav_cache.h"
#include "platform/nav/nav_internal.h"

namespace {

// Searches the loaded mesh the way agents and queries do.
void search(const dtNavMesh& mesh) {
    const dtMeshTile* tile = mesh.getTile(0);
    if (!tile || !tile->header) __builtin_trap();
    engine::NavQueryPtr query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(&mesh, 256))) return;
    dtQueryFilter filter;
    const float* lo = tile->header->bmin;
    const float* hi = tile->header->bmax;
    float centre[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    float half[3] = {(hi[0] - lo[0]) / 2 + 1, (hi[1] - lo[1]) / 2 + 1, (hi[2] - lo[2]) / 2 + 1};
    dtPolyRef a = 0, b = 0;
    float pa[3], pb[3];
    query->findNearestPoly(lo, half, &filter, &a, pa);
    query->findNearestPoly(centre, half, &filter, &b, pb);
    if (!a || !b) return;
    dtPolyRef path[64];
    int count = 0;
    if (dtStatusFailed(query->findPath(a, b, pa, pb, &filter, path, &count, 64)) || count == 0)
        return;
    float corners[16 * 3];
    int ncorners = 0;
    query->findStraightPath(pa, pb, path, count, corners, nullptr, nullptr, &ncorners, 16);
    float h = 0;
    query->getPolyHeight(b, pb, &h);
    float hit[3];
    query->closestPointOnPoly(a, centre, hit, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t form = data[0];
    std::vector<unsigned char> file;
    uint64_t hash = 0x5eed;
    if (form == 1) {
        file = engine::encode_nav_cache(hash, std::vector<unsigned char>(data + 1, data + size));
    } else {
        file.assign(data + 1, data + size);
        // The hash the file claims, so that a file is judged on more than its name.
        if (file.size() >= 24) {
            hash = 0;
            for (int i = 0; i < 8; ++i) hash |= static_cast<uint64_t>(file[16 + i]) << (8 * i);
        }
    }
    std::vector<unsigned char> tile;
    std::string problem = engine::decode_nav_cache(file.data(), file.size(), hash, tile);
    if (!problem.empty()) {
        if (!tile.empty()) __builtin_trap();
        return 0;
    }
    engine::NavMeshPtr mesh = engine::make_nav_mesh(tile, problem);
    if (mesh) search(*mesh);
    return 0;
}
