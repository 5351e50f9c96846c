// The mesh cache: a second load reads the file and gets the same mesh; other geometry or
// settings make another file; a damaged file is built again with one warning, never trusted.
#include "platform/nav/nav_cache.h"

#include <cstring>
#include <fstream>
#include <set>

#include "platform/nav/nav_fixture.h"

using namespace nav_test;
using engine::LogLevel;

namespace {

// The folder is set before any scene is loaded, so the first mesh build in this world already
// looks there. TempFolder starts empty, so what a test finds in the cache was put there by the
// test itself.
std::unique_ptr<World> cached_world(const TempFolder& folder) {
    auto w = quiet_world();
    engine::set_nav_cache_folder(*w, folder.path);
    return w;
}

// The level a cache is tested on, loaded as a scene.
std::unique_ptr<World> load_level(const TempFolder& folder) {
    auto w = cached_world(folder);
    w->load_scene_now("nav_floor_wall");
    w->step();
    return w;
}

// Flattens each edge into six floats so that two meshes can be compared with ==. The comparison is
// exact and depends on order: the same edges listed in another order count as a different mesh.
std::vector<float> edge_numbers(World& w) {
    std::vector<float> out;
    for (const auto& e : engine::nav_debug_lines(w).mesh_edges)
        out.insert(out.end(), {e.from.x, e.from.y, e.from.z, e.to.x, e.to.y, e.to.z});
    return out;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened comes back as an
// empty vector, not as an error.
std::vector<char> read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole content, so a shorter version leaves no old tail behind. The stream is
// flushed and closed on return, before the next world reads the file.
void write_all(const std::filesystem::path& p, const std::vector<char>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(NavCache, SecondLoadReadsTheFileAndGetsTheSameMesh) {
    TempFolder folder("navcache_second");
    auto first = load_level(folder);
    engine::NavMeshInfo built = engine::nav_mesh_info(*first);
    ASSERT_TRUE(built.ready);
    EXPECT_FALSE(built.from_cache);
    EXPECT_EQ(built.builds, 1);
    ASSERT_TRUE(std::filesystem::exists(built.cache_file));
    // The file is named by the hash and lies in the folder.
    EXPECT_EQ(built.cache_file.parent_path(), folder.path);
    EXPECT_EQ(built.cache_file, engine::nav_cache_file(folder.path, built.hash));

    // The first world stays alive for the edge comparison below. The counters belong to a world,
    // so this one reports one read and no builds although the other has built.
    auto second = load_level(folder);
    engine::NavMeshInfo read = engine::nav_mesh_info(*second);
    ASSERT_TRUE(read.ready);
    EXPECT_TRUE(read.from_cache);
    EXPECT_EQ(read.cache_reads, 1);
    EXPECT_EQ(read.builds, 0);
    EXPECT_EQ(read.hash, built.hash);
    EXPECT_EQ(read.polygons, built.polygons);
    EXPECT_EQ(edge_numbers(*second), edge_numbers(*first));
    EXPECT_EQ(log_lines(*second, LogLevel::info, "navigation mesh read from cache"), 1u);
    EXPECT_EQ(second->log().count(LogLevel::warning), 0u);

    // Reloading the scene in the same world reads it too.
    second->load_scene_now("nav_floor_wall");
    second->step();
    // The read count adds up over scene loads within one world: one from load_level, one from this
    // reload.
    EXPECT_EQ(engine::nav_mesh_info(*second).cache_reads, 2);
    auto* a = second->find("Level/Walker")->find_component<NavAgent>();
    ASSERT_TRUE(a->set_destination({0, 0, 5}));
    EXPECT_TRUE(step_until(*second, 60 * 20, [&] { return a->remaining_distance() <= 0; }));
}

TEST(NavCache, OtherGeometryOrSettingsGiveAnotherHash) {
    TempFolder folder("navcache_hash");
    auto w = load_level(folder);
    uint64_t original = engine::nav_mesh_info(*w).hash;
    Entity* wall = w->find("Level/Wall");
    Entity* settings = w->find("Level/Nav settings");
    // Each undo must restore exactly what the scene file holds, because the last check compares
    // with the hash of the untouched level. Only one change is in force at a time, so a new hash
    // can be put down to it.
    struct Change {
        const char* what;
        std::function<void()> apply, undo;
    };
    const Change changes[] = {
        {"wall moved",
         [&] {
             wall->set_position({0, 1.5f, 0.5f});
         },
         [&] {
             wall->set_position({0, 1.5f, 0});
         }},
        {"wall turned",
         [&] {
             wall->set_euler_angles({0, 10, 0});
         },
         [&] {
             wall->set_euler_angles({0, 0, 0});
         }},
        {"wall gone", [&] { wall->set_active(false); }, [&] { wall->set_active(true); }},
        {"radius",
         [&] { settings->find_component<engine::NavMeshSettings>()->agent_radius = 0.6f; },
         [&] { settings->find_component<engine::NavMeshSettings>()->agent_radius = 0.5f; }},
        {"slope", [&] { settings->find_component<engine::NavMeshSettings>()->max_slope = 30; },
         [&] { settings->find_component<engine::NavMeshSettings>()->max_slope = 45; }},
    };
    // Starting with the original hash makes one insert check two things: the changed level differs
    // from the untouched one and from each change tried before it.
    std::set<uint64_t> seen{original};
    for (const Change& c : changes) {
        c.apply();
        engine::rebuild_nav_mesh(*w);
        engine::NavMeshInfo info = engine::nav_mesh_info(*w);
        EXPECT_TRUE(seen.insert(info.hash).second) << c.what;
        EXPECT_FALSE(info.from_cache) << c.what;
        c.undo();
    }
    // With the last change undone, the level hashes as at first and finds the file which
    // load_level wrote, so nothing is built.
    engine::rebuild_nav_mesh(*w);
    EXPECT_EQ(engine::nav_mesh_info(*w).hash, original);
    EXPECT_TRUE(engine::nav_mesh_info(*w).from_cache);
}

TEST(NavCache, DamagedFileIsBuiltAgainWithOneWarning) {
    TempFolder folder("navcache_damaged");
    std::filesystem::path file;
    std::vector<char> good;
    {
        // The world is gone at the end of this block, before its file is overwritten. The good
        // bytes are kept as the source for each damaged version and as the expected result of the
        // rebuild.
        auto w = load_level(folder);
        file = engine::nav_mesh_info(*w).cache_file;
        good = read_all(file);
    }
    // Keeps the edits below inside the file. It also puts the middle byte past the 40 byte header:
    // with 101 bytes or more, the index is at least 50.
    ASSERT_GT(good.size(), 100u);
    // The maker takes its bytes by value, so it edits a copy and the good ones stay whole for the
    // next case. The reason is a piece of the warning that is expected.
    struct Damage {
        const char* what;
        std::function<std::vector<char>(std::vector<char>)> make;
        const char* reason;
    };
    const Damage damages[] = {
        {"empty", [](auto) { return std::vector<char>{}; }, "truncated"},
        {"half",
         [](auto b) {
             b.resize(b.size() / 2);
             return b;
         },
         "truncated"},
        {"padded",
         [](auto b) {
             b.push_back(0);
             return b;
         },
         "sizes do not match"},
        {"byte flipped",
         [](auto b) {
             b[b.size() / 2] ^= 0x40;
             return b;
         },
         "damaged"},
        {"stale hash",
         [](auto b) {
             b[16] ^= 1;
             return b;
         },
         "stale"},
        {"other format",
         [](auto b) {
             b[4] ^= 0x7f;
             return b;
         },
         "format"},
        {"text",
         [](auto) {
             std::string t = "{\"this\": \"is a scene file, not a navigation mesh at all\"}";
             return std::vector<char>(t.begin(), t.end());
         },
         "not a navigation mesh"},
    };
    for (const Damage& d : damages) {
        // The level is unchanged, so the next load looks under this same name and meets the
        // damaged bytes.
        write_all(file, d.make(good));
        auto w = load_level(folder);
        engine::NavMeshInfo info = engine::nav_mesh_info(*w);
        EXPECT_TRUE(info.ready) << d.what;
        EXPECT_FALSE(info.from_cache) << d.what;
        // Together with the next check this means that the only warning in the log is the one
        // giving the expected reason.
        EXPECT_EQ(w->log().count(LogLevel::warning), 1u) << d.what;
        EXPECT_EQ(log_lines(*w, LogLevel::warning, d.reason), 1u) << d.what;
        // The rebuilt mesh replaced the file.
        EXPECT_EQ(read_all(file), good) << d.what;
    }
}

TEST(NavCache, TileChecksRefuseIndicesOutOfRange) {
    TempFolder folder("navcache_tile");
    auto w = load_level(folder);
    std::vector<char> file = read_all(engine::nav_mesh_info(*w).cache_file);
    // Skips the 40 byte cache header and keeps the bare tile, which is what check_nav_tile takes.
    // It answers with an empty string for a good tile and with a reason otherwise.
    std::vector<unsigned char> tile(file.begin() + 40, file.end());
    ASSERT_EQ(engine::check_nav_tile(tile.data(), tile.size()), "");
    // The tile's counts start after magic, version, x, y, layer and the user id: the polygon
    // count is at 24, the vertex count at 28.
    struct Patch {
        size_t at;
        int value;
        const char* reason;
    };
    // The six fields before the counts take four bytes each, so offset 12 is the tile's y. A
    // vertex count of 100000 is refused for a different reason than 1 << 30 polygons: the sizes it
    // implies do not fit the bytes present.
    const Patch patches[] = {
        {24, 1 << 30, "count out of range"}, {24, -1, "count out of range"}, {28, 1, "empty tile"},
        {28, 100000, "do not fill"},         {12, 3, "another grid place"},
    };
    for (const Patch& p : patches) {
        std::vector<unsigned char> bad = tile;
        std::memcpy(bad.data() + p.at, &p.value, sizeof p.value);
        EXPECT_NE(engine::check_nav_tile(bad.data(), bad.size()).find(p.reason), std::string::npos)
            << p.at << " = " << p.value << ": " << engine::check_nav_tile(bad.data(), bad.size());
        std::vector<unsigned char> decoded;
        // The patched tile is encoded afresh, and 7 is given as the hash on both sides, so a stale
        // hash cannot be what refuses it. The encoded temporary lives until the whole expression
        // ends, which keeps the data pointer valid during the call.
        EXPECT_NE(engine::decode_nav_cache(engine::encode_nav_cache(7, bad).data(), bad.size() + 40,
                                           7, decoded),
                  "");
        // A refused file must hand out nothing, not even part of a tile.
        EXPECT_TRUE(decoded.empty());
    }
}
