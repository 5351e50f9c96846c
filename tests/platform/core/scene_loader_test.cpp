// The scene and template loader on damaged and hostile content: templates stay in their store,
// numbers past range and deep or cyclic nesting are refused with the file named, and a scene
// that fails halfway leaves the world as it was.
#include "platform/core/scene_loader.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <fstream>
#include <functional>

#include "platform/core/json_text.h"
#include "platform/ui/labels.h"
#include "support/test_world.h"

namespace {

using namespace engine;

// A content folder of the test's own, removed afterwards: scenes, templates, assets and a build
// list written by the test.
class ScratchContent {
public:
    // Needs a running test, since current_test_info() is null outside one. The folder name comes
    // from the suite and test name, so two of these alive in one test would share a folder and the
    // second would wipe the first. Tests that loop over cases therefore make one per round, inside
    // the loop body.
    ScratchContent() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        for (char& c : name) {
            // GoogleTest puts a '/' in the names of parameterised and typed tests, and here it
            // would be taken as a folder separator.
            if (c == '/') c = '-';
        }
        dir_ = std::filesystem::temp_directory_path() / ("sixtyhunts-content-" + name);
        // A run that was killed never reached the destructor, so files from it may still be here.
        // Clearing them first keeps an old template or build list from being read by this run.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "scenes");
        std::filesystem::create_directories(dir_ / "templates");
        std::filesystem::create_directories(dir_ / "assets");
    }
    // The tests declare their world after the content, so the world is destroyed first and the
    // folder outlives it.
    ~ScratchContent() { std::filesystem::remove_all(dir_); }
    // A copy would hold the same path, and whichever object died first would delete the folder
    // under the other.
    ScratchContent(const ScratchContent&) = delete;
    ScratchContent& operator=(const ScratchContent&) = delete;

    // The folder part of `relative` must exist already, because ofstream creates files but not
    // directories: the content root, scenes, templates and assets are the choices. The stream is a
    // temporary that closes at the end of its statement, so the text is on disk when the path is
    // returned. Binary mode keeps the bytes as given. A second write to the same name replaces the
    // file.
    std::filesystem::path write(const std::string& relative, const std::string& text) const {
        std::filesystem::path file = dir_ / relative;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    std::filesystem::path scene(const std::string& name, const std::string& text) const {
        return write("scenes/" + name + ".json", text);
    }
    std::filesystem::path templ(const std::string& name, const std::string& text) const {
        return write("templates/" + name + ".json", text);
    }
    // Each call makes a new world on the same folder. Asset files and the build list are read
    // while the world is made, so write those first; a scene file can be added later, as it is
    // read when it is loaded.
    std::unique_ptr<World> world() const {
        WorldOptions options;
        options.echo_log = false;
        options.content_dir = dir_;
        return app::make_world(options);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// A null object and an object without a Text give the same marker, so a failed lookup shows up as
// a readable mismatch in EXPECT_EQ instead of a crash.
std::string text_of(const Entity* o) {
    const Text* t = o ? o->find_component<Text>() : nullptr;
    return t ? t->text : std::string("(no text)");
}

// Compares addresses, not names: a template and its copy in the scene can share a name, and the
// question is whether this very object is among the roots.
bool is_root(const World& world, const Entity* o) {
    for (const auto& r : world.roots()) {
        if (r.get() == o) return true;
    }
    return false;
}

// What a failed load must leave as it was: the roots in order, the template store and the
// components alive.
struct WorldSnapshot {
    // Held as addresses, so a root that was destroyed and rebuilt under the same name normally
    // still counts as a change. They are compared but not followed, which lets a snapshot outlive
    // the objects it recorded.
    std::vector<const Entity*> roots;
    // Copied as text so that PrintTo can describe the snapshot after its objects are gone.
    std::vector<std::string> root_names;
    std::vector<const Entity*> templates;
    // Counts one component class only, so a scene has to carry a Text for a lost or leaked
    // component to show. That is why many of the small scenes here have one.
    size_t live_texts = 0;
    std::string scene;

    explicit WorldSnapshot(const World& world) : live_texts(world.live_components<Text>().size()) {
        for (const auto& r : world.roots()) {
            roots.push_back(r.get());
            root_names.push_back(r->name());
        }
        for (const auto& t : world.templates()) templates.push_back(t.get());
        scene = world.active_scene();
    }
    // Member by member, and vectors compare in order, so the same roots in a different order are
    // unequal.
    bool operator==(const WorldSnapshot&) const = default;
    // GoogleTest finds this through the argument's type and uses it when a comparison fails, in
    // place of a dump of bytes.
    friend void PrintTo(const WorldSnapshot& s, std::ostream* out) {
        *out << "scene \"" << s.scene << "\", roots [";
        for (const std::string& name : s.root_names) *out << " \"" << name << "\"";
        *out << " ], " << s.templates.size() << " templates, " << s.live_texts << " live texts";
    }
};

// A chain of objects nested `depth` deep, named "N1/N2/...", the deepest holding `leaf`.
std::string nested_objects(int depth, const std::string& leaf = "") {
    // The first loop opens the objects and leaves them open, and the last loop closes them from
    // the inside out. Depth 2 without a leaf gives {"name": "N1", "children": [{"name": "N2"}]}:
    // N2 closes with "}]" because it sits in a list, N1 with "}" alone. The leaf is raw JSON and
    // goes into a children list of the deepest object, one level below `depth`.
    std::string text;
    for (int i = 1; i <= depth; ++i) {
        text += "{\"name\": \"N" + std::to_string(i) + "\"";
        if (i < depth) text += ", \"children\": [";
    }
    if (!leaf.empty()) text += ", \"children\": [" + leaf + "]";
    for (int i = depth; i >= 1; --i) text += i > 1 ? "}]" : "}";
    return text;
}

// Matches the names given by nested_objects: depth 3 gives "N1/N2/N3".
std::string nested_path(int depth) {
    std::string path;
    for (int i = 1; i <= depth; ++i) path += (i > 1 ? "/N" : "N") + std::to_string(i);
    return path;
}

// `objects` is the inside of the list, with its own commas between roots. An empty string gives a
// valid scene without objects.
std::string scene_of(const std::string& objects) { return "{\"objects\": [" + objects + "]}"; }

// Loads at once and expects a SceneError whose text holds the path of `file` and each of `parts`.
// An exception of another type is not caught here and fails the test. The checks are non-fatal, so
// the caller goes on to compare its snapshots even after a wrong message.
void expect_refused(World& world, const std::filesystem::path& file,
                    const std::vector<std::string>& parts) {
    try {
        world.load_scene_file_now(file, file.stem().string());
        ADD_FAILURE() << "loaded " << file;
    } catch (const SceneError& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find(file.string()), std::string::npos) << msg;
        for (const std::string& part : parts)
            EXPECT_NE(msg.find(part), std::string::npos) << part << " in " << msg;
    }
}

// ---- templates stay templates --------------------------------------------------------------

TEST(TemplateStoreTest, ATemplateWhoseRootIsAnInstanceStaysInTheStoreOverManyLoads) {
    auto world = testing_support::quiet_world();
    const std::string scene = "template_root_instance_fixture";
    Entity* first_template = nullptr;
    // Round 0 loads at once, rounds 1 and 4 ask for a load, 2 and 5 reload, and 3 loads in the
    // background. The checks below are the same for all of them, so the routes must agree on what
    // they leave in the world and in the store.
    for (int load = 0; load < 6; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        if (load == 0) {
            world->load_scene_now(scene);
        } else if (load % 3 == 1) {
            ASSERT_TRUE(world->load_scene(scene));
            // The requested load is carried out by the frame loop, not by the call, so frames have
            // to run before the scene can be checked.
            world->step_frames(2);
        } else if (load % 3 == 2) {
            world->reload_scene();
            world->step_frames(2);
        } else {
            auto op = world->load_scene_async(scene);
            ASSERT_TRUE(op);
            world->step_frames(2);
            EXPECT_TRUE(op->done);
            EXPECT_FALSE(op->failed);
        }
        EXPECT_EQ(world->log().count(LogLevel::error), 0u);
        world->step();

        for (const char* path : {"Labelled crate", "Holder/Labelled crate"}) {
            Entity* crate = world->find_path(path);
            ASSERT_NE(crate, nullptr) << path;
            EXPECT_FALSE(crate->is_template());
            EXPECT_TRUE(crate->active_in_tree());
            // The round before ended by overwriting this text in both copies. From the second
            // round on, a write that had reached the template would show up here.
            EXPECT_EQ(text_of(crate), "from the instance");
            EXPECT_EQ(text_of(crate->find_child("Inner")), "inner");
            EXPECT_EQ(text_of(crate->find_child("Lid")), "lid");
            // A change to a copy stays in that copy.
            crate->find_component<Text>()->text = "changed in play";
        }
        EXPECT_NEAR(world->find_path("Labelled crate")->position().x, 1.0f, 1e-6);

        Entity* stored = world->template_named("fixture_label_instance");
        ASSERT_NE(stored, nullptr);
        if (!first_template) first_template = stored;
        EXPECT_EQ(stored, first_template);  // loaded once, kept for every copy
        EXPECT_TRUE(stored->is_template());
        EXPECT_FALSE(is_root(*world, stored));
        EXPECT_FALSE(stored->active_in_tree());
        EXPECT_EQ(stored->name(), "Labelled crate");
        EXPECT_EQ(text_of(stored), "from the instance");
        ASSERT_NE(stored->find_child("Lid"), nullptr);
        // The template mark has to reach the whole subtree: Lid, which the outer template adds,
        // and Inner, which comes with the template it copies.
        EXPECT_TRUE(stored->find_child("Lid")->is_template());
        EXPECT_TRUE(stored->find_child("Inner")->is_template());
        // Components of a template never come alive.
        EXPECT_FALSE(stored->find_component<Text>()->live());
        // The template it copies is a separate object in the store.
        Entity* inner_template = world->template_named("fixture_label");
        ASSERT_NE(inner_template, nullptr);
        EXPECT_NE(inner_template, stored);
        EXPECT_EQ(text_of(inner_template), "plain");
        // Lid belongs to the outer template. Finding it here would mean that building the outer
        // one had written into the template it was copied from.
        EXPECT_EQ(inner_template->find_child("Lid"), nullptr);
    }
    // Two copies in the scene, two templates in the store.
    EXPECT_EQ(world->live_components<Text>().size(), 6u);
    // Still two after six loads, so later loads took the stored templates instead of adding new
    // ones. The six live texts are crate, Inner and Lid in each of the two copies; the templates'
    // own are not counted.
    EXPECT_EQ(world->templates().size(), 2u);
}

TEST(TemplateStoreTest, ADestroyedTemplateIsReadAgainOnItsNextUse) {
    auto world = testing_support::quiet_world();
    world->load_scene_now("template_root_instance_fixture");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Entity* stored = world->template_named("fixture_label_instance");
        ASSERT_NE(stored, nullptr);
        // The raw pointer dangles once the object is gone, while the Ref can still be asked
        // whether it exists.
        Ref<Entity> ref(stored);
        world->destroy(stored);
        world->step();
        EXPECT_FALSE(ref);
        EXPECT_NE(world->find_path("Labelled crate"), nullptr);  // copies are separate
        // Only checked for null and not compared with `stored`, because the allocator may hand the
        // freed address out again and equal addresses would prove nothing.
        Entity* again = world->template_named("fixture_label_instance");
        ASSERT_NE(again, nullptr);
        bool in_store = false;
        for (const auto& t : world->templates()) in_store = in_store || t.get() == again;
        EXPECT_TRUE(in_store);
        EXPECT_EQ(text_of(again), "from the instance");
        // The copies found above were made before the template was destroyed. Reloading builds new
        // ones, so the text below comes from the template that was read again.
        world->reload_scene();
        world->step_frames(2);
        EXPECT_EQ(text_of(world->find_path("Holder/Labelled crate")), "from the instance");
    }
}

TEST(TemplateStoreTest, InstancesInsideATemplateAreTemplateObjectsToo) {
    ScratchContent content;
    content.templ(
        "leaf",
        R"({"name": "Leaf", "components": [{"class": "Text", "fields": {"text": "leaf"}}]})");
    content.templ("holder",
                  R"({"name": "Holder", "children": [{"instance": "leaf", "name": "Inside"}]})");
    // The first instance takes its name from the template, the second overrides it, which gives
    // the two roots distinct paths to look up.
    auto scene = content.scene(
        "s", scene_of(R"({"instance": "holder"}, {"instance": "holder", "name": "Second"})"));
    auto world = content.world();
    for (int load = 0; load < 3; ++load) {
        world->load_scene_file_now(scene, "s");
        world->step();
        EXPECT_EQ(text_of(world->find_path("Holder/Inside")), "leaf");
        EXPECT_EQ(text_of(world->find_path("Second/Inside")), "leaf");
    }
    Entity* holder = world->template_named("holder");
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->find_child("Inside"), nullptr);
    EXPECT_TRUE(holder->find_child("Inside")->is_template());
    // Two after three loads: each load replaced the roots of the one before.
    EXPECT_EQ(world->roots().size(), 2u);
    // One Leaf text in each of the two copies. The Text of "leaf" and the one inside the "holder"
    // template stay out of the count because templates are not live.
    EXPECT_EQ(world->live_components<Text>().size(), 2u);
}

// ---- numbers past range ----------------------------------------------------------------------

TEST(ContentNumbersTest, NumbersPastRangeAreRefusedWhereverTheyAre) {
    struct Case {
        const char* label;
        const char* relative;  // the file that holds the bad number
        const char* text;
        const char* message;
    };
    // There are two ways to fail. 1e400 is beyond a double, which ends near 1.8e308, so the number
    // itself is out of range. -1e300 and 1e39 fit a double but not a float, which ends near
    // 3.4e38, so they are refused by the field that takes them, with a message naming that field.
    // Both ways are tried in a scene and in a template.
    const Case cases[] = {
        {"past double range in a scene", "scenes/bad.json",
         R"({"objects": [{"name": "Far", "position": [1e400, 0, 0]}]})", "out of range"},
        {"past float range in a position", "scenes/bad.json",
         R"({"objects": [{"name": "Far", "position": [0, -1e300, 0]}]})",
         "\"position\" must be [x, y, z]"},
        {"past double range in a template", "templates/far.json",
         R"({"name": "Far", "scale": [1, 1, 1e400]})", "out of range"},
        {"past float range in a template", "templates/far.json",
         R"({"name": "Far", "rotation": [1e39, 0, 0]})", "\"rotation\" must be [x, y, z]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchContent content;
        content.scene("good", scene_of(R"({"name": "Good", "components": [{"class": "Text"}]})"));
        // When the bad number is in a template, scenes/bad.json is a sound scene that instances
        // it. Otherwise the write below creates scenes/bad.json itself.
        if (std::string(c.relative) != "scenes/bad.json")
            content.scene("bad",
                          scene_of(R"({"name": "Holder", "children": [{"instance": "far"}]})"));
        // The path of the file holding the number, which is what the error must name. In the
        // template cases that is not the file that was asked for.
        std::filesystem::path bad = content.write(c.relative, c.text);
        auto world = content.world();

        // At once: an error naming the file, the scene in play untouched.
        world->load_scene_now("good");
        // Turns false as soon as this object is destroyed, so it shows that the scene in play was
        // kept, not rebuilt with an equal one.
        Ref<Entity> good(world->find_path("Good"));
        try {
            world->load_scene_now("bad");
            ADD_FAILURE() << "loaded";
        } catch (const SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_TRUE(good);

        // In the background, twice: reported in the log and on the operation, play goes on.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Without this the second attempt would pass on the messages of the first.
            world->log().clear();
            // The operation is handed out even though the scene is bad; the failure is known only
            // after frames have run.
            auto op = world->load_scene_async("bad");
            ASSERT_TRUE(op);
            world->step_frames(3);
            EXPECT_TRUE(op->done);
            EXPECT_TRUE(op->failed);
            EXPECT_TRUE(world->log().contains(bad.string()));
            EXPECT_TRUE(world->log().contains(c.message));
            EXPECT_TRUE(good);
            EXPECT_EQ(world->active_scene(), "good");
            EXPECT_EQ(world->roots().size(), 1u);
        }
        ASSERT_TRUE(world->load_scene("good"));
        world->step_frames(2);
        // The Ref goes false and a "Good" is found again: the old object was replaced, so the
        // earlier failures have not blocked later loads.
        EXPECT_FALSE(good);
        EXPECT_NE(world->find_path("Good"), nullptr);
    }
}

TEST(ContentNumbersTest, BadNumbersInAssetFilesAndTheBuildListAreLoggedAtStart) {
    struct Case {
        const char* label;
        const char* relative;
        const char* text;
        const char* message;
    };
    // 1e400 and -1e309 are past double range and give the general "out of range". 1e300 and 1e39
    // pass as doubles and fail as floats, so the message names the entry they belong to. The 3 in
    // the build list is a sound number of the wrong type, where a scene name is expected.
    const Case cases[] = {
        {"build list", "build_list.json", R"({"scenes": ["good", 1e400]})", "out of range"},
        {"build list entry", "build_list.json", R"({"scenes": ["good", 3]})", "build_list.json"},
        {"asset file", "assets.json", R"({"audio_clips": [{"name": "boom", "length": 1e400}]})",
         "out of range"},
        {"clip length past float range", "assets/more.json",
         R"({"audio_clips": [{"name": "boom", "length": 1e300}]})", "audio_clips \"boom\""},
        {"material colour past float range", "assets/more.json",
         R"({"materials": [{"name": "red", "color": [1e300, 0, 0]}]})", "materials \"red\""},
        {"curve key past float range", "assets/more.json",
         R"({"animation_clips": [{"name": "c", "curves": [{"property": "position.x", "keys": [[0, -1e309]]}]}]})",
         "out of range"},
        {"event time past float range", "assets/more.json",
         R"({"animation_clips": [{"name": "c", "events": [{"time": 1e39, "handler": "x"}]}]})",
         "animation_clips \"c\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchContent content;
        content.scene("good", scene_of(R"({"name": "Good"})"));
        std::filesystem::path bad = content.write(c.relative, c.text);
        std::unique_ptr<World> world;
        // The world is declared outside the macro because a variable declared inside it would be
        // gone after the statement. A bad asset file or build list must not stop the world from
        // being made; it is reported in the log.
        ASSERT_NO_THROW(world = content.world());
        EXPECT_TRUE(world->log().contains(bad.string()));
        EXPECT_TRUE(world->log().contains(c.message));
        // A clip with a bad length is dropped, not kept with some other length. The cases that
        // define no "boom" pass here without testing anything.
        EXPECT_EQ(world->assets().find(AssetKind::audio_clip, "boom"), nullptr);
        world->load_scene_now("good");
        EXPECT_NE(world->find_path("Good"), nullptr);
    }
}

// ---- nesting ---------------------------------------------------------------------------------

TEST(NestingTest, ASceneNestedPastTheJsonLimitIsRefusedAndOneJustUnderLoads) {
    ScratchContent content;
    // Each object level takes two levels of JSON (the object and its "children" list); the file's
    // own object and its "objects" list come first.
    const int deepest = (max_json_depth - 1) / 2;
    // With d nested objects the innermost one sits at JSON level 2d + 1: two levels for the file's
    // object and list, then two for each object but the last, which has no list. If the limit were
    // 9, four objects would reach level 9 and load, and five would reach 11 and be refused.
    auto under = content.scene("under", scene_of(nested_objects(deepest)));
    auto past = content.scene("past", scene_of(nested_objects(deepest + 1)));
    auto world = content.world();
    world->load_scene_file_now(under, "under");
    Entity* leaf = world->find_path(nested_path(deepest));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->path(), nested_path(deepest));
    WorldSnapshot before(*world);
    expect_refused(*world, past, {"nesting deeper"});
    EXPECT_EQ(WorldSnapshot(*world), before);
    // Loads the same scene once more, to show that the refusal left the loader able to go right up
    // to the limit.
    world->load_scene_file_now(under, "under");
    EXPECT_NE(world->find_path(nested_path(deepest)), nullptr);
}

TEST(NestingTest, AMillionDeepListInATemplateIsRefusedAtOnceAndInTheBackground) {
    ScratchContent content;
    // The brackets are balanced, so depth is the one thing wrong with the text. A reader that
    // recursed without a limit would run out of stack here instead of throwing.
    const int depth = 1000000;
    auto deep = content.templ(
        "deep", R"({"name": "Deep", "components": [{"class": "Text", "fields": {"text": )" +
                    std::string(depth, '[') + std::string(depth, ']') + "}}]}");
    auto good =
        content.scene("good", scene_of(R"({"name": "Good", "components": [{"class": "Text"}]})"));
    auto bad =
        content.scene("bad", scene_of(R"({"name": "Holder", "children": [{"instance": "deep"}]})"));
    auto world = content.world();
    world->load_scene_file_now(good, "good");
    WorldSnapshot before(*world);
    // The helper already looks for the scene file in the message; the template file is added
    // because that is where the deep list is.
    expect_refused(*world, bad, {deep.string(), "nesting deeper"});
    EXPECT_EQ(WorldSnapshot(*world), before);
    auto op = world->load_scene_async("bad");
    ASSERT_TRUE(op);
    world->step_frames(2);
    EXPECT_TRUE(op->failed);
    EXPECT_TRUE(world->log().contains(deep.string()));
    EXPECT_EQ(WorldSnapshot(*world), before);
}

TEST(NestingTest, TemplateCyclesAreRefusedWithTheChain) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> templates;
        const char* scene_object;
        std::vector<std::string> message;
    };
    // The chain in the message starts at the template the load reached first and ends where a name
    // comes round again. In the third case the scene asks for b, b is an instance of a, and a of
    // b, giving "b -> a -> b". The file named is the one holding the reference that closes the
    // circle, here templates/a.json.
    const Case cases[] = {
        {"a template that instances itself",
         {{"a", R"({"name": "A", "children": [{"instance": "a"}]})"}},
         R"({"instance": "a"})",
         {"template cycle", "a -> a"}},
        {"two templates instancing each other",
         {{"a", R"({"name": "A", "children": [{"instance": "b"}]})"},
          {"b",
           R"({"name": "B", "children": [{"name": "Deeper", "children": [{"instance": "a"}]}]})"}},
         R"({"instance": "a"})",
         {"template cycle", "a -> b -> a", "templates/b.json", "\"B/Deeper\""}},
        {"roots that are instances of each other",
         {{"a", R"({"instance": "b"})"}, {"b", R"({"instance": "a"})"}},
         R"({"name": "Holder", "children": [{"instance": "b"}]})",
         {"template cycle", "b -> a -> b", "templates/a.json"}},
        {"a field naming a template that instances the first",
         {{"a", R"({"name": "A", "children": [{"instance": "b"}]})"},
          {"b",
           R"({"name": "B", "components": [{"class": "Grenade", "fields": {"explosion": {"template": "a"}}}]})"}},
         R"({"instance": "a"})",
         {"template cycle", "a -> b -> a", "Grenade.explosion"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchContent content;
        for (const auto& [name, text] : c.templates) content.templ(name, text);
        auto good = content.scene(
            "good", scene_of(R"({"name": "Good", "components": [{"class": "Text"}]})"));
        auto bad = content.scene("bad", scene_of(c.scene_object));
        auto world = content.world();
        world->load_scene_file_now(good, "good");
        WorldSnapshot before(*world);
        // The second attempt must give the same answer: a template left marked as in progress, or
        // half stored, by the first would change the message or the snapshot.
        for (int attempt = 0; attempt < 2; ++attempt) {
            expect_refused(*world, bad, c.message);
            EXPECT_EQ(WorldSnapshot(*world), before);
        }
        // Through the loop as well: logged, and play goes on.
        ASSERT_TRUE(world->load_scene("bad"));
        // The request above is accepted although the scene cannot load; the refusal comes during
        // these frames and shows in the log.
        world->step_frames(2);
        EXPECT_TRUE(world->log().contains("template cycle"));
        EXPECT_EQ(WorldSnapshot(*world), before);
    }
}

// A chain of `length` templates t0 -> t1 -> ..., each reaching the next in the given way.
void write_chain(const ScratchContent& content, int length, const std::string& how) {
    // Length 3 writes t0, t1 and t2, where t0 leads to t1 and t1 to t2. The last one refers to
    // nothing, so the chain ends without a missing template.
    for (int i = 0; i < length; ++i) {
        std::string name = "t" + std::to_string(i);
        std::string next = "t" + std::to_string(i + 1);
        bool last = i + 1 == length;
        std::string text;
        if (how == "child") {
            // Each template has an object of its own with the next one below it, so a copy of t0
            // grows a level per link: "t0/t1/t2".
            text = "{\"name\": \"" + name + "\"" +
                   (last ? std::string() : ", \"children\": [{\"instance\": \"" + next + "\"}]") +
                   "}";
        } else if (how == "root") {
            // The file is nothing but an instance, so no link adds a level. The whole chain comes
            // out as a single object that carries the name "end" from the last template.
            text = last ? "{\"name\": \"end\", \"components\": [{\"class\": \"Text\", \"fields\": "
                          "{\"text\": \"end\"}}]}"
                        : "{\"instance\": \"" + next + "\"}";
        } else {
            // Any other value of `how` lands here. The next template is named by a field, so it
            // has to be loaded but does not become part of the copied tree.
            text =
                "{\"name\": \"" + name + "\"" +
                (last ? std::string()
                      : ", \"components\": [{\"class\": \"Grenade\", \"fields\": {\"fuse\": 1000, "
                        "\"explosion\": {\"template\": \"" +
                            next + "\"}}}]") +
                "}";
        }
        content.templ(name, text);
    }
}

TEST(NestingTest, TemplateChainsLoadUpToTheLimitAndNoFurther) {
    for (const std::string how : {"child", "root", "field"}) {
        SCOPED_TRACE(how);
        {
            ScratchContent content;
            write_chain(content, max_template_nesting, how);
            auto scene = content.scene("s", scene_of(R"({"instance": "t0"})"));
            auto world = content.world();
            // The first load reads the chain from its files; the later ones find it in the store
            // and must come to the same result.
            for (int load = 0; load < 3; ++load) {
                ASSERT_NO_THROW(world->load_scene_file_now(scene, "s"));
                world->step();
            }
            EXPECT_EQ(world->log().count(LogLevel::error), 0u);
            if (how == "child") {
                std::string path = "t0";
                for (int i = 1; i < max_template_nesting; ++i) path += "/t" + std::to_string(i);
                EXPECT_NE(world->find_path(path), nullptr) << path;
            } else if (how == "root") {
                EXPECT_EQ(text_of(world->find_path("end")), "end");
            } else {
                EXPECT_NE(world->find_path("t0"), nullptr);
                EXPECT_NE(world->template_named("t" + std::to_string(max_template_nesting - 1)),
                          nullptr);
            }
            // One stored template for each file, also after three loads, whichever way they refer
            // to each other.
            EXPECT_EQ(world->templates().size(), static_cast<size_t>(max_template_nesting));
        }
        {
            ScratchContent content;
            write_chain(content, max_template_nesting + 1, how);
            auto good = content.scene("good", scene_of(R"({"name": "Good"})"));
            auto scene = content.scene("s", scene_of(R"({"instance": "t0"})"));
            auto world = content.world();
            world->load_scene_file_now(good, "good");
            WorldSnapshot before(*world);
            // One template more than allowed. The error names the file holding the reference that
            // goes too far, the last template within the limit: if the limit were 8, t0 to t7
            // would be within it and templates/t7.json would ask for t8.
            expect_refused(*world, scene,
                           {"templates nested deeper than " + std::to_string(max_template_nesting),
                            "templates/t" + std::to_string(max_template_nesting - 1) + ".json"});
            // The store was empty before the attempt, so equality also means that no template from
            // the start of the chain was kept.
            EXPECT_EQ(WorldSnapshot(*world), before);
        }
    }
}

TEST(NestingTest, CopiesOfDeepTemplatesStopAtTheObjectDepthLimit) {
    // Templates of `step` levels, each instancing the next at its deepest object.
    const int step = 100;
    // d1 to the last template make links * step levels, which the limit allows; d0 in front adds
    // another 100 and passes it. If the limit were 1000, links would be 10, d1 would reach 1000
    // levels and d0 1100.
    const int links = max_object_depth / step;  // deepest copy: links * step levels
    ScratchContent content;
    for (int i = 0; i <= links; ++i) {
        std::string leaf =
            i < links ? "{\"instance\": \"d" + std::to_string(i + 1) + "\", \"name\": \"L\"}" : "";
        // The instance is renamed "L", so each joint between two templates can be told apart from
        // the N1 at the top of the path.
        content.templ("d" + std::to_string(i), nested_objects(step, leaf));
    }
    auto good = content.scene("good", scene_of(R"({"instance": "d1"})"));
    // Loading d0 would copy (links + 1) * step levels.
    auto too_deep = content.scene("deep", scene_of(R"({"instance": "d0"})"));
    // Each root alone stays under the limit once the deeper templates are in the store, but the
    // copy of d0 does not: the depth counts what the copy brings.
    std::string stepwise;
    // Runs from the last template back to d0, so each root finds the one it instances already in
    // the store. With two links the list reads d2, d1, d0, and the comma is left out before the
    // first.
    for (int i = links; i >= 0; --i)
        stepwise +=
            (i < links ? ", " : "") + std::string("{\"instance\": \"d") + std::to_string(i) + "\"}";
    auto cached = content.scene("cached", scene_of(stepwise));
    auto world = content.world();

    for (int load = 0; load < 3; ++load) {
        world->load_scene_file_now(good, "good");
        world->step();
    }
    // "N1/.../N100", then "L/N2/.../N100" for each deeper template (L is its renamed root).
    std::string deepest = nested_path(step);
    // substr(3) drops the leading "N1/", whose place is taken by "L". The loop starts at 2 because
    // d1 supplied the first hundred names.
    for (int i = 2; i <= links; ++i) deepest += "/L/" + nested_path(step).substr(3);
    Entity* bottom = world->find_path(deepest);
    ASSERT_NE(bottom, nullptr) << deepest;
    EXPECT_EQ(bottom->path(), deepest);
    // A copy made in play of the deepest template is whole.
    Entity* copy = world->copy_object(*world->template_named("d1"));
    // find_child looks below the copy, so the first name of the path, the copy's own, is cut off.
    EXPECT_NE(copy->find_child(deepest.substr(deepest.find('/') + 1)), nullptr);

    // The good loads have already put d1 and the deeper templates in the store, so the snapshots
    // match after a refusal only if d0 was not added.
    WorldSnapshot before(*world);
    const std::string limit = "objects nested deeper than " + std::to_string(max_object_depth);
    expect_refused(*world, too_deep, {limit});
    EXPECT_EQ(WorldSnapshot(*world), before);
    expect_refused(*world, cached, {limit});
    EXPECT_EQ(WorldSnapshot(*world), before);
    // The deep scene goes with the next load.
    Ref<Entity> old_bottom(bottom);
    world->load_scene_file_now(content.scene("empty", scene_of("")), "empty");
    EXPECT_FALSE(old_bottom);
    EXPECT_TRUE(world->roots().empty());
}

// Runs `work` on a thread with a stack of `bytes`, and waits for it.
void run_on_small_stack(size_t bytes, const std::function<void()>& work) {
    // Uses pthreads directly because std::thread has no way to set the size of the stack.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer pthread_create
    // wants. `work` travels by address, which stays valid because this function waits for the
    // thread before it returns.
    auto trampoline = [](void* f) -> void* {
        (*static_cast<const std::function<void()>*>(f))();
        return nullptr;
    };
    ASSERT_EQ(
        pthread_create(&thread, &attributes, trampoline, const_cast<std::function<void()>*>(&work)),
        0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(NestingTest, TheLongestChainOfTheDeepestTemplatesIsRefusedOnASmallStack) {
    // Templates nested as deep as the JSON limit lets them, each instancing the next at its
    // deepest object, in as long a chain as is allowed: the loader's recursion at its worst. A
    // phone's game thread may have little stack; this must fit in 2 MB even in a sanitizer build.
    const int levels = (max_json_depth - 2) / 2;
    ScratchContent content;
    for (int i = 0; i < max_template_nesting; ++i) {
        bool last = i + 1 == max_template_nesting;
        // The objects take 2 * levels - 1 levels of JSON and the instance at the bottom two more,
        // 2 * levels + 1 in all, which is within max_json_depth. No single file is refused for its
        // nesting, so the load goes on down the chain.
        content.templ(
            "t" + std::to_string(i),
            nested_objects(levels,
                           last ? "" : "{\"instance\": \"t" + std::to_string(i + 1) + "\"}"));
    }
    auto good = content.scene("good", scene_of(R"({"name": "Good"})"));
    auto scene = content.scene("s", scene_of(R"({"instance": "t0"})"));
    auto world = content.world();
    world->load_scene_file_now(good, "good");
    // 2 << 20 is 2,097,152 bytes. The world is used from the new thread while this one waits in
    // the join, so the two do not touch it at the same time.
    run_on_small_stack(2 << 20, [&] {
        for (int attempt = 0; attempt < 2; ++attempt) {
            WorldSnapshot before(*world);
            // The chain is exactly as long as allowed, so neither the template limit nor the JSON
            // limit stops it; the total object depth must.
            expect_refused(*world, scene,
                           {"objects nested deeper than " + std::to_string(max_object_depth)});
            EXPECT_EQ(WorldSnapshot(*world), before);
        }
    });
    EXPECT_NE(world->find_path("Good"), nullptr);
}

// ---- a scene that fails halfway ----------------------------------------------------------------

TEST(FailedLoadTest, NothingOfAHalfBuiltSceneRemains) {
    struct Case {
        const char* label;
        const char* second_root;
        const char* message;
    };
    // The failures come at different moments: while objects are being created, when fields are
    // filled in after that, and inside a template reached by an instance or by a field. The last
    // case marks the failing root itself as persistent, so that being kept across scenes does not
    // save it.
    const Case cases[] = {
        {"an unknown class deep in the second root",
         R"({"name": "Broken", "children": [{"name": "Part", "components": [{"class": "Nope"}]}]})",
         "unknown component class \"Nope\""},
        {"a bad field once every object is built",
         R"({"name": "Broken", "components": [{"class": "Text", "fields": {"font_size": "big"}}]})",
         "Text.font_size"},
        {"an instance of a broken template",
         R"({"name": "Broken", "children": [{"instance": "broken"}]})",
         "unknown component class \"Nope\""},
        {"a field naming a broken template",
         R"({"name": "Broken", "components": [{"class": "Grenade", "fields": {"explosion": {"template": "broken"}}}]})",
         "templates/broken.json"},
        {"a persistent root that fails itself",
         R"({"name": "Broken", "persistent": true, "components": [{"class": "Text", "fields": {"text": 3}}]})",
         "Text.text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchContent content;
        // The root and its Text are sound and the fault is in the child, so a template kept half
        // built would leave something behind to find.
        content.templ("broken", R"({"name": "Broken template", "components": [{"class": "Text"}],
                                    "children": [{"name": "Bad", "components": [{"class": "Nope"}]}]})");
        content.templ("fine", R"({"name": "Fine", "components": [{"class": "Text"}]})");
        content.scene("good", scene_of(R"({"name": "Good", "components": [{"class": "Text"}]})"));
        // The first root outlives scene loads, and instances a template that is fine.
        auto bad =
            content.scene("bad", scene_of(std::string(R"({"name": "Keeper", "persistent": true,
                                                          "components": [{"class": "Text"}],
                                                          "children": [{"instance": "fine"}]}, )") +
                                          c.second_root));
        auto world = content.world();
        world->load_scene_now("good");
        // A root made in play and kept across scenes. It must come through the failed loads as
        // well as the good one at the end.
        Entity* survivor = world->create_object("Survivor");
        survivor->add_component<Text>();
        world->keep_across_scenes(survivor);
        world->step();
        WorldSnapshot before(*world);

        for (int attempt = 0; attempt < 3; ++attempt) {
            expect_refused(*world, bad, {c.message});
            WorldSnapshot after(*world);
            // Templates that loaded whole may stay in the store; nothing else is new.
            std::erase(after.templates, world->template_named("fine"));
            // This holds whether or not the load kept "fine". If it did, the call above returned
            // that same object and took it out of `after`; if not, the call read it only now, too
            // late to be in `after`, and nothing was erased.
            EXPECT_EQ(after, before);
            EXPECT_EQ(world->find_path("Keeper"), nullptr);
            EXPECT_EQ(world->find_path("Broken"), nullptr);
            EXPECT_EQ(world->find_path("Broken template"), nullptr);
        }
        // In the background too.
        auto op = world->load_scene_async("bad");
        ASSERT_TRUE(op);
        world->step_frames(2);
        EXPECT_TRUE(op->failed);
        EXPECT_TRUE(world->log().contains(c.message));
        // Compares the number of roots and not whole snapshots, because the store holds "fine" by
        // now and `before` was taken without it.
        EXPECT_EQ(world->roots().size(), before.roots.size());

        // A later good load: the persistent survivor stays, nothing of the failed scene appears.
        ASSERT_TRUE(world->load_scene("good"));
        world->step_frames(2);
        EXPECT_EQ(world->active_scene(), "good");
        ASSERT_EQ(world->roots().size(), 2u);
        EXPECT_NE(world->find("Survivor"), nullptr);
        EXPECT_NE(world->find("Good"), nullptr);
        EXPECT_EQ(world->find_path("Keeper"), nullptr);
        // One Text on Survivor and one on the new Good. A third would belong to the replaced scene
        // or to a remnant of the failed one.
        EXPECT_EQ(world->live_components<Text>().size(), 2u);
        // The broken template is never half kept: asking again reads the file again and fails.
        EXPECT_THROW(world->template_named("broken"), SceneError);
        // Looks for the name of the template's root object, which differs from the name of its
        // file, "broken".
        for (const auto& t : world->templates()) EXPECT_NE(t->name(), "Broken template");
    }
}

}  // namespace
