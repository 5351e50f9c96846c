// Font files as the text renderer reads them: the game's DejaVu font renders, and damaged copies
// of it (cut short, a broken table directory, tables or glyphs pointing past their ends) are
// refused with a message naming the file instead of crashing the renderer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/core/assets.h"
#include "platform/ui/font.h"
#include "platform/devices/front_end.h"
#include "platform/core/log.h"
#include "render_window.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// An unreadable file gives an empty vector, not an error, so callers check the size before they
// use the bytes.
Bytes read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Font files store numbers high byte first: bytes 0x01 0x02 read as 0x0102, or 258. The at() calls
// throw on an offset past the end, so wrong arithmetic in a damage step ends the test instead of
// touching stray memory.
uint32_t get16(const Bytes& b, size_t at) { return (b.at(at) << 8) | b.at(at + 1); }
uint32_t get32(const Bytes& b, size_t at) { return (get16(b, at) << 16) | get16(b, at + 2); }
// Keeps the low 16 bits of v and drops the rest, which lets a negative coordinate go in as two's
// complement: -20 is stored as 0xFFEC.
void put16(Bytes& b, size_t at, uint32_t v) {
    b.at(at) = static_cast<uint8_t>(v >> 8);
    b.at(at + 1) = static_cast<uint8_t>(v);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}

// Where a table's directory entry is, and where the table itself lies.
struct Table {
    // entry and offset both count from the start of the file. Patching entry + 8 moves the table
    // and entry + 12 changes its length, without touching the table's own bytes.
    size_t entry = 0, offset = 0, length = 0;
};
// Walks the directory, which follows a 12 byte header holding the table count at byte 4. Each
// record takes 16 bytes (tag, checksum, offset, length), so the third one starts at 12 + 32 = 44.
// A missing tag fails the test but still returns zeros, and the caller carries on from offset 0.
Table table(const Bytes& b, const char* tag) {
    for (size_t i = 0, n = get16(b, 4); i < n; ++i) {
        size_t e = 12 + 16 * i;
        if (std::memcmp(&b.at(e), tag, 4) == 0) return {e, get32(b, e + 8), get32(b, e + 12)};
    }
    ADD_FAILURE() << "the test font has no " << tag << " table";
    return {};
}

// The byte offset of glyph `g` inside the glyf table, from the loca table.
size_t glyph_offset(const Bytes& b, size_t g) {
    Table loca = table(b, "loca");
    // The head table's field at byte 50 tells how loca is stored: 1 means four byte offsets,
    // otherwise two byte entries hold half the offset. A short entry of 150 therefore means byte
    // 300.
    bool long_offsets = get16(b, table(b, "head").offset + 50) == 1;
    return long_offsets ? get32(b, loca.offset + 4 * g) : 2 * get16(b, loca.offset + 2 * g);
}
// The loca table has one entry more than this count, so asking glyph_offset for g + 1 is valid for
// the last glyph too and gives its end.
size_t glyph_count(const Bytes& b) { return get16(b, table(b, "maxp").offset + 4); }

// The font fuzz target's seeds (fuzz/make_font_seeds.py): a few glyphs with curves, a compound
// letter and each character map format, in a font and in a collection.
fs::path seed_dir() {
    return fs::path(SIXTYHUNTS_SOURCE_CONTENT).parent_path() / "fuzz/corpus/font";
}

// Gives each test an intact copy of the default font in memory and a folder named after the
// process, so test processes running side by side don't overwrite each other's files. Tests damage
// a copy of the bytes, write it out and load it by path, as the loader takes files.
class FontFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sixtyhunts-fonts-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        good = read_file(engine::default_font_path());
        ASSERT_GT(good.size(), 100000u) << "the game's font is missing";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path write(const std::string& name, const Bytes& bytes) {
        fs::path file = dir / name;
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // The stream closes as the function returns, so the bytes are flushed before the caller
        // loads the file.
        return file;
    }
    fs::path dir;
    Bytes good;
};

TEST_F(FontFiles, TheGamesFontRenders) {
    engine::FontAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.load(write("good.ttf", good), error)) << error;
    std::vector<engine::GlyphQuad> quads;
    atlas.layout_line("Hi", 24, {0, 0}, quads);
    ASSERT_EQ(quads.size(), 2u);
    // The glyphs' atlas cells hold coverage.
    const engine::GlyphQuad& q = quads[0];
    // Quads alone would pass even if the cells were blank, so this counts the texels of the "H"
    // with more than half coverage. The quad's texture coordinates are fractions of the atlas and
    // become texels when multiplied by its size.
    int lit = 0;
    for (int y = static_cast<int>(q.v0 * atlas.atlas_size); y < q.v1 * atlas.atlas_size; ++y) {
        for (int x = static_cast<int>(q.u0 * atlas.atlas_size); x < q.u1 * atlas.atlas_size; ++x)
            lit += atlas.pixels()[static_cast<size_t>(y * atlas.atlas_size + x)] > 128;
    }
    EXPECT_GT(lit, 20);
    EXPECT_GT(atlas.measure("Hi", 24), 20);
}

TEST_F(FontFiles, TinyFontsOfEveryMapFormatRender) {
    int fonts = 0;
    for (const auto& entry : fs::directory_iterator(seed_dir())) {
        if (entry.path().extension() != ".ttf" && entry.path().extension() != ".ttc") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++fonts;
        engine::FontAtlas atlas;
        std::string error;
        ASSERT_TRUE(atlas.load(entry.path(), error)) << error;
        std::vector<engine::GlyphQuad> quads;
        // The bowl, the dot, the bowl with its dot; the space draws nothing. The font has
        // 1000 units to the line, 48 pixels here.
        atlas.layout_line("A. \xC3\xA9", 48, {0, 0}, quads);
        ASSERT_EQ(quads.size(), 3u);
        // The last character is the two byte UTF-8 form of an accented letter, a compound of the
        // first glyph and the dot above it, so it must come out taller than the first glyph alone.
        EXPECT_GT(quads[2].screen.height(), quads[0].screen.height());
        // The advances add up to 1520 units, so at 48 pixels per 1000 units the line is 72.96
        // pixels wide. The space counts here although it has no quad.
        EXPECT_NEAR(atlas.measure("A. \xC3\xA9", 48), 48 * (560 + 200 + 200 + 560) / 1000.0f, 1);
    }
    // Without this count the loop would pass having tested nothing if the seed folder held no
    // fonts.
    EXPECT_GE(fonts, 5);
}

// Damaged copies of a tiny font that once stopped or crashed the rasteriser.
TEST_F(FontFiles, TinyFontsDrawnOutsideTheirGlyphsAreRefused) {
    const Bytes tiny = read_file(seed_dir() / "cmap4_long.ttf");
    ASSERT_FALSE(tiny.empty());
    struct Case {
        const char* name;
        const char* says;
        std::function<void(Bytes&)> damage;
    };
    // The compound letter (glyph 2) reaches 900 units up.
    auto box_of_glyph_2 = [](int y_min, int y_max) {
        // Captures by value because the returned function runs after box_of_glyph_2 has returned
        // and its arguments are gone.
        return [=](Bytes& b) {
            size_t at = table(b, "glyf").offset + glyph_offset(b, 2);
            // A glyph starts with its contour count, then x min, y min, x max and y max, two bytes
            // each, which puts the vertical bounds at bytes 4 and 8. The outline itself is
            // untouched, so it no longer fits the box.
            put16(b, at + 4, static_cast<uint16_t>(y_min));
            put16(b, at + 8, static_cast<uint16_t>(y_max));
        };
    };
    const Case cases[] = {
        {"box below the baseline", "glyph 2 is drawn above its box", box_of_glyph_2(-20, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = tiny;
        c.damage(bytes);
        engine::FontAtlas atlas;
        std::string error;
        fs::path file = write("tiny.ttf", bytes);
        EXPECT_FALSE(atlas.load(file, error));
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// Each case pairs one kind of damage with a phrase from the expected message. The phrase matters
// as much as the refusal: it shows that the intended check caught the damage, not another one that
// happened to run earlier.
TEST_F(FontFiles, DamagedFontsAreRefusedWithTheirName) {
    struct Case {
        const char* name;
        const char* says;  // part of the reason given
        std::function<void(Bytes&)> damage;
    };
    auto truncate = [](size_t size) { return [size](Bytes& b) { b.resize(size); }; };
    // The larger cut sizes depend on this font's layout: 50000 must leave the character map
    // incomplete, and 600000 must keep it whole but cut the glyphs. Another default font may need
    // other numbers.
    const Case cases[] = {
        {"empty", "too short", truncate(0)},
        {"cut in the header", "too short", truncate(3)},
        {"cut before the directory", "too short", truncate(11)},
        {"cut in the directory", "table directory reaches past the end", truncate(100)},
        {"cut in the character map", "\"cmap\" reaches past the end", truncate(50000)},
        {"cut in the glyphs", "\"glyf\" reaches past the end", truncate(600000)},
        {"cut by one byte", "reaches past the end", [](Bytes& b) { b.pop_back(); }},
        {"zeroed table directory", "no \"head\" table",
         [](Bytes& b) { std::fill_n(b.begin() + 12, 16 * get16(b, 4), 0); }},
        {"huge table count", "table directory reaches past the end",
         [](Bytes& b) { put16(b, 4, 0xFFFF); }},
        {"glyph table past the end", "\"glyf\" reaches past the end",
         [](Bytes& b) { put32(b, table(b, "glyf").entry + 8, static_cast<uint32_t>(b.size())); }},
        {"metrics longer than the file", "\"hmtx\" reaches past the end",
         [](Bytes& b) { put32(b, table(b, "hmtx").entry + 12, 0x7FFFFFFF); }},
        {"no character map", "no \"cmap\" table",
         [](Bytes& b) { std::memcpy(&b[table(b, "cmap").entry], "xxxx", 4); }},
        {"character map pointing past its table", "character map is past its table",
         [](Bytes& b) {
             Table cmap = table(b, "cmap");
             // The map's records start 4 bytes in and take 8 bytes each, with the offset in the
             // last four, so record 1 keeps its offset at byte 16. All records are changed so that
             // the loader has no intact map to choose instead.
             for (size_t i = 0; i < get16(b, cmap.offset + 2); ++i)
                 put32(b, cmap.offset + 4 + 8 * i + 4, 0x7FFFFFF0);
         }},
        {"character map in an unread format", "format 2 is not supported",
         [](Bytes& b) {
             Table cmap = table(b, "cmap");
             // Follows each record to its map, whose first two bytes are the format. Records may
             // share a map; writing the same 2 again does no harm.
             for (size_t i = 0; i < get16(b, cmap.offset + 2); ++i)
                 put16(b, cmap.offset + get32(b, cmap.offset + 4 + 8 * i + 4), 2);
         }},
        {"more glyphs than locations", "metrics for fewer glyphs",
         [](Bytes& b) { put16(b, table(b, "maxp").offset + 4, 0xFFFF); }},
        {"one glyph more than its locations", "\"loca\" reaches past its end",
         [](Bytes& b) {
             // The metrics grow into their table's padding, so only the locations fall short.
             Table maxp = table(b, "maxp"), hmtx = table(b, "hmtx");
             put16(b, maxp.offset + 4, get16(b, maxp.offset + 4) + 1);
             // A glyph after the full metrics needs only a two byte side bearing, hence the 2. The
             // metrics check then passes and the missing loca entry is what gets reported.
             put32(b, hmtx.entry + 12, static_cast<uint32_t>(hmtx.length + 2));
         }},
        {"no glyphs", "no glyphs", [](Bytes& b) { put16(b, table(b, "maxp").offset + 4, 0); }},
        {"unknown location format", "location format 2",
         [](Bytes& b) { put16(b, table(b, "head").offset + 50, 2); }},
        {"no horizontal metrics", "no horizontal metrics",
         [](Bytes& b) { put16(b, table(b, "hhea").offset + 34, 0); }},
        {"no line height", "no line height",
         [](Bytes& b) {
             // Bytes 4 and 6 are the ascender and descender; both go to zero so that neither gives
             // the line any height.
             put16(b, table(b, "hhea").offset + 4, 0);
             put16(b, table(b, "hhea").offset + 6, 0);
         }},
        {"glyph location past the glyph table", "starts past the glyph table",
         [](Bytes& b) {
             Table loca = table(b, "loca");
             for (size_t g = 30; g < 60; ++g) put32(b, loca.offset + 4 * g, 0x7FFFFFF0);
         }},
        {"glyph locations out of order", "starts before the one before it",
         [](Bytes& b) {
             Table loca = table(b, "loca");
             // Glyph 40 now starts 4 bytes after glyph 42, while entry 41 stays where it was, so
             // glyph 41 starts before glyph 40.
             put32(b, loca.offset + 4 * 40, get32(b, loca.offset + 4 * 42) + 4);
         }},
        {"accented letters made of themselves", "contains itself",
         [](Bytes& b) {
             // Every compound glyph's first part becomes the glyph itself: an endless loop.
             size_t glyf = table(b, "glyf").offset;
             for (size_t g = 0; g < glyph_count(b); ++g) {
                 size_t at = glyf + glyph_offset(b, g);
                 // Equal neighbouring offsets mean an empty glyph with no header to read. The top
                 // bit of the contour count marks a compound glyph, whose first part's glyph
                 // number is at byte 12, after the 10 byte header and two bytes of flags.
                 if (glyph_offset(b, g + 1) > glyph_offset(b, g) && (get16(b, at) & 0x8000))
                     put16(b, at + 12, static_cast<uint32_t>(g));
             }
         }},
        {"letter outlines past their glyph", "reaches past its end",
         [](Bytes& b) {
             // Each simple glyph claims far more points than its bytes hold.
             size_t glyf = table(b, "glyf").offset;
             for (size_t g = 0; g < glyph_count(b); ++g) {
                 size_t at = glyf + glyph_offset(b, g);
                 uint32_t contours = get16(b, at);
                 // The last contour's entry holds the index of the glyph's last point. With 2
                 // contours it is at 10 + 2 * 1 = 12, and 0xFFF0 there claims 65521 points. Zero
                 // contours would index before the list, and counts from 0x8000 up are compounds,
                 // which have no such list.
                 if (glyph_offset(b, g + 1) > glyph_offset(b, g) && contours > 0 &&
                     contours < 0x8000)
                     put16(b, at + 10 + 2 * (contours - 1), 0xFFF0);
             }
         }},
    };
    // Several cases patch loca at 4 * g, which is right only for four byte entries; with two byte
    // entries they would damage other glyphs than intended.
    ASSERT_EQ(get16(good, table(good, "head").offset + 50), 1u) << "the test expects long loca";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from the intact font, so the damage of one case never adds to the next.
        Bytes bytes = good;
        c.damage(bytes);
        std::string name = std::string(c.name) + ".ttf";
        std::replace(name.begin(), name.end(), ' ', '_');
        fs::path file = write(name, bytes);
        engine::FontAtlas atlas;
        std::string error;
        EXPECT_FALSE(atlas.load(file, error));
        EXPECT_FALSE(atlas.loaded());
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // The library reports it once and draws no text with it.
        engine::Log log;
        log.set_echo(false);
        engine::FontLibrary fonts({}, file, log);
        // Asks twice on purpose: the second call must give -1 again without logging, which the
        // count of one warning below confirms.
        EXPECT_EQ(fonts.atlas_for(nullptr), -1);
        EXPECT_EQ(fonts.atlas_for(nullptr), -1);
        EXPECT_EQ(log.count(engine::LogLevel::warning), 1u);
        EXPECT_TRUE(log.contains(file.string()));
    }
}

TEST_F(FontFiles, TextInADamagedFontFallsBackToTheDefault) {
    Bytes cut = good;
    cut.resize(cut.size() / 2);
    write("cut.ttf", cut);
    engine::Log log;
    log.set_echo(false);
    engine::FontLibrary fonts(dir, write("good.ttf", good), log);
    engine::Font font;
    font.name = "Headline";
    font.file = "cut.ttf";
    int index = fonts.atlas_for(&font);
    EXPECT_EQ(index, fonts.atlas_for(nullptr));
    // The equality above would also hold if the default had failed and both were -1, so this rules
    // that out before the index is used.
    ASSERT_GE(index, 0);
    EXPECT_TRUE(fonts.atlas(index).loaded());
    EXPECT_TRUE(log.contains((dir / "cut.ttf").string()));
}

// The game with a damaged font draws its frames without text instead of crashing.
TEST_F(FontFiles, TheGameRunsWithADamagedFont) {
    Bytes bytes = good;
    // Sends glyph 40's location far past the glyph table, the same kind of damage as in the
    // refused cases, but here it reaches the font through the front end's options.
    put32(bytes, table(bytes, "loca").offset + 4 * 40, 0x7FFFFFF0);
    auto world = testing_support::quiet_world();
    world->load_scene_now("render_fixture");
    engine::FrontEndOptions options = testing_support::hidden_window(320, 180);
    options.font = write("damaged.ttf", bytes);
    OPEN_WINDOW_OR_SKIP(f, *world, options);
    f->run_frame(1.0f / 60);
    // A second frame would show a warning that is repeated per frame; the log must still hold just
    // one.
    f->run_frame(1.0f / 60);
    EXPECT_TRUE(world->log().contains(options.font.string()));
    EXPECT_EQ(world->log().count(engine::LogLevel::warning), 1u);
}

TEST_F(FontFiles, MissingAndOversizedFilesAreRefused) {
    engine::FontAtlas atlas;
    std::string error;
    EXPECT_FALSE(atlas.load(dir / "none.ttf", error));
    EXPECT_NE(error.find("none.ttf"), std::string::npos) << error;
    EXPECT_FALSE(atlas.load(dir, error));
    EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
    // A font bigger than any font the game could use is not read in full.
    Bytes huge = good;
    // Grows the file to 41943040 bytes by adding zeros after an intact font. Its tables stay
    // valid, so size is the only reason left to refuse it.
    huge.resize(40u << 20);
    fs::path file = write("huge.ttf", huge);
    EXPECT_FALSE(atlas.load(file, error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

}  // namespace
