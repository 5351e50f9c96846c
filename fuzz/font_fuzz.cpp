// Any bytes given as a font file are refused with a reason, or load into an atlas that measures
// and lays out a line of text. stb_truetype (and its rectangle packer) is compiled into this
// target, ahead of the system's library, so that the sanitizers watch its reads and its
// assertions stop the run.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/font.h"

#define STBRP_ASSERT(x)             \
    do {                            \
        if (!(x)) __builtin_trap(); \
    } while (0)
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STBTT_assert(x)             \
    do {                            \
        if (!(x)) __builtin_trap(); \
    } while (0)
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::FontAtlas atlas;
    std::string error;
    if (!atlas.load_bytes(std::vector<uint8_t>(data, data + size), "fuzz input", error)) {
        if (error.find("fuzz input") == std::string::npos) __builtin_trap();
        return 0;
    }
    std::vector<engine::GlyphQuad> quads;
    const char* line = "16.7 ms  60 fps \xC3\xA9\xE2\x82\xAC?";
    float width = atlas.measure(line, 20);
    atlas.layout_line(line, 20, {0, 0}, quads);
    for (const engine::GlyphQuad& q : quads) {
        if (!(q.u0 >= 0 && q.u1 <= 1 && q.v0 >= 0 && q.v1 <= 1)) __builtin_trap();
    }
    if (!std::isfinite(width)) __builtin_trap();
    return 0;
}
