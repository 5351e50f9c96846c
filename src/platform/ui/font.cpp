// Font rasterising with stb_truetype and line layout.
#include "platform/ui/font.h"

#include <stb/stb_truetype.h>

#include <cstdlib>
#include <fstream>

#include "platform/ui/font_check.h"

namespace engine {

namespace {

// Rasterises a font's fixed set of characters into one coverage atlas, then places text by looking
// up each decoded code point in it. Loading checks the bytes, packs the ranges and keeps metrics
// at the bake size, which measuring and layout scale to the requested height. FontLibrary sits on
// top: it maps file paths to atlas indices, remembers failures as well, and falls back to the
// default font.
struct Range {
    int first;
    int count;
};
// Printable ASCII, Latin-1, Latin Extended-A (Czech and the other Central European letters) and
// a few punctuation marks texts use.
constexpr Range ranges[] = {{32, 95},    {160, 224},  {0x2013, 2},
                            {0x2018, 8}, {0x2026, 1}, {0x20AC, 1}};

// Code points of the atlas, for checking the font before stb_truetype reads it.
std::vector<uint32_t> atlas_code_points() {
    // Built from the same table the packing loop uses, so each packed character has been checked.
    // A range ends at first + count - 1: 160 with 224 ends at 383.
    std::vector<uint32_t> out;
    for (const Range& r : ranges) {
        for (int k = 0; k < r.count; ++k) out.push_back(static_cast<uint32_t>(r.first + k));
    }
    return out;
}

}  // namespace

uint32_t next_code_point(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b = byte(i);
    // The lead byte's high bits give the number of bytes to follow; -1 marks a byte that cannot
    // start a character, such as a stray continuation byte.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the text is consumed one byte at a time, so its remaining
    // bytes each give another U+FFFD.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload. For C3 A9, extra is 1 and the mask 0x1F, leaving 3;
    // then 3 << 6 | 0x29 gives 0xE9.
    uint32_t cp = extra == 0 ? b : b & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        uint8_t c = byte(i + static_cast<size_t>(k));
        if ((c & 0xC0) != 0x80) {
            // Stops on the offending byte without consuming it, as it may start a character: E2 41
            // reads as U+FFFD and then "A". Since k is at least 1, the caller's loop still
            // advances.
            i += static_cast<size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

std::filesystem::path default_font_path() {
    if (const char* f = std::getenv("SIXTYHUNTS_FONT"); f && *f) return f;
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

bool FontAtlas::load(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    std::ifstream in;
    uintmax_t size = 0;
    if (std::filesystem::is_regular_file(file, ec)) {
        size = std::filesystem::file_size(file, ec);
        if (!ec) in.open(file, std::ios::binary);
    }
    if (!in) {
        error = "cannot read font file " + file.string();
        return false;
    }
    // Tested before the buffer below is allocated at the file's size.
    if (size > max_font_bytes) {
        error = "bad font file " + file.string() + ": larger than any font the game uses";
        return false;
    }
    std::vector<uint8_t> ttf(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(ttf.data()), static_cast<std::streamsize>(ttf.size()));
    // Keeps only the bytes that were really read, so a short read is not checked as if it were
    // padded with zeros.
    ttf.resize(static_cast<size_t>(in.gcount()));
    return load_bytes(std::move(ttf), file.string(), error);
}

bool FontAtlas::load_bytes(std::vector<uint8_t> ttf, const std::string& name, std::string& error) {
    static const std::vector<uint32_t> code_points = atlas_code_points();
    TrueTypeCheck check = check_truetype(ttf, code_points, bake_pixels);
    stbtt_fontinfo info;
    // The order matters: stb_truetype is given the bytes only once the check has found no error.
    if (!check.error.empty() || !stbtt_InitFont(&info, ttf.data(), check.font_start)) {
        error = "bad font file " + name + ": " +
                (check.error.empty() ? "not a TrueType font" : check.error);
        return false;
    }
    // Filled locally and moved into the atlas at the end. The last failure return comes before
    // glyphs_ is cleared, so a failed load leaves an atlas that was already loaded as it was.
    std::vector<uint8_t> pixels(static_cast<size_t>(atlas_size) * atlas_size);
    stbtt_pack_context pack;
    // Stride 0 means tightly packed rows; the 1 is a texel of padding between glyphs, which keeps
    // filtered sampling from picking up a neighbour.
    if (!stbtt_PackBegin(&pack, pixels.data(), atlas_size, atlas_size, 0, 1, nullptr)) {
        error = "cannot start the font atlas";
        return false;
    }
    glyphs_.clear();
    for (const Range& r : ranges) {
        std::vector<stbtt_packedchar> chars(static_cast<size_t>(r.count));
        // Glyphs the font lacks come out empty; the pack only fails when the atlas is full.
        stbtt_PackFontRange(&pack, ttf.data(), 0, bake_pixels, r.first, r.count, chars.data());
        for (int k = 0; k < r.count; ++k) {
            const stbtt_packedchar& c = chars[static_cast<size_t>(k)];
            glyphs_[static_cast<uint32_t>(r.first + k)] = {
                c.x0, c.y0, c.x1, c.y1, c.xoff, c.yoff, c.xoff2, c.yoff2, c.xadvance};
        }
    }
    stbtt_PackEnd(&pack);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // Scales so that ascent minus descent spans bake_pixels. With 1900 and -500 font units the
    // scale is 48 / 2400 = 0.02, giving an ascent of 38 and a descent of -10; a gap of 100 makes
    // the line height 50.
    float s = stbtt_ScaleForPixelHeight(&info, bake_pixels);
    ascent_ = static_cast<float>(ascent) * s;
    descent_ = static_cast<float>(descent) * s;
    line_height_ = static_cast<float>(ascent - descent + gap) * s;
    pixels_ = std::move(pixels);
    return true;
}

// Characters outside the packed ranges show as "?". Null is left for an atlas with no glyphs, as
// before a successful load.
const FontAtlas::Glyph* FontAtlas::glyph(uint32_t cp) const {
    auto it = glyphs_.find(cp);
    if (it == glyphs_.end()) it = glyphs_.find('?');
    return it == glyphs_.end() ? nullptr : &it->second;
}

// Adds up the same advances as layout_line, without kerning, so alignment computed from it matches
// the drawn line. Advances of 24 and 24 at 24 pixels give 48 * 24 / 48 = 24.
float FontAtlas::measure(std::string_view line, float pixels) const {
    float width = 0;
    for (size_t i = 0; i < line.size();) {
        if (const Glyph* g = glyph(next_code_point(line, i))) width += g->xadvance;
    }
    return width * pixels / bake_pixels;
}

void FontAtlas::layout_line(std::string_view line, float pixels, Vec2 origin,
                            std::vector<GlyphQuad>& out) const {
    const float s = pixels / bake_pixels;
    const float texel = 1.0f / atlas_size;
    float pen = 0;
    for (size_t i = 0; i < line.size();) {
        const Glyph* g = glyph(next_code_point(line, i));
        if (!g) continue;
        // A glyph without texels, such as a space, adds no quad but still moves the pen.
        if (g->x1 > g->x0) {
            // Glyph offsets run downwards from the baseline; the screen runs up.
            Rect r{{origin.x + (pen + g->xoff) * s, origin.y - g->yoff2 * s},
                   {origin.x + (pen + g->xoff2) * s, origin.y - g->yoff * s}};
            out.push_back({r, g->x0 * texel, g->y0 * texel, g->x1 * texel, g->y1 * texel});
        }
        pen += g->xadvance;
    }
}

}  // namespace engine

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/scene_loader.h"

namespace engine {

FontLibrary::FontLibrary(std::filesystem::path fonts_dir, std::filesystem::path default_font,
                         Log& log)
    : fonts_dir_(std::move(fonts_dir)), default_font_(std::move(default_font)), log_(&log) {}

// A failure is stored as -1 too, so a bad file is read and reported once rather than each time a
// text asks for it.
int FontLibrary::load(const std::filesystem::path& file) {
    std::string key = file.string();
    if (auto it = by_file_.find(key); it != by_file_.end()) return it->second;
    auto atlas = std::make_unique<FontAtlas>();
    std::string error;
    int index = -1;
    if (atlas->load(file, error)) {
        // Atlases are only ever appended, so an index handed out stays valid for the library's
        // lifetime.
        index = static_cast<int>(atlases_.size());
        atlases_.push_back(std::move(atlas));
    } else {
        log_->warning("font: " + error);
    }
    by_file_[key] = index;
    return index;
}

int FontLibrary::atlas_for(const Font* font) {
    // Font files live in the content's fonts folder; a name that would leave it is refused.
    if (font && !font->file.empty()) {
        int index = -1;
        // The name must pass before it is joined to the folder, since joining an absolute path
        // would replace the folder altogether.
        if (valid_resource_name(font->file)) {
            index = load(fonts_dir_ / font->file);
        } else if (!by_file_.contains("bad:" + font->file)) {
            // Refused names share the map under a "bad:" prefix, only so that the warning is given
            // once.
            by_file_["bad:" + font->file] = -1;
            log_->warning("font \"" + font->name + "\": bad file name \"" + font->file + "\"");
        }
        if (index >= 0) return index;
    }
    return load(default_font_);
}

}  // namespace engine
