// The UI's sounds: every button click is heard unless the button is silent or names its own, the
// newest sound replaces the one playing, and the sound outlasts the scene the click left and a
// frozen screen.
#include "platform/ui/ui_sounds.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/ui/controls.h"
#include "support/test_world.h"

namespace {

class UiSoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = testing_support::quiet_world();
        world->load_scene_now("menu");
        world->step();
    }
    engine::Button& button() {
        engine::Entity* o = world->create_object("Test button");
        return *o->add_component<engine::Button>();
    }
    engine::AudioSource* speaker() {
        engine::Entity* o = world->find_path("UI Sounds");
        return o ? o->find_component<engine::AudioSource>() : nullptr;
    }
    std::string playing() {
        engine::AudioSource* s = speaker();
        return s && s->is_playing() && s->clip ? s->clip->name : std::string();
    }
    std::unique_ptr<engine::World> world;
};

TEST_F(UiSoundsTest, EveryClickIsHeardUnlessTheButtonIsSilentOrHasItsOwn) {
    engine::Button& plain = button();
    engine::Button& quiet = button();
    quiet.silent = true;
    engine::Button& own = button();
    own.click_sound = world->assets().find<engine::AudioClip>("ui_purchase");
    world->step();
    quiet.click();
    EXPECT_EQ(playing(), "");
    plain.click();
    EXPECT_EQ(playing(), "ui_click");
    own.click();
    EXPECT_EQ(playing(), "ui_purchase");
    // A refusal right after a click is the sound heard.
    plain.click();
    engine::play_ui_sound(*world, engine::UiSound::refused);
    EXPECT_EQ(playing(), "ui_refused");
    // A button that cannot be pressed makes no sound.
    world->step_frames(60);
    ASSERT_EQ(playing(), "");
    plain.interactable = false;
    plain.click();
    EXPECT_EQ(playing(), "");
}

TEST_F(UiSoundsTest, TheClickOutlastsTheSceneItLeavesAndAFrozenScreen) {
    button().click();
    ASSERT_EQ(playing(), "ui_click");
    world->load_scene_now("vitals_fixture");
    EXPECT_EQ(playing(), "ui_click");
    // Paused: the click still plays out on real time, once.
    world->set_time_scale(0);
    world->step_frames(30);
    EXPECT_EQ(playing(), "");
    engine::play_ui_sound(*world, engine::UiSound::click);
    world->step();
    EXPECT_EQ(playing(), "ui_click");
    // One speaker for the whole run.
    int speakers = 0;
    for (const auto& root : world->roots()) speakers += root->name() == "UI Sounds";
    EXPECT_EQ(speakers, 1);
}

}  // namespace
