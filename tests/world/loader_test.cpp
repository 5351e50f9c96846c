// The resource loader: folder prefixes, kinds, names that try to leave the folders, the scene
// copy of a template and the cache, on resource folders a test writes.
#include "world/loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/game_setup.h"
#include "platform/audio/audio_source.h"
#include "platform/render/screen_capture.h"

namespace {

namespace fs = std::filesystem;
using world::Loader;

// Each test gets a freshly written content tree and a new world reading from it. Tests may add
// further files later, as long as they do so before the first load of that name.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        // Clearing it first removes what a run that ended before TearDown may have left.
        dir = fs::temp_directory_path() / ("sixtyhunts-loader-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "content" / "resources");
        // The name inside the file differs from the file name on purpose, so a test can tell which
        // of them the copy takes.
        write("Prefabs/Effects/Spark_Prefab.json", R"({"name": "Spark", "tag": "Effect",
            "position": [1, 2, 3], "rotation": [0, 90, 0],
            "components": [{"class": "AudioSource"}],
            "children": [{"name": "Glow", "position": [0, 1, 0]}]})");
        // The class is not registered, so the file parses as JSON but cannot become a template.
        write("Prefabs/Effects/Broken_Prefab.json",
              R"({"name": "Broken", "components": [{"class": "NoSuchClass"}]})");
        write("Materials/Glow.json", R"({"color": [1, 0.5, 0.25], "emission": [2, 2, 2],
            "floats": {"_panning": 0.5}, "texture": "Stripes"})");
        // Two numbers instead of three make the colour invalid, which must reject the whole
        // material.
        write("Materials/Bad.json", R"({"color": [1, 0.5]})");
        write("Audio/Beep.json", R"({"length": 0.25, "frequency": 880})");
        write("PhysicMaterials/Bouncy.json", R"({"bounciness": 0.8, "bounce_combine": "maximum"})");
        write("Data/notes.txt", "first line\nsecond line\n");
        png("Textures/Stripes.png");
        // Only a texture is stored under this material name.
        png("Materials/OnlyTexture.png");
        engine::WorldOptions options;
        options.echo_log = false;
        options.content_dir = dir / "content";
        w = app::make_world(options);
    }
    // This also runs after a failed assertion. Symbolic links made by a test are removed
    // themselves; remove_all does not follow them to their targets.
    void TearDown() override { fs::remove_all(dir); }

    fs::path resources() const { return dir / "content" / "resources"; }
    // Missing parent folders are created first, because opening an ofstream does not create them.
    // Binary mode keeps line ends as given, which the text file comparison depends on.
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((resources() / relative).parent_path());
        std::ofstream(resources() / relative, std::ios::binary) << text;
    }
    void png(const std::string& relative) {
        fs::create_directories((resources() / relative).parent_path());
        std::string error;
        // The image is 2 by 1 pixels at four bytes each, hence 8 bytes. A failing assert here
        // leaves this helper, not the test that called it.
        ASSERT_TRUE(
            engine::write_png(resources() / relative, 2, 1, std::vector<uint8_t>(8, 200), error));
    }
    // A 16-bit mono WAV at 22050 Hz of `samples` samples at half level.
    void wav(const std::string& relative, uint32_t samples) {
        fs::create_directories((resources() / relative).parent_path());
        std::ofstream f(resources() / relative, std::ios::binary);
        // Numbers are written in the host's byte order, which is the order WAV expects on a
        // little-endian machine.
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f.write("RIFF", 4);
        // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format
        // chunk and 8 for the data header make 36, plus the samples. For 11025 samples that is 36
        // + 22050 = 22086.
        u32(36 + samples * 2);
        f.write("WAVEfmt ", 8);
        // The format chunk holds 16 bytes: PCM, one channel, the sample rate, 22050 * 2 = 44100
        // bytes a second, 2 bytes a frame and 16 bits a sample.
        u32(16);
        u16(1);
        u16(1);
        u32(22050);
        u32(44100);
        u16(2);
        u16(16);
        f.write("data", 4);
        u32(samples * 2);
        // Full scale is 32768, so 16384 reads back as 0.5.
        for (uint32_t i = 0; i < samples; ++i) u16(16384);
    }
    engine::Resources& service() { return *engine::resources_of(*w); }

    fs::path dir;
    std::unique_ptr<engine::World> w;
};

TEST_F(LoaderTest, SceneObjectIsACopyNamedAfterTheSecondSegmentAndPlacedAsTheTemplate) {
    // Counting roots before the load shows that it adds the copy alone; the template behind it
    // must not appear as a root.
    size_t roots = w->roots().size();
    engine::Entity* copy = Loader::LoadSceneObject(*w, "Effects/Spark_Prefab");
    ASSERT_NE(copy, nullptr);
    w->step();
    EXPECT_EQ(copy->name(), "Spark_Prefab");
    EXPECT_EQ(copy->tag(), "Effect");
    EXPECT_FALSE(copy->is_template());
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(w->roots().size(), roots + 1);
    engine::Vec3 p = copy->position();
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, 2);
    EXPECT_FLOAT_EQ(p.z, 3);
    EXPECT_NEAR(copy->euler_angles().y, 90, 1e-3);
    ASSERT_EQ(copy->children().size(), 1u);
    // The child's local height of 1 adds to the parent's 2. The parent's turn about the y axis
    // leaves the height unchanged.
    EXPECT_NEAR(copy->children()[0]->position().y, 3, 1e-5);
    EXPECT_NE(copy->find_component<engine::AudioSource>(), nullptr);
    EXPECT_TRUE(copy->active_in_tree());
}

TEST_F(LoaderTest, TemplatesAreReadOnceAndEveryLoadMakesAFreshCopy) {
    engine::Entity* a = Loader::LoadSceneObject(*w, "Effects/Spark_Prefab");
    // The count is taken after the first load, so any further file read by the later loads would
    // raise it.
    int reads = service().files_read();
    engine::Entity* b = Loader::LoadSceneObject(*w, "Effects/Spark_Prefab");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(service().files_read(), reads);
    // Destroying a copy leaves the template for the next load.
    w->destroy(a);
    // The step lets the destruction finish before the template is used again.
    w->step();
    EXPECT_NE(Loader::LoadSceneObject(*w, "Effects/Spark_Prefab"), nullptr);
    EXPECT_EQ(service().files_read(), reads);
}

TEST_F(LoaderTest, DeeperNamesAreNamedAfterTheirSecondSegment) {
    // The result must be "Big", which is neither the name in the file nor the last segment.
    write("Prefabs/Effects/Big/Bang.json", R"({"name": "Bang"})");
    engine::Entity* copy = Loader::LoadSceneObject(*w, "Effects/Big/Bang");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Big");
}

TEST_F(LoaderTest, MissingBrokenOrFolderlessTemplatesMakeNoCopy) {
    size_t roots = w->roots().size();
    // In order: no such file, an unknown component class, a name without a folder, and a path that
    // would lead back to a real template but contains "..".
    for (const char* name : {"Effects/Missing_Prefab", "Effects/Broken_Prefab", "Spark_Prefab",
                             "Effects/../Effects/Spark_Prefab"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Loader::LoadSceneObject(*w, name), nullptr);
    }
    w->step();
    // A template that fails partway must not leave a half-built object in the scene.
    EXPECT_EQ(w->roots().size(), roots);
    EXPECT_TRUE(w->log().contains("NoSuchClass"));
    EXPECT_TRUE(w->log().contains("no \"/\""));
}

TEST_F(LoaderTest, EachOperationFindsItsKindUnderItsFolder) {
    const engine::Material* glow = Loader::LoadMaterial(*w, "Glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_FLOAT_EQ(glow->color.g, 0.5f);
    EXPECT_FLOAT_EQ(glow->colors.at(engine::emission_color_property).r, 2);
    EXPECT_FLOAT_EQ(glow->floats.at(engine::panning_property), 0.5f);
    // The texture is the one of the resource folders, by its file.
    EXPECT_EQ(glow->texture, "");
    EXPECT_EQ(glow->texture_file.filename(), "Stripes.png");

    const engine::Texture* stripes = Loader::LoadTexture(*w, "Stripes");
    ASSERT_NE(stripes, nullptr);
    EXPECT_EQ(stripes->width, 2);
    EXPECT_EQ(stripes->height, 1);

    // Text files get no folder of their own in front, so the name carries "Data/" itself; the
    // extension is still left off.
    const engine::TextFile* notes = Loader::LoadTextFile(*w, "Data/notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->text, "first line\nsecond line\n");

    const engine::AudioClip* beep = Loader::LoadAudio(*w, "Beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_FLOAT_EQ(beep->length, 0.25f);
    // The JSON clip has no recording, so its samples have to be generated from the description.
    EXPECT_FALSE(beep->samples.empty());

    // A sound file takes its own length.
    wav("Audio/Shot.wav", 11025);
    // The file starts with the right four letters but has no valid chunks, so the load must fail
    // and be logged rather than give an empty clip.
    std::ofstream(resources() / "Audio" / "Broken.wav") << "RIFF and nothing else";
    const engine::AudioClip* shot = Loader::LoadAudio(*w, "Shot");
    ASSERT_NE(shot, nullptr);
    EXPECT_NEAR(shot->length, 0.5f, 1e-3);
    EXPECT_NEAR(shot->samples[shot->samples.size() / 2], 0.5f, 0.01f);
    EXPECT_EQ(Loader::LoadAudio(*w, "Broken"), nullptr);
    EXPECT_TRUE(w->log().contains("Broken"));

    const engine::PhysicMaterial* bouncy = Loader::LoadPhysicMaterial(*w, "Bouncy");
    ASSERT_NE(bouncy, nullptr);
    EXPECT_FLOAT_EQ(bouncy->bounciness, 0.8f);
    EXPECT_EQ(bouncy->bounce_combine, "maximum");
    // The file does not set this field, so the default shows.
    EXPECT_EQ(bouncy->friction_combine, "average");

    // LoadObject puts no folder before the name and takes whatever kind is there.
    EXPECT_EQ(std::get<const engine::Material*>(Loader::LoadObject(*w, "Materials/Glow")), glow);
    EXPECT_EQ(std::get<const engine::Texture*>(Loader::LoadObject(*w, "Textures/Stripes")),
              stripes);
    EXPECT_NE(std::get<engine::Entity*>(Loader::LoadObject(*w, "Prefabs/Effects/Spark_Prefab")),
              nullptr);
    // A material called Glow exists, but without its folder the name matches nothing.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Loader::LoadObject(*w, "Glow")));
}

TEST_F(LoaderTest, ANameOfAnotherKindYieldsNothing) {
    EXPECT_EQ(Loader::LoadMaterial(*w, "OnlyTexture"), nullptr);
    // This shows that the file is there and readable, so the null above comes from its kind and
    // not from a missing file.
    EXPECT_NE(std::get<const engine::Texture*>(Loader::LoadObject(*w, "Materials/OnlyTexture")),
              nullptr);
    EXPECT_EQ(Loader::LoadTexture(*w, "Glow"), nullptr);
    EXPECT_EQ(Loader::LoadAudio(*w, "Stripes"), nullptr);
    EXPECT_EQ(Loader::LoadPhysicMaterial(*w, "Glow"), nullptr);
    // Here the name does reach a file, but it is a material and not a text.
    EXPECT_EQ(Loader::LoadTextFile(*w, "Materials/Glow"), nullptr);
    EXPECT_EQ(Loader::LoadMaterial(*w, "Bad"), nullptr);
    EXPECT_TRUE(w->log().contains("Bad"));
    EXPECT_EQ(Loader::LoadMaterial(*w, "Nowhere"), nullptr);
}

TEST_F(LoaderTest, NamesCannotLeaveTheirFolder) {
    // A file beside the resource folder that every bad name below tries to reach.
    std::ofstream(dir / "content" / "secret.txt") << "secret";
    std::ofstream(dir / "outside.txt") << "outside";
    // The length is given because a plain literal would end at the NUL: 10 characters of
    // "Data/notes", the NUL and the x make 12.
    const std::string with_nul("Data/notes\0x", 12);
    // Several of these, such as "Data//notes" and "./Data/notes", would lead the file system to a
    // real file inside the folder. They are refused for their form, so one resource cannot go by
    // several names.
    const std::string cases[] = {"",
                                 "../secret",
                                 "Data/../../secret",
                                 "/etc/hostname",
                                 (dir / "outside").string(),
                                 "Data\\notes",
                                 with_nul,
                                 "Data//notes",
                                 "./Data/notes",
                                 "Data/./notes",
                                 "Data/notes/",
                                 "/Data/notes",
                                 "Data/.hidden",
                                 std::string(300, 'a')};
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(engine::valid_resource_path(name));
        EXPECT_EQ(Loader::LoadTextFile(*w, name), nullptr);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(Loader::LoadObject(*w, name)));
    }
    // Each refused name is reported once, however often it is asked for.
    size_t warnings = w->log().count(engine::LogLevel::warning);
    EXPECT_EQ(Loader::LoadTextFile(*w, "../secret"), nullptr);
    EXPECT_EQ(w->log().count(engine::LogLevel::warning), warnings);
    EXPECT_TRUE(w->log().contains("bad resource name \"../secret\""));
    EXPECT_TRUE(engine::valid_resource_path("Data/notes"));
    // Spaces, underscores and dots inside a segment are allowed. The check looks at the form of
    // the name alone; no such file is written here.
    EXPECT_TRUE(engine::valid_resource_path("Effects/Explosion Default_1.v2"));
    EXPECT_NE(Loader::LoadTextFile(*w, "Data/notes"), nullptr);
}

TEST_F(LoaderTest, ALinkLeadingOutsideTheFolderIsRefused) {
    std::ofstream(dir / "outside.txt") << "outside";
    // The name "Data/escape" is well formed, so the refusal has to come from where the file really
    // lies after links are resolved.
    fs::create_symlink(dir / "outside.txt", resources() / "Data" / "escape.txt");
    // The same check has to hold when a folder in the middle of the path is the link.
    fs::create_directory_symlink(dir, resources() / "Data" / "up");
    EXPECT_EQ(Loader::LoadTextFile(*w, "Data/escape"), nullptr);
    EXPECT_EQ(Loader::LoadTextFile(*w, "Data/up/outside"), nullptr);
    EXPECT_TRUE(w->log().contains("leads outside"));
    // A link that stays inside is followed.
    fs::create_symlink(resources() / "Data" / "notes.txt", resources() / "Data" / "alias.txt");
    EXPECT_NE(Loader::LoadTextFile(*w, "Data/alias"), nullptr);
}

TEST_F(LoaderTest, AnOverlayFolderIsSearchedFirst) {
    fs::path overlay = dir / "overlay";
    // An overlay has the same layout as the content folder, with its own "resources" inside.
    fs::create_directories(overlay / "resources" / "Data");
    std::ofstream(overlay / "resources" / "Data" / "notes.txt") << "overlay";
    engine::WorldOptions options;
    options.echo_log = false;
    options.content_dir = dir / "content";
    options.overlay_dirs = {overlay};
    auto other = app::make_world(options);
    const engine::TextFile* notes = Loader::LoadTextFile(*other, "Data/notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->text, "overlay");
    // The overlay has no such material, so the search has to go on to the content folder.
    EXPECT_NE(Loader::LoadMaterial(*other, "Glow"), nullptr);
}

}  // namespace
