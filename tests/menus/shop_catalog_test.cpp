// The shop's columns of the weapon table: the shipped table as a progression, and rows that end
// the table where they go wrong.
#include "menus/shop_catalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "menus/pref_keys.h"

namespace {

TEST(ShopCatalog, TheShippedTableIsAProgressionFromTheFirstRunLoadout) {
    std::ifstream in(std::string(SIXTYHUNTS_SOURCE_CONTENT) + "/weapons.json");
    std::stringstream text;
    text << in.rdbuf();
    game::ShopCatalog table = game::parse_shop_catalog(text.str());
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(table.problems.empty()) << table.problems.front();
    // This has to stop the test, because the loop indexes rows up to weapon_count.
    ASSERT_EQ(table.rows.size(), static_cast<size_t>(game::weapon_count));
    int last_level = 0;
    for (int w = 0; w < game::weapon_count; ++w) {
        SCOPED_TRACE(w);
        const game::ShopRow& row = table.rows[w];
        EXPECT_FALSE(row.name.empty());
        EXPECT_FALSE(row.description.empty());
        // The three weapons owned from the start cost nothing and need no level. They are skipped
        // so that their 0 does not enter the ordering check below.
        if (w == 0 || w == 2 || w == 4) {
            EXPECT_EQ(row.price, 0);
            EXPECT_EQ(row.level, 0);
            continue;
        }
        EXPECT_GT(row.price, 0);
        // Levels may repeat but not fall from one bought weapon to the next: 1, 3, 3 passes and 1,
        // 3, 2 fails.
        EXPECT_GE(row.level, last_level);
        EXPECT_GE(row.level, 1);
        last_level = row.level;
    }
}

TEST(ShopCatalog, ABadRowEndsTheTableThere) {
    struct Case {
        const char* text;
        size_t rows;
        const char* problem;
    };
    // The first case is the valid row, and the later ones each break one thing: the index does not
    // match the position, 1.5 is not whole, 99999999999 does not fit 32 bits, or the name is a
    // number.
    const Case cases[] = {
        {R"({"weapons":[{"index":0,"display":"A","price":1,"level":0,"description":"d"}]})", 1, ""},
        {R"({"weapons":[{"index":1,"display":"A","price":1,"level":0,"description":"d"}]})", 0,
         "\"index\" is not 0"},
        {R"({"weapons":[{"index":0,"display":"A","price":1.5,"level":0,"description":"d"}]})", 0,
         "not a whole number"},
        {R"({"weapons":[{"index":0,"display":"A","price":99999999999,"level":0,"description":"d"}]})",
         0, "not a whole number"},
        {R"({"weapons":[{"index":0,"display":7,"price":1,"level":0,"description":"d"}]})", 0,
         "is not a text"},
        {R"({"weapons":{}})", 0, "no \"weapons\" list"},
        {R"({"weapons":[)", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        game::ShopCatalog table = game::parse_shop_catalog(c.text);
        EXPECT_EQ(table.rows.size(), c.rows);
        if (c.rows == 1) {
            EXPECT_TRUE(table.problems.empty());
        } else {
            // Reading stops at the first bad row, so exactly one problem is reported. The ASSERT
            // also guards the index on the next line.
            ASSERT_EQ(table.problems.size(), 1u);
            EXPECT_NE(table.problems[0].find(c.problem), std::string::npos) << table.problems[0];
        }
    }
}

}  // namespace
