// Checks a TrueType file before stb_truetype reads it. stb_truetype trusts every offset and count
// in the file, so everything it will read for the given characters is read here first, with
// bounds: the table directory, the tables it uses, the character map and each needed glyph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace engine {

struct TrueTypeCheck {
    std::string error;   // empty when the font is safe to read
    int font_start = 0;  // where the font's table directory starts (a collection's first font)
};

constexpr size_t max_font_bytes = size_t{32} << 20;

// Checks `file` for laying out `code_points` and rasterising them `pixels` high.
TrueTypeCheck check_truetype(std::span<const uint8_t> file, std::span<const uint32_t> code_points,
                             float pixels);

}  // namespace engine
