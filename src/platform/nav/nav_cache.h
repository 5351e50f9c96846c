// The navigation mesh cache: one file per mesh, named by the hash of the geometry and settings
// it was built from, holding Detour's tile behind a small header. Reading never trusts a file:
// the header, the sizes, a checksum and every index inside the tile are checked before Detour
// sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Bumped whenever the file layout or the builder's output changes, which also changes every
// hash, so old files are never read as new ones.
constexpr uint32_t nav_cache_format_version = 1;
// Larger files are refused unread.
constexpr size_t nav_cache_max_bytes = size_t{256} << 20;

// The file for `hash` in `folder`: the name is the hash in hex, nothing else.
std::filesystem::path nav_cache_file(const std::filesystem::path& folder, uint64_t hash);

std::vector<unsigned char> encode_nav_cache(uint64_t hash, const std::vector<unsigned char>& tile);
// Empty when `bytes` is a sound cache file for `expected_hash`, with its tile in `tile`;
// otherwise what is wrong with it.
std::string decode_nav_cache(const unsigned char* bytes, size_t size, uint64_t expected_hash,
                             std::vector<unsigned char>& tile);
// The checks on a Detour tile by themselves: empty when every count, offset and index lies
// within the tile and its numbers are finite.
std::string check_nav_tile(const unsigned char* bytes, size_t size);

// Reads the file into `bytes`; empty when it worked, otherwise the reason ("missing" when
// there is no file).
std::string read_nav_cache_file(const std::filesystem::path& file,
                                std::vector<unsigned char>& bytes);
// Writes through a temporary file renamed over the old one, so a reader never sees half a file.
std::string write_nav_cache_file(const std::filesystem::path& file,
                                 const std::vector<unsigned char>& bytes);

}  // namespace engine
