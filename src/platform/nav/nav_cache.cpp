// The cache file's header and the checks that make a Detour tile safe to hand to Detour.
#include "platform/nav/nav_cache.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMesh.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/nav/nav_internal.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// The file: a 40-byte header of little-endian fields, then the tile as Detour lays it out.
//   0  magic "SHNC"            4  nav_cache_format_version   8  DT_NAVMESH_VERSION
//  12  0 (reserved)           16  hash of geometry and settings (8 bytes)
//  24  tile size (8 bytes)    32  FNV-1a checksum of the tile (8 bytes)
constexpr uint32_t cache_magic = 0x434e4853;
// The field widths written by encode_nav_cache add up to this: four of 4 bytes and three of 8 make
// 40. decode_nav_cache takes the tile to start right after it, so both must change together with
// this number.
constexpr size_t header_size = 40;
// No count in a tile this service builds comes near this; a larger one is a broken file.
constexpr int max_count = 1 << 22;

uint64_t checksum(const unsigned char* p, size_t size) {
    uint64_t h = 1469598103934665603ull;
    // The xor comes before the multiplication, and the product wraps modulo 2^64. Each byte is
    // mixed into everything before it, so two swapped bytes change the result as well as altered
    // ones.
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Writes the lowest byte first, whatever the machine's own byte order: cache_magic, 0x434e4853,
// goes out as 53 48 4e 43, which reads "SHNC".
void put(std::vector<unsigned char>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint64_t get(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    // The widening to 64 bits must come before the shift: a byte promoted to int could not be
    // shifted by 32 or more, as the 8-byte fields need.
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

bool finite3(const float* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The tile's sections in the order and alignment Detour lays them out.
struct TileLayout {
    // Byte offsets from the start of the tile; `end` is the offset just past the last section.
    size_t verts, polys, links, detail_meshes, detail_verts, detail_tris, bv_nodes, off_mesh, end;
};

// Works from the header's counts alone, so check_header must have passed first: a negative count
// would turn into a huge size_t here.
TileLayout layout_of(const dtMeshHeader& h) {
    TileLayout l{};
    size_t at = static_cast<size_t>(dtAlign4(sizeof(dtMeshHeader)));
    auto section = [&at](size_t& start, size_t bytes) {
        start = at;
        // Rounds each section up to a multiple of four, so the next one starts aligned: 13 bytes
        // take 16, while 12 stay 12.
        at += (bytes + 3) & ~size_t{3};
    };
    auto n = [](int count) { return static_cast<size_t>(count); };
    section(l.verts, sizeof(float) * 3 * n(h.vertCount));
    section(l.polys, sizeof(dtPoly) * n(h.polyCount));
    section(l.links, sizeof(dtLink) * n(h.maxLinkCount));
    section(l.detail_meshes, sizeof(dtPolyDetail) * n(h.detailMeshCount));
    section(l.detail_verts, sizeof(float) * 3 * n(h.detailVertCount));
    section(l.detail_tris, 4 * n(h.detailTriCount));
    section(l.bv_nodes, sizeof(dtBVNode) * n(h.bvNodeCount));
    section(l.off_mesh, sizeof(dtOffMeshConnection) * n(h.offMeshConCount));
    l.end = at;
    return l;
}

std::string check_header(const dtMeshHeader& h) {
    if (h.magic != DT_NAVMESH_MAGIC) return "not a Detour tile";
    if (h.version != DT_NAVMESH_VERSION) return "a Detour tile of another version";
    // The whole scene is one tile, so its place in the grid can only be the origin.
    if (h.x != 0 || h.y != 0 || h.layer != 0) return "a tile at another grid place";
    const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    for (int c : counts) {
        // Bounding the counts first also keeps the later arithmetic in range: twice a polygon
        // count of 1 << 22 still fits an int.
        if (c < 0 || c > max_count) return "a count out of range";
    }
    if (h.polyCount < 1 || h.vertCount < 3) return "an empty tile";
    // This service makes no off-mesh links, and each polygon has its own height detail.
    if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount) return "off-mesh links";
    // check_polygons reads details[i] for polygon i, so the two arrays must be equally long.
    if (h.detailMeshCount != h.polyCount) return "height detail for another polygon count";
    // A binary tree with one leaf per polygon has 2n - 1 nodes, so 10 polygons need 19 and the
    // limit of 20 leaves room. Zero nodes also pass.
    if (h.bvNodeCount > 2 * h.polyCount) return "too many bounding nodes";
    if (!finite3(h.bmin) || !finite3(h.bmax)) return "bounds that are not numbers";
    // Height alone may be zero, since a single flat floor has no vertical extent. A tile without
    // width or depth is refused.
    if (!(h.bmax[0] > h.bmin[0] && h.bmax[2] > h.bmin[2] && h.bmax[1] >= h.bmin[1]))
        return "empty bounds";
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(h.bmin[i]) < 1e6f && std::fabs(h.bmax[i]) < 1e6f))
            return "bounds too far out";
    }
    if (!std::isfinite(h.walkableHeight) || !std::isfinite(h.walkableRadius) ||
        !std::isfinite(h.walkableClimb) || h.walkableClimb < 0)
        return "agent sizes that are not numbers";
    // Detour quantises query boxes to 16 bits with this factor.
    float widest = std::max({h.bmax[0] - h.bmin[0], h.bmax[1] - h.bmin[1], h.bmax[2] - h.bmin[2]});
    // One factor serves all three axes, so the widest one decides. With a factor of 4, an extent
    // of 1000 gives 4000 and passes, while 20000 gives 80000 and is refused. The comparisons are
    // negated so that a NaN factor fails too.
    if (!(h.bvQuantFactor > 0) || !(h.bvQuantFactor * widest < 65535.0f))
        return "a bounding-tree scale out of range";
    return {};
}

// Expects the pointers to lie in a tile whose header and total size were already checked, because
// the loops trust the header's counts. Within a polygon, each range is checked before anything is
// read through it.
std::string check_polygons(const dtMeshHeader& h, const float* verts, const dtPoly* polys,
                           const dtPolyDetail* details, const float* detail_verts,
                           const unsigned char* detail_tris) {
    // Corners within the tile's bounds keep every distance Detour works out finite.
    auto inside = [&h](const float* v) {
        for (int k = 0; k < 3; ++k) {
            // Allows one unit of slack around the bounds. A NaN coordinate makes both comparisons
            // false and so is refused.
            if (!(v[k] >= h.bmin[k] - 1 && v[k] <= h.bmax[k] + 1)) return false;
        }
        return true;
    };
    for (int i = 0; i < h.vertCount; ++i) {
        if (!inside(verts + i * 3)) return "a vertex outside the bounds";
    }
    for (int i = 0; i < h.detailVertCount; ++i) {
        if (!inside(detail_verts + i * 3)) return "a detail vertex outside the bounds";
    }
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& p = polys[i];
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON) return "a bad polygon size";
        if (p.getType() != DT_POLYTYPE_GROUND) return "a polygon of an unknown kind";
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount) return "a polygon corner out of range";
            unsigned short nei = p.neis[j];
            // Neighbours are stored one-based: 0 means no neighbour and 5 means polygon 4. Values
            // with DT_EXT_LINK set name a tile side instead of a polygon, so the index test leaves
            // them out.
            if (nei != 0 && !(nei & DT_EXT_LINK) && nei - 1 >= h.polyCount)
                return "a polygon neighbour out of range";
        }
        const dtPolyDetail& d = details[i];
        // The bases are 32-bit, so the sums are made in 64 bits: a base of 4294967295 plus 1 would
        // otherwise wrap to 0 and pass.
        if (uint64_t{d.vertBase} + d.vertCount > static_cast<uint64_t>(h.detailVertCount) ||
            uint64_t{d.triBase} + d.triCount > static_cast<uint64_t>(h.detailTriCount))
            return "height detail out of range";
        // Detour finds the nearest point of a polygon along the detail edges flagged as its
        // outline, and reads through a null pointer when there is none.
        bool outline = false;
        for (int t = 0; t < d.triCount; ++t) {
            const unsigned char* tri = &detail_tris[(size_t{d.triBase} + t) * 4];
            for (int k = 0; k < 3; ++k) {
                // Detail corners are numbered within the polygon, its own corners first and its
                // extra detail vertices after them. With 5 corners and 2 extra vertices, 0 to 6
                // are valid.
                if (tri[k] >= p.vertCount + d.vertCount) return "a detail corner out of range";
                // The fourth byte holds two flag bits per edge, so edges 0, 1 and 2 are read after
                // shifts of 0, 2 and 4.
                if ((tri[3] >> (k * 2)) & DT_DETAIL_EDGE_BOUNDARY) outline = true;
            }
        }
        // A polygon with no detail triangles ends up here too, since the loop never sets the flag.
        if (!outline) return "a polygon without outline edges";
    }
    return {};
}

std::string check_tree(const dtMeshHeader& h, const dtBVNode* nodes) {
    for (int i = 0; i < h.bvNodeCount; ++i) {
        // A leaf holds a polygon index of zero or more. An inner node holds a negative number
        // whose size is how many nodes to step forward when its box is missed: -5 skips ahead
        // five.
        int index = nodes[i].i;
        if (index >= h.polyCount) return "a bounding node names a polygon out of range";
        // Negated in 64 bits, because the lowest int has no positive counterpart.
        if (index < 0 && -static_cast<int64_t>(index) > h.bvNodeCount)
            return "a bounding node skips past the tree";
    }
    return {};
}

}  // namespace

fs::path nav_cache_file(const fs::path& folder, uint64_t hash) {
    char name[32];
    // Padded to 16 digits, so every name has the same length: hash 0x1f gives
    // 000000000000001f.navmesh. With the terminator that is 25 characters, which fit the buffer.
    std::snprintf(name, sizeof name, "%016llx.navmesh", static_cast<unsigned long long>(hash));
    return folder / name;
}

std::vector<unsigned char> encode_nav_cache(uint64_t hash, const std::vector<unsigned char>& tile) {
    std::vector<unsigned char> out;
    out.reserve(header_size + tile.size());
    put(out, cache_magic, 4);
    put(out, nav_cache_format_version, 4);
    put(out, static_cast<uint32_t>(DT_NAVMESH_VERSION), 4);
    // Fills bytes 12 to 15, which puts the hash at offset 16.
    put(out, 0, 4);
    put(out, hash, 8);
    put(out, tile.size(), 8);
    put(out, checksum(tile.data(), tile.size()), 8);
    out.insert(out.end(), tile.begin(), tile.end());
    return out;
}

// Runs the cheap header comparisons before the checksum, and the checksum before the structural
// checks. `tile` is cleared at the start and filled only at the end, so it stays empty on every
// failure.
std::string decode_nav_cache(const unsigned char* bytes, size_t size, uint64_t expected_hash,
                             std::vector<unsigned char>& tile) {
    tile.clear();
    if (size < header_size) return "truncated (no header)";
    if (get(bytes, 4) != cache_magic) return "not a navigation mesh cache";
    if (get(bytes + 4, 4) != nav_cache_format_version ||
        get(bytes + 8, 4) != static_cast<uint32_t>(DT_NAVMESH_VERSION))
        return "of another format version";
    if (get(bytes + 16, 8) != expected_hash) return "stale (made from other geometry or settings)";
    uint64_t tile_size = get(bytes + 24, 8);
    // The size was found to be at least header_size above, so the subtraction cannot wrap. A file
    // of 1040 bytes must state a tile of exactly 1000.
    if (tile_size != size - header_size) return "truncated or padded (sizes do not match)";
    const unsigned char* body = bytes + header_size;
    if (get(bytes + 32, 8) != checksum(body, size - header_size)) return "damaged (checksum)";
    if (std::string problem = check_nav_tile(body, size - header_size); !problem.empty())
        return "unusable (" + problem + ")";
    tile.assign(body, body + (size - header_size));
    return {};
}

std::string check_nav_tile(const unsigned char* bytes, size_t size) {
    if (size < sizeof(dtMeshHeader)) return "shorter than a tile header";
    if (size > nav_cache_max_bytes) return "larger than any cache file";
    // An aligned copy: the sections are read in place as Detour will read them.
    std::vector<uint32_t> aligned((size + 3) / 4);
    std::memcpy(aligned.data(), bytes, size);
    const auto* base = reinterpret_cast<const unsigned char*>(aligned.data());
    const auto& h = *reinterpret_cast<const dtMeshHeader*>(base);
    if (std::string problem = check_header(h); !problem.empty()) return problem;
    TileLayout l = layout_of(h);
    // Must come before any section is read: only when the computed end equals the real size do the
    // offsets below lie inside the buffer.
    if (l.end != size) return "sections that do not fill the tile";
    if (std::string problem = check_polygons(
            h, reinterpret_cast<const float*>(base + l.verts),
            reinterpret_cast<const dtPoly*>(base + l.polys),
            reinterpret_cast<const dtPolyDetail*>(base + l.detail_meshes),
            reinterpret_cast<const float*>(base + l.detail_verts), base + l.detail_tris);
        !problem.empty())
        return problem;
    return check_tree(h, reinterpret_cast<const dtBVNode*>(base + l.bv_nodes));
}

// Copies the tile into memory from Detour's own allocator, because the mesh will release it with
// dtFree. The caller's vector is left untouched. This does not run check_nav_tile, so bytes from a
// file must have been through decode_nav_cache first.
NavMeshPtr make_nav_mesh(const std::vector<unsigned char>& tile, std::string& problem) {
    if (tile.size() > static_cast<size_t>(INT32_MAX)) {
        problem = "tile too large";
        return nullptr;
    }
    NavMeshPtr mesh(dtAllocNavMesh());
    auto* data = static_cast<unsigned char*>(dtAlloc(tile.size(), DT_ALLOC_PERM));
    if (!mesh || !data) {
        dtFree(data);
        problem = "out of memory";
        return nullptr;
    }
    std::memcpy(data, tile.data(), tile.size());
    // DT_TILE_FREE_DATA hands `data` to the mesh once init succeeds; from then on it must not be
    // freed here.
    dtStatus status = mesh->init(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA);
    if (dtStatusFailed(status)) {
        // A tile Detour refused is still ours to free.
        dtFree(data);
        problem = "Detour refused the tile";
        return nullptr;
    }
    return mesh;
}

std::string read_nav_cache_file(const fs::path& file, std::vector<unsigned char>& bytes) {
    bytes.clear();
    std::error_code ec;
    // An error while looking also gives false, and so does a folder of that name, so both are
    // reported as missing.
    if (!fs::is_regular_file(file, ec)) return "missing";
    auto size = fs::file_size(file, ec);
    if (ec) return "unreadable";
    if (size > nav_cache_max_bytes) return "too large";
    std::ifstream in(file, std::ios::binary);
    if (!in) return "unreadable";
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // Catches a file that shrank after its size was taken. An empty file passes here with empty
    // `bytes`, and decode_nav_cache then refuses it for having no header.
    if (in.gcount() != static_cast<std::streamsize>(size)) return "unreadable (short read)";
    return {};
}

std::string write_nav_cache_file(const fs::path& file, const std::vector<unsigned char>& bytes) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return "cannot make the folder: " + ec.message();
    // A temporary name of this writer's own, so that two games building the same mesh at once
    // never write into one file.
    static std::atomic<unsigned> writes{0};
    fs::path temp = file;
    // The process id separates programs and the counter separates threads and repeated writes
    // within one. The suffix is added to the full name, so the file stays in the target's folder
    // and the rename never crosses file systems.
    temp += "." + std::to_string(::getpid()) + "." + std::to_string(writes.fetch_add(1)) + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out before the test below, so that a full disk shows up there. A
        // failed open is caught by the same test.
        out.flush();
        if (!out) {
            fs::remove(temp, ec);
            return "cannot write " + temp.filename().string();
        }
    }
    // Runs after the block has closed the stream, and replaces an existing file in one step.
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return "cannot rename into place: " + ec.message();
    }
    return {};
}

}  // namespace engine
