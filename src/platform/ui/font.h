// TrueType text for the screen UI: a font rasterised once into an atlas (Latin, Latin-1 and
// Central European letters), and the layout of text lines into textured quads. No GL here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/geometry.h"

namespace engine {

struct GlyphQuad {
    Rect screen;           // pixels, y up
    float u0, v0, u1, v1;  // atlas coordinates (v0 at the glyph's top)
};

class FontAtlas {
public:
    static constexpr int atlas_size = 1024;
    static constexpr float bake_pixels = 48;

    // Reads and rasterises a TrueType file; false with a reason when it cannot.
    bool load(const std::filesystem::path& file, std::string& error);
    // The same from the file's bytes; `name` says which file in the reason.
    bool load_bytes(std::vector<uint8_t> ttf, const std::string& name, std::string& error);
    bool loaded() const { return !pixels_.empty(); }
    // One byte of coverage per texel, atlas_size squared.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // Width in pixels of one line at the given pixel height.
    float measure(std::string_view utf8_line, float pixels) const;
    float ascent(float pixels) const { return ascent_ * pixels / bake_pixels; }
    float descent(float pixels) const { return descent_ * pixels / bake_pixels; }  // below zero
    float line_height(float pixels) const { return line_height_ * pixels / bake_pixels; }
    // Appends the quads of one line whose baseline starts at `origin`.
    void layout_line(std::string_view utf8_line, float pixels, Vec2 origin,
                     std::vector<GlyphQuad>& out) const;

private:
    struct Glyph {
        uint16_t x0, y0, x1, y1;  // atlas texels
        float xoff, yoff, xoff2, yoff2, xadvance;
    };
    const Glyph* glyph(uint32_t codepoint) const;

    std::vector<uint8_t> pixels_;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    float ascent_ = 0, descent_ = 0, line_height_ = 0;
};

// Decodes the next code point of UTF-8 text at `i` and moves `i` past it; malformed bytes read
// as U+FFFD.
uint32_t next_code_point(std::string_view text, size_t& i);

// The font used when a text names none: $SIXTYHUNTS_FONT, else the system's DejaVu Sans.
std::filesystem::path default_font_path();

}  // namespace engine

namespace engine {

struct Font;
class Log;

// Fonts by file, loaded on first use and kept; a text that names no font, or one that cannot
// be read (reported once), uses the default font.
class FontLibrary {
public:
    FontLibrary(std::filesystem::path fonts_dir, std::filesystem::path default_font, Log& log);
    // Index of the atlas for a text's font; -1 when not even the default font can be read.
    int atlas_for(const Font* font);
    const FontAtlas& atlas(int index) const { return *atlases_[static_cast<size_t>(index)]; }
    size_t size() const { return atlases_.size(); }

private:
    int load(const std::filesystem::path& file);

    std::filesystem::path fonts_dir_;
    std::filesystem::path default_font_;
    Log* log_;
    std::vector<std::unique_ptr<FontAtlas>> atlases_;
    std::unordered_map<std::string, int> by_file_;  // -1: failed
};

}  // namespace engine
