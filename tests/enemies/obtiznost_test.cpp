// Obtiznost through the loop on the fixture monster: each mission's row scales health, attack,
// chasing speed and the walk's pace, the detection distances grow with the mission, the first
// state is drawn at random, and bad tables are named and leave the level playable.
#include "enemies/obtiznost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/temp_folder.h"
#include "enemies/attack_state.h"
#include "menus/pref_keys.h"
#include "platform/ai/stock_states.h"
#include "platform/ai/stock_triggers.h"
#include "platform/anim/animation.h"
#include "platform/core/json_text.h"
#include "player/player_controller.h"
#include "support/test_world.h"

namespace {

using enemies::ObtiznostNastaveni;
using engine::ai::AIAgent;

// The order matters for the brace lists below: {1.5f, 1, 2} means 1.5 for health, 1 for speed and
// 2 for attack.
struct Row {
    float zivot, rychlost, utok;
};

// `count` rows of `fill`, with `row` at `at`.
std::string table_text(Row fill, size_t at = 0, Row row = {1, 1, 2},
                       size_t count = enemies::difficulty_rows) {
    std::ostringstream out;
    out << R"({"monster_difficulty": [)";
    for (size_t i = 0; i < count; ++i) {
        // Row 0 gets the default `row` unless the caller says otherwise, so table_text({1.5f, 1,
        // 2}) writes {1, 1, 2} first and 1.5 from row 1 on. Tests that need the fill value
        // therefore play a later mission.
        Row r = i == at ? row : fill;
        out << (i ? ", " : "") << R"({"Zivot": )" << r.zivot << R"(, "Rychlost": )" << r.rychlost
            << R"(, "Utok": )" << r.utok << "}";
    }
    out << "]}";
    return out.str();
}

// A world whose difficulty file is `table` (laid over the content and the fixtures), with the
// stored mission `level` (none stored when negative) and the fixture monster `monsters` times.
struct DifficultyWorld {
    // Declared before the world so that it is destroyed after it: the overlay folder exists for as
    // long as the world does.
    app::TempFolder folder{"sixtyhunts-difficulty-"};
    std::unique_ptr<engine::World> world;

    explicit DifficultyWorld(const std::string& table, int level = -1, int monsters = 1,
                             float player_z = 30) {
        // The temporary stream closes at the end of this statement, so the whole table is on disk
        // before make_world reads the folder.
        std::ofstream(folder.path() / enemies::difficulty_file) << table;
        engine::WorldOptions options;
        options.echo_log = false;
        options.overlay_dirs.push_back(folder.path());
        world = app::make_world(options);
        // The mission is stored before the scene is loaded, so monsters find it when they start. A
        // negative level leaves the key unset, as on a fresh install.
        if (level >= 0) world->prefs().set_int(game::pref::mission, level);
        std::string objects;
        for (int i = 0; i < monsters; ++i) {
            // Monsters stand in rows of eight, three units apart, with the first at the origin.
            // Monster 9, for example, is at x = 9 % 8 * 3 = 3 and z = 9 / 8 * 3 = 3.
            objects += R"(, {"instance": "difficulty_monster", "name": "Monster )" +
                       std::to_string(i) + R"(", "position": [)" + std::to_string(i % 8 * 3) +
                       ", 0, " + std::to_string(i / 8 * 3) + "]}";
        }
        world->load_scene_json_now(engine::parse_json_text(R"({"objects": [
            {"name": "Player", "tag": "Player", "position": [0, 0, )" +
                                                           std::to_string(player_z) + R"(]},
            {"name": "Floor", "position": [0, -0.5, 0], "components": [
              {"class": "BoxCollider", "fields": {"size": [90, 1, 90]}}]})" +
                                                           objects + "]}"),
                                   "difficulty_inline.json", "difficulty_inline");
    }
    AIAgent* agent(int i = 0) const {
        return world->find_path("Monster " + std::to_string(i))->find_component<AIAgent>();
    }
    enemies::DifficultyTable* table() const {
        return enemies::difficulty_tables(*world)->find("monster_difficulty");
    }
    // Whether one error holds `text` (and `more` too, when given).
    bool logged_error(const std::string& text, const std::string& more = "") const {
        for (const auto& e : world->log().entries()) {
            if (e.level == engine::LogLevel::error && e.text.find(text) != std::string::npos &&
                e.text.find(more) != std::string::npos)
                return true;
        }
        return false;
    }
};

// What the scaling leaves on a monster.
struct Scaled {
    float health, max_health, attack, seek, idle_near, patrol_near, walk_speed;
};

Scaled scaled_values(const AIAgent& agent) {
    // Casting to a reference throws std::bad_cast when the first trigger is of another kind, so a
    // reordered fixture fails here instead of giving a wrong distance.
    auto within = [](const engine::ai::AIState& s) {
        return dynamic_cast<engine::ai::WithinDistanceTrigger&>(*s.triggers.front()).distance;
    };
    // The values are matched to the fields of Scaled by position, so both lists have to change
    // together.
    return {agent.health,
            agent.maxHealth,
            agent.find_state_of<enemies::AttackState>()->attackDamage,
            agent.find_state_of<engine::ai::SeekState>()->movementSpeed,
            within(*agent.find_state("Idle")),
            within(*agent.find_state("Patrol")),
            agent.animationEntries[1].speed};
}

void expect_scaled(const AIAgent& agent, const Scaled& want) {
    Scaled got = scaled_values(agent);
    EXPECT_FLOAT_EQ(got.health, want.health);
    EXPECT_FLOAT_EQ(got.max_health, want.max_health);
    EXPECT_FLOAT_EQ(got.attack, want.attack);
    EXPECT_FLOAT_EQ(got.seek, want.seek);
    EXPECT_FLOAT_EQ(got.idle_near, want.idle_near);
    EXPECT_FLOAT_EQ(got.patrol_near, want.patrol_near);
    EXPECT_FLOAT_EQ(got.walk_speed, want.walk_speed);
}

// The fixture as made: health 100/100, attack 10, seek 3, both detections 15, walk at speed 1.
constexpr Scaled as_made{100, 100, 10, 3, 15, 15, 1};

TEST(Obtiznost, EachMissionsRowScalesTheMonsterBeforeItsFirstFrame) {
    // The expected numbers follow from the fixture's values. Attack is 10 * factor / 2, so factor
    // 2 gives 10 and factor 1 gives 5. Detection gains 0.6 units per mission: 15 + 4 * 0.6 = 17.4
    // and 15 + 10 * 0.6 = 21. Seek speed is 3 * 2 = 6 under factor 2, but stays 3 on mission 0
    // even with factor 3, because the first row's speed is replaced by 1.
    const struct {
        const char* what;
        int level;
        Row row;
        float walk_speed;  // entry 1's configured speed
        Scaled want;
    } cases[] = {
        {"the first mission keeps distances and seek speed whatever its speed factor",
         0,
         {1, 3, 2},
         1,
         as_made},
        {"attack factor 2 leaves the attack as made",
         4,
         {1, 1, 2},
         1,
         {100, 100, 10, 3, 17.4f, 17.4f, 1}},
        {"attack factor 1 halves it", 4, {1, 1, 1}, 1, {100, 100, 5, 3, 17.4f, 17.4f, 1}},
        {"life factor 1.5 raises 100/100 to 150/150",
         4,
         {1.5f, 1, 2},
         1,
         {150, 150, 10, 3, 17.4f, 17.4f, 1}},
        {"speed factor 2 keeps a walk of speed 1 at 1",
         4,
         {1, 2, 2},
         1,
         {100, 100, 10, 6, 17.4f, 17.4f, 1}},
        {"speed factor 2 plays a walk of speed 2 at 1.6",
         4,
         {1, 2, 2},
         2,
         {100, 100, 10, 6, 17.4f, 17.4f, 1.6f}},
        {"level 10 adds 6 units to both detections",
         10,
         {1, 1, 2},
         1,
         {100, 100, 10, 3, 21, 21, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The level serves both as the index of the special row and as the stored mission, so the
        // monster reads the row under test; the other rows are {1, 1, 2}.
        DifficultyWorld w(table_text({1, 1, 2}, static_cast<size_t>(c.level), c.row), c.level);
        AIAgent* agent = w.agent();
        // This has to come before the first step, since the scaling takes the entry's speed as it
        // finds it at that moment.
        agent->animationEntries[1].speed = c.walk_speed;
        expect_scaled(*agent, {100, 100, 10, 3, 15, 15, c.walk_speed});  // not before its start
        w.world->step();
        expect_scaled(*agent, c.want);
        // Triggers outside the idle and patrol states, and other kinds of trigger, keep theirs.
        auto& seek_reach = dynamic_cast<engine::ai::WithinDistanceTrigger&>(
            *agent->find_state("Seek")->triggers.front());
        EXPECT_FLOAT_EQ(seek_reach.distance, 2);
        auto& patrol_far = dynamic_cast<engine::ai::OutsideDistanceTrigger&>(
            *agent->find_state("Patrol")->triggers.back());
        EXPECT_FLOAT_EQ(patrol_far.distance, 1000);
        // The walk plays at the scaled speed once the monster moves.
        agent->change_state("Patrol");
        // The animation state is checked as well as the entry, because the entry's speed matters
        // only if it reaches the clip being played.
        EXPECT_FLOAT_EQ(agent->animation()->state("difficulty_walk")->speed, c.want.walk_speed);
        EXPECT_TRUE(agent->animation()->is_playing("difficulty_walk"));
        // Half a second carries the monster past the random choice of its state. Scaling that ran
        // again in these frames would show, for instance as health 225 instead of 150.
        w.world->step_frames(30);
        expect_scaled(*agent, c.want);
    }
}

TEST(Obtiznost, TheFirstRowsSpeedBecomesOneInTheSharedRecordOnEveryMission) {
    // Missions 0 and 7 lie inside the sixty rows; 60 is the first one past the end, as the last
    // index is 59.
    for (int level : {0, 7, 60, 1000}) {
        SCOPED_TRACE(level);
        DifficultyWorld w(table_text({1.5f, 2, 3}, 0, {2, 3, 4}), level);
        // Read before the first step, this shows that the file's 3 is loaded as written and that a
        // starting monster is what changes it to 1.
        EXPECT_FLOAT_EQ(w.table()->rows[0]->Rychlost, 3);
        w.world->step();
        EXPECT_FLOAT_EQ(w.table()->rows[0]->Rychlost, 1);
        EXPECT_FLOAT_EQ(w.table()->rows[0]->Zivot, 2);
        // A mission past the end of the table leaves the monster as made.
        if (level >= 60) expect_scaled(*w.agent(), as_made);
    }
}

TEST(Obtiznost, OnLevelTenAFifteenUnitDetectionFiresAtTwentyOne) {
    // The detection distance is 15 + 10 * 0.6 = 21. The monster stands at the origin, so player_z
    // is the distance between the two, one value just inside and one just outside.
    for (auto [player_z, seeks] : {std::pair{20.9f, true}, std::pair{21.1f, false}}) {
        SCOPED_TRACE(player_z);
        DifficultyWorld w(table_text({1, 1, 2}), 10, 1, player_z);
        // Three frames are less than a tenth of a second, so this first check comes before the
        // random state is chosen.
        w.world->step_frames(3);
        EXPECT_EQ(w.agent()->current_state_name() == "Seek", seeks);
        // The random first state comes and goes; the detection still holds after it.
        w.world->step_frames(12);
        EXPECT_EQ(w.agent()->current_state_name() == "Seek", seeks);
    }
}

TEST(Obtiznost, ATenthOfASecondInEachMonsterStandsOrPatrolsAtRandom) {
    // The player at z = 40 is at least 28 units from the last row of monsters at z = 12. Detection
    // on mission 3 reaches 15 + 3 * 0.6 = 16.8, so no monster starts seeking and spoils the count.
    DifficultyWorld w(table_text({1, 1, 2}), 3, 40, 40);
    // "Attack" is neither of the two states that can be drawn, so a monster still in it has not
    // made its choice yet.
    for (int i = 0; i < 40; ++i) w.agent(i)->initialState = "Attack";
    w.world->step_frames(5);  // 4/60 s of game time: not yet
    for (int i = 0; i < 40; ++i) EXPECT_EQ(w.agent(i)->current_state_name(), "Attack") << i;
    // Eight frames in all make 7/60 s, about 0.117 s, which is just past the tenth of a second.
    w.world->step_frames(3);
    int idle = 0, patrol = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string& state = w.agent(i)->current_state_name();
        idle += state == "Idle";
        patrol += state == "Patrol";
    }
    // A total of 40 means that no monster was left in "Attack" or went to some other state.
    EXPECT_EQ(idle + patrol, 40);
    // The bounds are loose so that chance does not break the test: with both states equally
    // likely, one of them would come up five times or fewer in about 1.4 of a million runs.
    EXPECT_GT(idle, 5);
    EXPECT_GT(patrol, 5);
}

TEST(Obtiznost, AFreshInstallPlaysTheFirstRow) {
    // The other rows hold 3, so reading a wrong one would give health 300. Row 0 gives 100 * 1.2 =
    // 120 and an attack of 10 * 1 / 2 = 5, while its speed factor 2 is replaced by 1 and leaves
    // the seek speed at 3.
    DifficultyWorld w(table_text({3, 3, 3}, 0, {1.2f, 2, 1}));
    ASSERT_FALSE(w.world->prefs().has_key(game::pref::mission));
    w.world->step();
    expect_scaled(*w.agent(), {120, 120, 5, 3, 15, 15, 1});
}

TEST(Obtiznost, AMonsterMadeLaterIsScaledOnceAndACopyOfAScaledOneIsNotScaledAgain) {
    DifficultyWorld w(table_text({1.5f, 1, 2}), 5);
    w.world->step();
    // Mission 5 gives health 100 * 1.5 = 150 and detection 15 + 5 * 0.6 = 18. Scaling a second
    // time would give 225 and 21.
    const Scaled once{150, 150, 10, 3, 18, 18, 1};
    expect_scaled(*w.agent(), once);
    w.world->step_frames(60);
    // One copy comes from the unscaled template and must be scaled; the other comes from a monster
    // that already carries scaled values and must keep them. Both have to end with the same
    // numbers.
    engine::Entity* later = w.world->copy_object(*w.world->template_named("difficulty_monster"),
                                                 engine::Vec3{10, 0, 0}, engine::Quat{});
    engine::Entity* copy = w.world->copy_object(*w.world->find_path("Monster 0"),
                                                engine::Vec3{-10, 0, 0}, engine::Quat{});
    // Switched off and on again: its start has run already.
    w.world->find_path("Monster 0")->set_active(false);
    w.world->step();
    w.world->find_path("Monster 0")->set_active(true);
    w.world->step_frames(30);
    expect_scaled(*later->find_component<AIAgent>(), once);
    expect_scaled(*copy->find_component<AIAgent>(), once);
    expect_scaled(*w.agent(), once);
    // The later monster draws its own first state a tenth of a second after it was made.
    EXPECT_TRUE(later->find_component<AIAgent>()->current_state_name() == "Idle" ||
                later->find_component<AIAgent>()->current_state_name() == "Patrol");
}

TEST(Obtiznost, AMonsterMadeWhileTimeIsFrozenIsScaledAtOnceAndChoosesItsStateWhenTimeRuns) {
    DifficultyWorld w(table_text({1.5f, 1, 2}), 5);
    w.world->step();
    // With the time scale at 0, frames go on but game time does not, which separates work done at
    // the start from work that waits for a tenth of a second.
    w.world->set_time_scale(0);
    engine::Entity* spawns = w.world->create_object("Spawn places");
    spawns->set_position({20, 0, 0});
    engine::Entity* later = w.world->copy_object(*w.world->template_named("difficulty_monster"),
                                                 engine::Vec3{20, 0, 5}, engine::Quat{}, spawns);
    AIAgent* agent = later->find_component<AIAgent>();
    // Set before the new monster's first frame, so that "Attack" is the state it starts in and a
    // later change can be seen.
    agent->initialState = "Attack";
    w.world->step_frames(30);
    expect_scaled(*agent, {150, 150, 10, 3, 18, 18, 1});
    EXPECT_EQ(agent->current_state_name(), "Attack");
    w.world->set_time_scale(1);
    // Eight frames are about 0.13 s of game time, enough for the delayed choice that thirty frozen
    // frames did not bring.
    w.world->step_frames(8);
    EXPECT_TRUE(agent->current_state_name() == "Idle" || agent->current_state_name() == "Patrol")
        << agent->current_state_name();
    expect_scaled(*agent, {150, 150, 10, 3, 18, 18, 1});
}

TEST(Obtiznost, BadRowsAreNamedAndTheMissionPlaysTheLastGoodValues) {
    auto with_row = [](size_t at, const std::string& row) {
        std::string text = table_text({1.5f, 1, 2});
        // Replace the row at `at` (rows are written one after another, each closed by "}").
        size_t start = text.find('[') + 1;
        // Each pass finds the closing brace of a row and skips three characters, the brace, the
        // comma and the space, to land on the next row's opening brace. This depends on the exact
        // spacing written by table_text and on rows without nested braces.
        for (size_t i = 0; i < at; ++i) start = text.find('}', start) + 3;
        size_t end = text.find('}', start) + 1;
        return text.substr(0, start) + row + text.substr(end);
    };
    // A bad row is replaced as a whole, not just in its bad column: row 3 has a valid "Zivot" of
    // 4, yet the monster ends at 150 from row 2 and not at 400. In the short table, mission 55
    // takes row 49's factor 2 and ends at 200.
    const struct {
        const char* what;
        std::string table;
        int level;
        const char* error;
        float health;  // what the monster of health 100 ends with
    } cases[] = {
        {"a negative speed", with_row(3, R"({"Zivot": 4, "Rychlost": -1, "Utok": 2})"), 3,
         "difficulty.json: monster_difficulty row 3: \"Rychlost\" must be a number above 0 and "
         "at most 100, got -1; the mission takes row 2's values",
         150},
        {"a life of zero in the first row",
         with_row(0, R"({"Zivot": 0, "Rychlost": 1, "Utok": 2})"), 0,
         "difficulty.json: monster_difficulty row 0: \"Zivot\" must be a number above 0 and at "
         "most 100, got 0; monsters keep their own values there",
         100},
        {"a word for a number", with_row(8, R"({"Zivot": 4, "Rychlost": 1, "Utok": "hard"})"), 8,
         "difficulty.json: monster_difficulty row 8: \"Utok\" must be a number above 0 and at "
         "most 100, got \"hard\"; the mission takes row 7's values",
         150},
        {"a missing column", with_row(8, R"({"Zivot": 4, "Rychlost": 1})"), 8,
         "difficulty.json: monster_difficulty row 8: missing \"Utok\"; the mission takes row 7's "
         "values",
         150},
        {"fifty rows", table_text({1, 1, 2}, 49, {2, 1, 2}, 50), 55,
         "difficulty.json: monster_difficulty has 50 rows, 60 expected (one per mission); "
         "missions 50 to 59 take row 49's values",
         200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // On mission 55 detection reaches 15 + 55 * 0.6 = 48 units, beyond the default player at
        // 30. At 500 the player stays unseen and the monster remains in "Idle" or "Patrol".
        DifficultyWorld w(c.table, c.level, 1, 500);
        // Checked before any step: the table's faults are logged while the world is made, not when
        // a monster starts.
        EXPECT_TRUE(w.logged_error(c.error));
        w.world->step_frames(10);
        EXPECT_FLOAT_EQ(w.agent()->health, c.health);
        EXPECT_FLOAT_EQ(w.agent()->maxHealth, c.health);
        const std::string& state = w.agent()->current_state_name();
        EXPECT_TRUE(state == "Idle" || state == "Patrol") << state;
    }
}

TEST(Obtiznost, AnUnknownTableOrAnUnusableFileLeavesTheMonsterAsMadeAndSaysWhich) {
    const struct {
        const char* what;
        std::string table;
        const char* file_error;  // empty: the file is fine
        const char* reason;
    } cases[] = {
        {"another table's name", R"({"hard_monsters": [{"Zivot": 2, "Rychlost": 1, "Utok": 2}]})",
         "", ""},
        {"a damaged file", R"({"monster_difficulty": [)", "difficulty.json: ", "syntax error"},
        {"a list at the top", "[1, 2]",
         "difficulty.json: expected an object of named tables at the top; there are no "
         "difficulty tables",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DifficultyWorld w(c.table, 0);
        if (*c.file_error) {
            EXPECT_TRUE(w.logged_error(c.file_error, c.reason));
        }
        EXPECT_TRUE(
            w.logged_error("Obtiznost on \"Monster 0\": no difficulty table named "
                           "\"monster_difficulty\" in difficulty.json; the monster keeps "
                           "its own values"));
        // Ten frames pass both the start and the random choice, which has to happen even though
        // there is no table to scale from.
        w.world->step_frames(10);
        expect_scaled(*w.agent(), as_made);
        const std::string& state = w.agent()->current_state_name();
        EXPECT_TRUE(state == "Idle" || state == "Patrol") << state;
    }
}

TEST(DifficultyTables, TheShippedTableHasSixtyRowsThatGrowHarder) {
    auto world = testing_support::quiet_world();
    for (const auto& e : world->log().entries())
        EXPECT_EQ(e.text.find("difficulty.json"), std::string::npos) << e.text;
    auto* table = enemies::difficulty_tables(*world)->find("monster_difficulty");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows.size(), 60u);
    // An assertion and not an expectation, because the lines below dereference the rows and must
    // not run on an empty one.
    for (const auto& row : table->rows) ASSERT_TRUE(row.has_value());
    const ObtiznostNastaveni& first = *table->rows.front();
    EXPECT_FLOAT_EQ(first.Utok, 1);  // the first mission's blows land at half their damage
    EXPECT_FLOAT_EQ(first.Zivot, 1);
    for (size_t i = 1; i < 60; ++i) {
        // Neighbouring rows may be equal; what the loop forbids is a factor that drops from one
        // mission to the next.
        EXPECT_GE(table->rows[i]->Zivot, table->rows[i - 1]->Zivot) << i;
        EXPECT_GE(table->rows[i]->Rychlost, table->rows[i - 1]->Rychlost) << i;
        EXPECT_GE(table->rows[i]->Utok, table->rows[i - 1]->Utok) << i;
    }
    // As 2 is the neutral attack factor, more than 2.5 means that the last mission's blows land
    // above 1.25 times their made damage.
    EXPECT_GT(table->rows.back()->Utok, 2.5f);
    EXPECT_GT(table->rows.back()->Zivot, 2.0f);
    EXPECT_GT(table->rows.back()->Rychlost, first.Rychlost);
}

TEST(DifficultyTables, EarlyOnNoShippedMonsterChasesFasterThanThePlayerRuns) {
    auto world = testing_support::quiet_world();
    auto* table = enemies::difficulty_tables(*world)->find("monster_difficulty");
    ASSERT_NE(table, nullptr);
    engine::Entity* rig = world->template_named("player_rig");
    ASSERT_NE(rig, nullptr);
    auto* player = rig->find_in_children<player::playercontroller>(true);
    ASSERT_NE(player, nullptr);
    int kinds = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(app::default_content_dir() / "templates")) {
        engine::Entity* kind = world->template_named(file.path().stem().string());
        // Null is passed along the chain, so a file that yields no template, no agent or no seek
        // state is skipped by the check below instead of crashing the test.
        auto* agent = kind ? kind->find_in_children<AIAgent>(true) : nullptr;
        auto* seek = agent ? agent->find_state_of<engine::ai::SeekState>() : nullptr;
        if (!seek) continue;
        ++kinds;
        // The first third of the missions (the first row's factor is always 1).
        for (size_t level = 1; level < 20; ++level) {
            // The same product that sets a monster's seek speed in play, compared strictly: a
            // chaser exactly as fast as the player fails too.
            EXPECT_LT(seek->movementSpeed * table->rows[level]->Rychlost, player->runspeed)
                << file.path().filename() << " on mission " << level;
        }
    }
    // Without a minimum the test would pass when the loop finds no chasing monster at all, for
    // example after the templates move.
    EXPECT_GE(kinds, 4);
}

TEST(DifficultyTables, TheReaderRefusesAFileItCannotUse) {
    // One row here and 10,000 from the loop make 10,001, the smallest count over the limit. The
    // 65-character name below is likewise one over its limit of 64.
    std::string many_rows = R"({"t": [{})";
    for (int i = 0; i < 10'000; ++i) many_rows += ",{}";
    many_rows += "]}";
    const std::pair<std::string, const char*> cases[] = {
        {"", "syntax error"},
        {"[]", "expected an object of named tables at the top"},
        {R"({"monster_difficulty": {}})", "\"monster_difficulty\" is not a list of rows"},
        {R"({"": []})", "a table without a name"},
        {"{\"" + std::string(65, 'x') + "\": []}", "a table name longer than 64 characters"},
        {many_rows, "\"t\" has more than 10000 rows"},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(want);
        try {
            enemies::parse_difficulty_tables(text);
            // Reached only when the text is accepted, which would otherwise leave the case without
            // a single check.
            ADD_FAILURE() << "accepted";
        } catch (const enemies::DifficultyTableError& e) {
            EXPECT_NE(std::string(e.what()).find(want), std::string::npos) << e.what();
        }
    }
}

TEST(DifficultyTables, AFolderOrAnOversizedFileInTheTablesPlaceIsNamedAndGivesNoTables) {
    const struct {
        bool folder;
        const char* error;
    } cases[] = {
        {true, "difficulty.json: cannot be read; there are no difficulty tables"},
        {false, "difficulty.json: larger than 1048576 bytes; there are no difficulty tables"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        app::TempFolder folder("sixtyhunts-difficulty-");
        std::filesystem::path file = folder.path() / enemies::difficulty_file;
        if (c.folder) {
            // A folder with the file's name does exist at that path but cannot be read as a file,
            // so this is a different case from having no file.
            std::filesystem::create_directory(file);
        } else {
            // The table itself is valid and spaces after it are legal JSON, so the size is the
            // sole ground for refusal: 1 << 20 is 1048576, and the table's own text takes the file
            // past that.
            std::ofstream(file) << table_text({1, 1, 2}) << std::string(1 << 20, ' ');
        }
        engine::WorldOptions options;
        options.echo_log = false;
        options.overlay_dirs.push_back(folder.path());
        auto world = app::make_world(options);
        EXPECT_TRUE(world->log().contains(c.error));
        EXPECT_TRUE(enemies::difficulty_tables(*world)->tables.empty());
    }
}

TEST(DifficultyTables, RowsThatCannotBeUsedAreMendedAndNamed) {
    // Row 1 has an unknown key and a wrong mission mark, which are reported but do not spoil it.
    // Rows 2 to 5 are unusable for different reasons, among them 1e39, which is too large for a
    // float, and 101, just above the limit of 100.
    enemies::DifficultyFile file = enemies::parse_difficulty_tables(R"({"easy": [
        {"mission": 0, "Zivot": 2, "Rychlost": 1, "Utok": 1},
        {"mission": 5, "Zivot": 3, "Rychlost": 1, "Utok": 1, "zivot": 9},
        [1, 2, 3],
        {"Zivot": 1e39, "Rychlost": 1, "Utok": 1},
        {"Zivot": 101, "Rychlost": 1, "Utok": 1},
        {"Zivot": 4, "Rychlost": null, "Utok": 1}],
      "none good": [{"Zivot": -2, "Rychlost": 1, "Utok": 1}], "empty": []})");
    // Tables come in the order of their names.
    ASSERT_EQ(file.tables.size(), 3u);
    const auto& easy = file.tables[0].rows;
    ASSERT_EQ(easy.size(), 60u);
    EXPECT_FLOAT_EQ(easy[0]->Zivot, 2);
    // Row 1 is the last good row, so its 3 fills the bad rows 2 to 5 and also the places from 6 to
    // 59 that the list lacks.
    for (size_t i = 1; i < 60; ++i) EXPECT_FLOAT_EQ(easy[i]->Zivot, 3) << i;
    // A table without a usable row is still sixty long, with empty entries, so callers must test
    // an entry before reading it.
    ASSERT_EQ(file.tables[1].rows.size(), 60u);
    for (const auto& row : file.tables[1].rows) EXPECT_FALSE(row.has_value());
    const auto& none_good = file.tables[2].rows;
    ASSERT_EQ(none_good.size(), 60u);
    for (const auto& row : none_good) EXPECT_FALSE(row.has_value());
    // The order is part of the check: tables by name, rows by place within a table, and the
    // complaint about the row count after those about its rows.
    const std::vector<std::string> want = {
        "easy row 1: unknown key \"zivot\"",
        "easy row 1: marked mission 5; its place makes it mission 1",
        "easy row 2: not an object; the mission takes row 1's values",
        "easy row 3: \"Zivot\" must be a number above 0 and at most 100, got 1e+39; the mission "
        "takes row 1's values",
        "easy row 4: \"Zivot\" must be a number above 0 and at most 100, got 101; the mission "
        "takes row 1's values",
        "easy row 5: \"Rychlost\" must be a number above 0 and at most 100, got null; the "
        "mission takes row 1's values",
        "easy has 6 rows, 60 expected (one per mission); missions 6 to 59 take row 1's values",
        "empty has 0 rows, 60 expected (one per mission); missions 0 to 59 keep the monsters' "
        "own values",
        "none good row 0: \"Zivot\" must be a number above 0 and at most 100, got -2; monsters "
        "keep their own values there",
        "none good has 1 rows, 60 expected (one per mission); missions 1 to 59 keep the "
        "monsters' own values",
    };
    EXPECT_EQ(file.problems, want);
}

TEST(DifficultyTables, ABadlyDamagedFileIsSummedUpAfterFiftyProblems) {
    std::string text = R"({"t": [)";
    for (int i = 0; i < 200; ++i) text += i ? ",1" : "1";
    text += "]}";
    enemies::DifficultyFile file = enemies::parse_difficulty_tables(text);
    // Fifty problems are kept and one line sums up the rest. The total of 50 + 150 equals the 200
    // rows in the list, none of which is an object.
    ASSERT_EQ(file.problems.size(), 51u);
    EXPECT_EQ(file.problems.back(), "and 150 more problems");
}

}  // namespace
