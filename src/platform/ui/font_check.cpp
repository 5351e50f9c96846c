// The reads below follow stb_truetype's own, in its order and with its arithmetic, so that what
// passes here is exactly what it will read; each read is bounded by the table it belongs to.
#include "platform/ui/font_check.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace engine {

namespace {

// Past these a glyph cannot be real text: stb_truetype copies a compound glyph's points once per
// part, so its time grows with parts times points.
constexpr uint32_t max_glyph_points = 1 << 14;
constexpr int max_glyph_parts = 64;
// It also follows parts by recursion, without memory of what it has already drawn.
constexpr int max_part_depth = 8;
constexpr uint32_t max_part_visits = 4096;
// stb_truetype stores transformed points in 16 bits.
constexpr float max_coordinate = 32767;

struct Damage {
    std::string what;
};

// A part of the file: big-endian reads at file offsets that must lie inside it.
class Part {
public:
    Part(std::span<const uint8_t> file, int64_t begin, int64_t end, std::string what)
        : file_(file), begin_(begin), end_(end), what_(std::move(what)) {}

    uint8_t u8(int64_t at) const {
        need(at, 1);
        return file_[static_cast<size_t>(at)];
    }
    uint16_t u16(int64_t at) const {
        need(at, 2);
        return static_cast<uint16_t>(file_[static_cast<size_t>(at)] << 8 |
                                     file_[static_cast<size_t>(at) + 1]);
    }
    int16_t s16(int64_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(int64_t at) const {
        return static_cast<uint32_t>(u16(at)) << 16 | static_cast<uint32_t>(u16(at + 2));
    }
    int64_t begin() const { return begin_; }
    int64_t end() const { return end_; }

private:
    void need(int64_t at, int64_t n) const {
        if (at < begin_ || at + n > end_) throw Damage{what_ + " reaches past its end"};
    }
    std::span<const uint8_t> file_;
    int64_t begin_, end_;
    std::string what_;
};

struct GlyphFacts {
    enum class State : uint8_t { unseen, checking, done } state = State::unseen;
    uint32_t points = 0;  // vertices stb_truetype makes for it, at most
    float reach = 0;      // largest absolute coordinate among them
    int height = 0;       // levels of parts below it
    uint32_t visits = 1;  // glyphs stb_truetype reads to draw it, itself included
};

class Checker {
public:
    explicit Checker(std::span<const uint8_t> file)
        : file_(file), whole_(file, 0, static_cast<int64_t>(file.size()), "the file") {}

    int font_start();
    void directory(int start);
    void tables();
    void locations();
    void character_map();
    uint32_t glyph_for(uint32_t code_point) const;
    void glyph(uint32_t index, int depth);

private:
    Part table(const char* tag, int64_t least) const;
    Part glyph_bytes(uint32_t index) const;
    void simple_glyph(uint32_t index, const Part& g, int contours);
    void compound_glyph(uint32_t index, const Part& g, int depth);
    std::string name(uint32_t index) const { return "glyph " + std::to_string(index); }

    std::span<const uint8_t> file_;
    Part whole_;
    int start_ = 0;
    uint32_t tables_ = 0;
    uint32_t glyph_count_ = 0;
    bool long_locations_ = false;
    int64_t cmap_ = 0, index_map_ = 0;
    int64_t cmap_end_ = 0;
    std::vector<uint32_t> locations_;  // glyph starts in the glyf table, one past the last glyph
    int64_t glyf_ = 0;
    std::vector<GlyphFacts> glyphs_;
};

bool tag_is(const Part& p, int64_t at, const char* tag) {
    for (int k = 0; k < 4; ++k) {
        if (p.u8(at + k) != static_cast<uint8_t>(tag[k])) return false;
    }
    return true;
}

int Checker::font_start() {
    const Part& f = whole_;
    auto is_font = [&] {
        return tag_is(f, 0, "1\0\0\0") || tag_is(f, 0, "typ1") || tag_is(f, 0, "OTTO") ||
               f.u32(0) == 0x00010000 || tag_is(f, 0, "true");
    };
    if (file_.size() < 12) throw Damage{"too short for a font"};
    if (is_font()) return 0;
    if (tag_is(f, 0, "ttcf") && (f.u32(4) == 0x00010000 || f.u32(4) == 0x00020000)) {
        if (static_cast<int32_t>(f.u32(8)) < 1) throw Damage{"a font collection with no fonts"};
        uint32_t start = f.u32(12);
        if (start > file_.size() - 12) throw Damage{"the collection's first font is past the end"};
        return static_cast<int>(start);
    }
    throw Damage{"not a TrueType font"};
}

void Checker::directory(int start) {
    start_ = start;
    tables_ = whole_.u16(start + 4);
    if (tables_ == 0) throw Damage{"no tables"};
    Part dir(file_, start, start + 12 + 16 * int64_t{tables_}, "the table directory");
    if (dir.end() > whole_.end()) throw Damage{"the table directory reaches past the end"};
    for (uint32_t i = 0; i < tables_; ++i) {
        int64_t entry = start + 12 + 16 * int64_t{i};
        int64_t offset = dir.u32(entry + 8), length = dir.u32(entry + 12);
        if (offset + length > whole_.end()) {
            std::string tag;
            for (int k = 0; k < 4; ++k) {
                char c = static_cast<char>(dir.u8(entry + k));
                tag += c >= ' ' && c <= '~' ? c : '?';
            }
            throw Damage{"table \"" + tag + "\" reaches past the end"};
        }
    }
}

// The first directory entry with this tag, as stb_truetype finds it.
Part Checker::table(const char* tag, int64_t least) const {
    for (uint32_t i = 0; i < tables_; ++i) {
        int64_t entry = start_ + 12 + 16 * int64_t{i};
        if (!tag_is(whole_, entry, tag)) continue;
        int64_t offset = whole_.u32(entry + 8), length = whole_.u32(entry + 12);
        std::string what = std::string("table \"") + tag + "\"";
        // stb_truetype takes a table at offset 0 for a missing one.
        if (offset == 0) throw Damage{what + " overlaps the file's header"};
        if (length < least) throw Damage{what + " is too short"};
        return Part(file_, offset, offset + length, what);
    }
    throw Damage{std::string("no \"") + tag + "\" table"};
}

void Checker::tables() {
    Part head = table("head", 54);
    Part hhea = table("hhea", 36);
    Part maxp = table("maxp", 6);
    Part hmtx = table("hmtx", 0);
    table("cmap", 4);
    table("loca", 0);
    table("glyf", 0);
    glyph_count_ = maxp.u16(maxp.begin() + 4);
    if (glyph_count_ == 0) throw Damage{"no glyphs"};
    uint16_t format = head.u16(head.begin() + 50);
    if (format > 1) throw Damage{"unknown glyph location format " + std::to_string(format)};
    long_locations_ = format == 1;
    // stb_truetype divides by the line's height when it scales the font.
    if (hhea.s16(hhea.begin() + 4) - hhea.s16(hhea.begin() + 6) <= 0)
        throw Damage{"no line height"};
    // Glyphs past the last full metric share its advance and keep their own side bearing.
    uint32_t full = hhea.u16(hhea.begin() + 34);
    if (full == 0) throw Damage{"no horizontal metrics"};
    uint32_t shared = std::min(full, glyph_count_);
    if (hmtx.end() - hmtx.begin() < 4 * int64_t{shared} + 2 * int64_t{glyph_count_ - shared})
        throw Damage{"horizontal metrics for fewer glyphs than the font has"};
}

void Checker::locations() {
    Part loca = table("loca", 0);
    Part glyf = table("glyf", 0);
    glyf_ = glyf.begin();
    locations_.resize(size_t{glyph_count_} + 1);
    for (uint32_t g = 0; g <= glyph_count_; ++g) {
        uint32_t at = long_locations_ ? loca.u32(loca.begin() + 4 * int64_t{g})
                                      : 2u * loca.u16(loca.begin() + 2 * int64_t{g});
        if (at > glyf.end() - glyf.begin()) throw Damage{name(g) + " starts past the glyph table"};
        if (g > 0 && at < locations_[g - 1])
            throw Damage{name(g) + " starts before the one before it"};
        locations_[g] = at;
    }
    glyphs_.assign(glyph_count_, {});
}

// stb_truetype keeps the last Unicode map it finds: Microsoft's BMP or full map, or any of the
// Unicode platform's.
void Checker::character_map() {
    Part cmap = table("cmap", 4);
    cmap_ = cmap.begin();
    cmap_end_ = cmap.end();
    uint32_t maps = cmap.u16(cmap_ + 2);
    index_map_ = 0;
    for (uint32_t i = 0; i < maps; ++i) {
        int64_t record = cmap_ + 4 + 8 * int64_t{i};
        uint16_t platform = cmap.u16(record);
        uint16_t encoding = cmap.u16(record + 2);
        if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
            index_map_ = cmap_ + cmap.u32(record + 4);
    }
    if (index_map_ == 0) throw Damage{"no Unicode character map"};
    if (index_map_ + 4 > cmap_end_) throw Damage{"the character map is past its table"};
    uint16_t format = cmap.u16(index_map_);
    if (format != 0 && format != 4 && format != 6 && format != 12 && format != 13)
        throw Damage{"character map format " + std::to_string(format) + " is not supported"};
    if (format == 12 || format == 13) {
        uint32_t groups = cmap.u32(index_map_ + 12);
        if (groups > (cmap_end_ - index_map_ - 16) / 12)
            throw Damage{"the character map's groups reach past its table"};
    }
}

uint32_t Checker::glyph_for(uint32_t cp) const {
    Part m(file_, cmap_, cmap_end_, "the character map");
    const int64_t map = index_map_;
    uint16_t format = m.u16(map);
    if (format == 0) {
        int32_t bytes = m.u16(map + 2);
        return static_cast<int64_t>(cp) < bytes - 6 ? m.u8(map + 6 + cp) : 0;
    }
    if (format == 6) {
        uint32_t first = m.u16(map + 6), count = m.u16(map + 8);
        return cp >= first && cp < first + count ? m.u16(map + 10 + (cp - first) * 2) : 0;
    }
    if (format == 4) {
        uint32_t segments = m.u16(map + 6) >> 1;
        uint32_t range = m.u16(map + 8) >> 1;
        uint32_t selector = m.u16(map + 10);
        uint32_t shift = m.u16(map + 12) >> 1;
        const int64_t ends = map + 14;
        int64_t search = ends;
        if (cp > 0xFFFF) return 0;
        if (cp >= m.u16(search + shift * 2)) search += shift * 2;
        search -= 2;
        for (; selector; --selector) {
            range >>= 1;
            if (cp > m.u16(search + range * 2)) search += range * 2;
        }
        search += 2;
        auto item = static_cast<uint16_t>((search - ends) >> 1);
        uint32_t start = m.u16(map + 14 + segments * 2 + 2 + 2 * item);
        uint32_t last = m.u16(ends + 2 * item);
        if (cp < start || cp > last) return 0;
        uint32_t offset = m.u16(map + 14 + segments * 6 + 2 + 2 * item);
        if (offset == 0)
            return static_cast<uint16_t>(cp + m.s16(map + 14 + segments * 4 + 2 + 2 * item));
        return m.u16(offset + (cp - start) * 2 + map + 14 + segments * 6 + 2 + 2 * item);
    }
    // Formats 12 and 13: a binary search of groups of consecutive characters.
    int64_t low = 0, high = m.u32(map + 12);
    while (low < high) {
        int64_t mid = low + ((high - low) >> 1);
        uint32_t first = m.u32(map + 16 + mid * 12);
        uint32_t last = m.u32(map + 16 + mid * 12 + 4);
        if (cp < first) high = mid;
        else if (cp > last) low = mid + 1;
        else {
            uint32_t start_glyph = m.u32(map + 16 + mid * 12 + 8);
            return format == 12 ? start_glyph + cp - first : start_glyph;
        }
    }
    return 0;
}

Part Checker::glyph_bytes(uint32_t index) const {
    return Part(file_, glyf_ + locations_[index], glyf_ + locations_[index + 1], name(index));
}

// Follows a glyph as stb_truetype draws it: its box, then its outline or its parts.
void Checker::glyph(uint32_t index, int depth) {
    if (index >= glyph_count_)
        throw Damage{name(index) + " is past the font's " + std::to_string(glyph_count_) +
                     " glyphs"};
    GlyphFacts& facts = glyphs_[index];
    if (facts.state == GlyphFacts::State::done) return;
    if (facts.state == GlyphFacts::State::checking) throw Damage{name(index) + " contains itself"};
    if (depth > max_part_depth) throw Damage{name(index) + " is nested too deep"};
    Part g = glyph_bytes(index);
    if (g.begin() == g.end()) {
        facts.state = GlyphFacts::State::done;
        return;
    }
    facts.state = GlyphFacts::State::checking;
    int contours = g.s16(g.begin());
    if (g.s16(g.begin() + 2) > g.s16(g.begin() + 6) || g.s16(g.begin() + 4) > g.s16(g.begin() + 8))
        throw Damage{name(index) + " has an inside-out box"};
    if (contours > 0) simple_glyph(index, g, contours);
    else if (contours < 0) compound_glyph(index, g, depth);
    glyphs_[index].state = GlyphFacts::State::done;
}

void Checker::simple_glyph(uint32_t index, const Part& g, int contours) {
    const int64_t ends = g.begin() + 10;
    uint32_t instructions = g.u16(ends + contours * 2);
    int64_t p = ends + contours * 2 + 2 + instructions;
    uint32_t n = 1u + g.u16(ends + contours * 2 - 2);
    std::vector<uint8_t> flags(n);
    uint8_t flag = 0, repeat = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (repeat == 0) {
            flag = g.u8(p++);
            if (flag & 8) repeat = g.u8(p++);
        } else {
            --repeat;
        }
        flags[i] = flag;
    }
    // The x coordinates, then the y coordinates: a byte with its sign in the flags, the same as
    // the last, or two bytes.
    float reach = 0;
    for (int axis = 0; axis < 2; ++axis) {
        const uint8_t short_bit = axis == 0 ? 2 : 4, same_bit = axis == 0 ? 16 : 32;
        int32_t v = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (flags[i] & short_bit) {
                int32_t d = g.u8(p++);
                v += (flags[i] & same_bit) ? d : -d;
            } else if (!(flags[i] & same_bit)) {
                v += g.s16(p);
                p += 2;
            }
            reach = std::max(reach, std::fabs(static_cast<float>(static_cast<int16_t>(v))));
        }
    }
    // A contour that starts off the curve takes its next point as well: the glyph's last point
    // has none.
    uint32_t next_move = 0;
    int contour = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (next_move != i) continue;
        if (!(flags[i] & 1)) {
            if (i + 1 >= n) throw Damage{name(index) + " ends on a contour with no point on it"};
            if (flags[i + 1] & 1) ++i;
        }
        next_move = 1u + g.u16(ends + contour * 2);
        ++contour;
    }
    uint32_t points = n + 2u * static_cast<uint32_t>(contours);
    if (points > max_glyph_points) throw Damage{name(index) + " has too many points"};
    glyphs_[index].points = points;
    glyphs_[index].reach = reach;
}

void Checker::compound_glyph(uint32_t index, const Part& g, int depth) {
    int64_t p = g.begin() + 10;
    GlyphFacts sum;
    for (int parts = 1;; ++parts) {
        if (parts > max_glyph_parts) throw Damage{name(index) + " has too many parts"};
        uint16_t flags = g.u16(p);
        uint16_t part = g.u16(p + 2);
        p += 4;
        // Parts placed by matching points are not drawn by stb_truetype (it stops on them).
        if (!(flags & 2)) throw Damage{name(index) + " places a part by its points"};
        // The matrix: x scales, y skews into x, x skews into y, y scales; then the offset.
        float m[6] = {1, 0, 0, 1, 0, 0};
        if (flags & 1) {
            m[4] = g.s16(p);
            m[5] = g.s16(p + 2);
            p += 4;
        } else {
            m[4] = static_cast<int8_t>(g.u8(p));
            m[5] = static_cast<int8_t>(g.u8(p + 1));
            p += 2;
        }
        if (flags & 8) {
            m[0] = m[3] = g.s16(p) / 16384.0f;
            p += 2;
        } else if (flags & 64) {
            m[0] = g.s16(p) / 16384.0f;
            m[3] = g.s16(p + 2) / 16384.0f;
            p += 4;
        } else if (flags & 128) {
            for (int k = 0; k < 4; ++k) m[k] = g.s16(p + 2 * k) / 16384.0f;
            p += 8;
        }
        glyph(part, depth + 1);
        const GlyphFacts& facts = glyphs_[part];
        sum.height = std::max(sum.height, facts.height + 1);
        sum.visits += facts.visits;
        if (sum.height > max_part_depth) throw Damage{name(index) + " is nested too deep"};
        if (sum.visits > max_part_visits) throw Damage{name(index) + " has too many parts"};
        if (facts.points > 0) {
            // stb_truetype scales the transformed point again by each column's length.
            float sx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
            float sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
            float rx = sx * ((std::fabs(m[0]) + std::fabs(m[2])) * facts.reach + std::fabs(m[4]));
            float ry = sy * ((std::fabs(m[1]) + std::fabs(m[3])) * facts.reach + std::fabs(m[5]));
            if (std::max(rx, ry) >= max_coordinate)
                throw Damage{name(index) + " moves a part out of range"};
            sum.reach = std::max({sum.reach, std::ceil(rx), std::ceil(ry)});
            sum.points += facts.points;
            if (sum.points > max_glyph_points) throw Damage{name(index) + " has too many points"};
        }
        if (!(flags & 32)) break;
    }
    sum.state = GlyphFacts::State::checking;
    glyphs_[index] = sum;
}

// stb_truetype sizes a glyph's bitmap by the box in its header. Edges above the bitmap are cut
// off, except on a bitmap whose top is the baseline: there an edge wholly above it stops the
// rasteriser (an assertion). Flattened curves stay inside their control points' hull.
void outline_fits(const stbtt_fontinfo& info, uint32_t glyph, float scale) {
    int x0 = 0, top = 0, x1 = 0, bottom = 0;
    stbtt_GetGlyphBitmapBox(&info, static_cast<int>(glyph), scale, scale, &x0, &top, &x1, &bottom);
    if (top != 0) return;
    stbtt_vertex* v = nullptr;
    int n = stbtt_GetGlyphShape(&info, static_cast<int>(glyph), &v);
    bool fits = true;
    for (int i = 1; i < n && fits; ++i) {
        const stbtt_vertex &a = v[i - 1], &b = v[i];
        if (b.type == STBTT_vline) fits = a.y == b.y || a.y <= 0 || b.y <= 0;
        else if (b.type == STBTT_vcurve) fits = a.y <= 0 && b.y <= 0 && b.cy <= 0;
    }
    stbtt_FreeShape(&info, v);
    if (!fits) throw Damage{"glyph " + std::to_string(glyph) + " is drawn above its box"};
}

}  // namespace

TrueTypeCheck check_truetype(std::span<const uint8_t> file, std::span<const uint32_t> code_points,
                             float pixels) {
    TrueTypeCheck result;
    try {
        if (file.size() > max_font_bytes) throw Damage{"larger than any font the game uses"};
        Checker c(file);
        result.font_start = c.font_start();
        c.directory(result.font_start);
        c.tables();
        c.locations();
        c.character_map();
        std::set<uint32_t> glyphs;
        for (uint32_t cp : code_points) {
            uint32_t g = c.glyph_for(cp);
            c.glyph(g, 0);
            glyphs.insert(g);
        }
        // Now that every read is known to be inside the file, stb_truetype itself can read the
        // outlines.
        stbtt_fontinfo info;
        if (!stbtt_InitFont(&info, const_cast<uint8_t*>(file.data()), result.font_start))
            throw Damage{"not a TrueType font"};
        float scale = stbtt_ScaleForPixelHeight(&info, pixels);
        for (uint32_t g : glyphs) outline_fits(info, g, scale);
    } catch (const Damage& d) {
        result.error = d.what;
    }
    return result;
}

}  // namespace engine
