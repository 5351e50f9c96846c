// Declared messages: every handler of a declared message must take its argument type, checked
// once when the world has registered every class; the game's own classes all fit.
#include "platform/core/message_table.h"

#include <gtest/gtest.h>

#include <string>

#include "app/game_setup.h"
#include "platform/core/world.h"
#include "player/messages.h"

namespace {

using namespace engine;

// A receiver of the view kick that takes a whole number instead of the float it is sent.
struct WrongRecoil : Component {
    static void describe(ClassBuilder<WrongRecoil>& b) {
        // Registering this compiles and does not stop the world from being built; the mismatch
        // shows up as an error entry in that world's log.
        b.handler(game::message::recoil, &WrongRecoil::kick);
    }
    void kick(int) {}
};

// A death receiver that wants an argument the message never carries, and a fitting damage one.
struct DeathWithArgument : Component {
    static void describe(ClassBuilder<DeathWithArgument>& b) {
        // Only died has the wrong argument. The handler hit takes the float that the message
        // carries, so this class must add one error and not two.
        b.handler(game::message::death, &DeathWithArgument::died)
            .handler(game::message::damage, &DeathWithArgument::hit);
    }
    void died(std::string) {}
    void hit(float) {}
};

std::vector<std::string> errors(const World& world) {
    std::vector<std::string> out;
    // The cast lets callers pass a const World; the entries are only read and their text is copied
    // out.
    for (const LogEntry& e : const_cast<World&>(world).log().entries()) {
        if (e.level == LogLevel::error) out.push_back(e.text);
    }
    return out;
}

std::unique_ptr<World> world_with(std::function<void(ClassRegistry&)> extra) {
    WorldOptions options;
    options.echo_log = false;
    options.services = app::game_services();
    // The callback keeps its own copy of extra, so it does not depend on the parameter of
    // world_with, which is gone once that returns.
    options.register_classes = [extra](ClassRegistry& registry) {
        app::register_game_classes(registry);
        // Passing nullptr gives an empty std::function, and calling one throws
        // std::bad_function_call.
        if (extra) extra(registry);
    };
    return std::make_unique<World>(std::move(options));
}

TEST(MessageTable, TheGamesHandlersAllFitTheirMessages) {
    auto world = world_with(nullptr);
    // The streamed part runs only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(errors(*world).empty()) << errors(*world).front();
}

TEST(MessageTable, AHandlerTakingAnotherTypeIsAnErrorNamingClassHandlerAndBothTypes) {
    auto world = world_with([](ClassRegistry& r) {
        r.add<WrongRecoil>("WrongRecoil");
        r.add<DeathWithArgument>("DeathWithArgument");
    });
    std::vector<std::string> found = errors(*world);
    ASSERT_EQ(found.size(), 2u);
    const std::string want[] = {
        "class DeathWithArgument: handler \"smrt\" takes string, but the message is declared with "
        "nothing",
        "class WrongRecoil: handler \"dorecoil\" takes int, but the message is declared with "
        "float"};
    // Each line is searched for in the whole list, so the order in which classes are checked does
    // not matter.
    for (const std::string& line : want) {
        EXPECT_NE(std::find(found.begin(), found.end(), line), found.end()) << line;
    }
}

TEST(MessageTable, EveryGameMessageIsDeclaredWithItsArgument) {
    ClassRegistry registry;
    game::message::declare_messages(registry.messages());
    // This loop compares the table with the declarations made from it. The pairs below are spelled
    // out by hand, so a wrong type in the table itself is caught as well.
    for (const game::message::MessageName& row : game::message::game_messages()) {
        const MessageDecl* decl = registry.messages().find(row.name);
        ASSERT_NE(decl, nullptr) << row.name;
        EXPECT_EQ(decl->arg, row.arg) << row.name;
    }
    const std::pair<const char*, ArgType> shared[] = {
        {"Damage", ArgType::floating},     {"dorecoil", ArgType::floating},
        {"smrt", ArgType::none},           {"fire", ArgType::none},
        {"fireMelee", ArgType::none},      {"throwstuff", ArgType::none},
        {"ApplyDamage", ArgType::floating}};
    for (auto [name, arg] : shared) {
        const MessageDecl* decl = registry.messages().find(name);
        ASSERT_NE(decl, nullptr) << name;
        EXPECT_EQ(decl->arg, arg) << name;
    }
    // "Damage" receivers that count in whole numbers take the amount truncated.
    EXPECT_TRUE(registry.messages().find("Damage")->accepts(ArgType::integer));
    // Both messages are declared with a float, yet only "Damage" accepts a whole number, so
    // accepts() does not go by the declared type alone.
    EXPECT_FALSE(registry.messages().find("dorecoil")->accepts(ArgType::integer));
}

TEST(MessageTable, ANameDeclaredAgainWithAnotherTypeIsReported) {
    ClassRegistry registry;
    registry.messages().declare("ping", ArgType::none);
    // Declaring a name twice with the same type is no fault; only the third declaration, with
    // another type, is reported, and the report gives the first type before the new one.
    registry.messages().declare("ping", ArgType::none);
    EXPECT_TRUE(registry.check_handlers().empty());
    registry.messages().declare("ping", ArgType::floating);
    std::vector<std::string> faults = registry.check_handlers();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "message \"ping\" declared with nothing and again with float");
}

}  // namespace
