// Damaged sounds files: a value of the wrong type anywhere, or a size past its range, is a
// warning that names the file and the clip; that clip stays silent and the rest still loads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/audio/sound_synth.h"
#include "support/test_world.h"

namespace {

using engine::AudioClip;

// A scratch folder per test that is removed afterwards.
class SoundFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("sixtyhunts-sound-file-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Writes the sounds file and loads it into a fresh world through the game's own loader.
    int load(const std::string& text) {
        world = testing_support::quiet_world();
        std::ofstream(dir / "sounds.json") << text;
        return engine::load_sounds(*world, dir / "sounds.json");
    }
    std::string warnings() const {
        std::string out;
        for (const auto& e : world->log().entries()) {
            if (e.level == engine::LogLevel::warning) out += e.text + "\n";
        }
        return out;
    }
    bool heard(const char* clip) const {
        const AudioClip* c = world->assets().find<AudioClip>(clip);
        for (float s : c->samples) {
            if (s != 0) return true;
        }
        return false;
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::World> world;
};

// Every case has a sound clip "win" that is fine, and "hurt1" that is broken in one way.
TEST_F(SoundFileTest, AWrongTypeSilencesOnlyItsClip) {
    const std::string good = R"("win": {"layers": [{"wave": "sine", "frequency": 880}]})";
    const std::string beep = R"("beep": {"wave": "sine", "frequency": 440})";
    std::string many_layers = R"({"layers": [{})";
    for (int i = 0; i < 199; ++i) many_layers += ", {}";
    many_layers += "]}";
    struct Case {
        std::string recipes;  // the body of "recipes"
        std::string hurt1;    // the entry of "hurt1"
        std::string warning;  // what the warning says besides file and clip
    };
    const Case cases[] = {
        {beep, R"({"recipe": 7})", "\"recipe\" must be a string"},
        {beep, R"({"recipe": ["beep"]})", "\"recipe\" must be a string"},
        {beep, R"({"recipe": "beep", "pitch": "high"})", "\"pitch\" must be a number"},
        {beep, R"({"recipe": "beep", "pitch": {"x": 1}})", "\"pitch\" must be a number"},
        {beep, R"({"file": 12})", "\"file\" must be a string"},
        {beep, R"("beep")", "expected an object"},
        {beep, R"({"layers": {"wave": "sine"}})", "\"layers\" must be a list"},
        {beep, R"({"layers": []})", "\"layers\" must be a list"},
        {beep, R"({"layers": [3]})", "layer 1: a layer must be an object"},
        {beep, R"({"layers": [{"wave": 3}]})", "layer 1: \"wave\" must be a string"},
        {beep, R"({"layers": [{}, {"frequency": "440"}]})",
         "layer 2: \"frequency\" must be a number"},
        {beep, R"({"layers": [{"frequency_end": [1]}]})",
         "layer 1: \"frequency_end\" must be a number"},
        {beep, R"({"layers": [{"attack": null}]})", "layer 1: \"attack\" must be a number"},
        {beep, R"({"layers": [{"decay": true}]})", "layer 1: \"decay\" must be a number"},
        {beep, R"({"layers": [{"delay": "0.1"}]})", "layer 1: \"delay\" must be a number"},
        {beep, R"({"layers": [{"volume": {}}]})", "layer 1: \"volume\" must be a number"},
        {beep, R"({"layers": [{"lowpass": "dark"}]})", "layer 1: \"lowpass\" must be a number"},
        {beep, R"({"pitch": "1", "wave": "sine"})", "\"pitch\" must be a number"},
        // A recipe of the wrong shape fails the clips that use it, not the file.
        {R"("beep": [1, 2])", R"({"recipe": "beep"})", "a recipe must be an object"},
        {R"("beep": {"layers": "sine"})", R"({"recipe": "beep", "pitch": 2})",
         "\"layers\" must be a list"},
        // Values that size the work or the sound have a range.
        {beep, R"({"layers": [{"frequency": 1e9}]})",
         "layer 1: \"frequency\" must be between 1 and 20000, not 1e+09"},
        {beep, R"({"layers": [{"frequency": -440}]})", "layer 1: \"frequency\" must be between"},
        {beep, R"({"layers": [{"frequency_end": 0}]})",
         "layer 1: \"frequency_end\" must be between"},
        {beep, R"({"recipe": "beep", "pitch": 1e30})", "\"pitch\" must be between"},
        {beep, R"({"recipe": "beep", "pitch": 0})", "\"pitch\" must be between"},
        {beep, many_layers, "\"layers\" may hold at most"},
        // Layers loud past any use would add up to infinite samples.
        {beep, R"({"layers": [{"volume": 3e38}, {"volume": 3e38}]})",
         "layer 1: \"volume\" must be between 0 and 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hurt1);
        int filled = load(R"({"recipes": {)" + c.recipes + R"(}, "clips": {"hurt1": )" + c.hurt1 +
                          ", " + good + "}}");
        EXPECT_EQ(filled, 1);
        std::string log = warnings();
        EXPECT_NE(log.find((dir / "sounds.json").string() + ": clip \"hurt1\": " + c.warning),
                  std::string::npos)
            << log;
        EXPECT_FALSE(heard("hurt1"));
        EXPECT_TRUE(heard("win"));
    }
}

// The listed length and the sample rate size the clip's samples: past their range the clip is
// reported and stays silent instead of asking for gigabytes.
TEST_F(SoundFileTest, ClipSizesOutsideTheirRangeAreReported) {
    struct Case {
        float length;
        int sample_rate;
        const char* warning;
    };
    const Case cases[] = {{1e6f, 44100, "length 1e+06 s is outside 0 to 60 s"},
                          {-1, 44100, "length -1 s is outside 0 to 60 s"},
                          {61, 44100, "length 61 s is outside 0 to 60 s"},
                          {0.4f, 0, "sample rate 0 is outside"},
                          {0.4f, 100000000, "sample rate 100000000 is outside"}};
    for (const char* kind : {"recipe", "file"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + " " + c.warning);
            world = testing_support::quiet_world();
            AudioClip* hurt = world->assets().edit<AudioClip>("hurt1");
            hurt->length = c.length;
            hurt->sample_rate = c.sample_rate;
            std::ofstream(dir / "sounds.json")
                << (std::string(
                        R"({"recipes": {"beep": {"frequency": 500}}, "clips": {"hurt1": )") +
                    (kind == std::string("file") ? R"({"file": "beep.wav"})"
                                                 : R"({"recipe": "beep"})") +
                    R"(, "win": {"recipe": "beep"}}})");
            EXPECT_EQ(engine::load_sounds(*world, dir / "sounds.json"), 1);
            EXPECT_NE(warnings().find("clip \"hurt1\": " + std::string(c.warning)),
                      std::string::npos)
                << warnings();
            EXPECT_TRUE(hurt->samples.empty());
            EXPECT_TRUE(heard("win"));
        }
    }
}

// A file of the wrong shape at the top is one warning naming the file, and nothing is filled.
TEST_F(SoundFileTest, AWronglyShapedFileIsOneWarning) {
    struct Case {
        const char* text;
        int filled;
        const char* warning;
    };
    const Case cases[] = {
        {"[1, 2, 3]", 0, ": a sounds file must be an object"},
        {"\"sounds\"", 0, ": a sounds file must be an object"},
        {R"({"clips": ["win"]})", 0, ": \"clips\" must be an object"},
        {R"({"clips": 3})", 0, ": \"clips\" must be an object"},
        // Without recipes the clips that name one fail, the ones with their own layers load.
        {R"({"recipes": [1], "clips": {"hurt1": {"recipe": "a"}, "win": {"frequency": 500}}})", 1,
         ": \"recipes\" must be an object"},
        {"{\"clips\": {\"win\": {\"frequency\": 500}", 0, "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(load(c.text), c.filled);
        std::string log;
        for (const auto& e : world->log().entries()) log += e.text + "\n";
        EXPECT_NE(log.find((dir / "sounds.json").string()), std::string::npos) << log;
        EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        EXPECT_EQ(heard("win"), c.filled == 1);
    }
}

// The ranges admit everything the game ships: every clip of its sounds file fills, unwarned.
TEST_F(SoundFileTest, TheShippedSoundsFileLoadsWhole) {
    world = testing_support::quiet_world();
    std::filesystem::path file = world->options().content_dir / "sounds.json";
    std::ifstream in(file);
    size_t clips = nlohmann::json::parse(in).at("clips").size();
    EXPECT_EQ(engine::load_sounds(*world, file), static_cast<int>(clips));
    EXPECT_EQ(warnings(), "");
}

}  // namespace
