// The shop's rows of content/weapons.json: each weapon's shop name, price, level gate and
// description, in weapon-index order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace game {

struct ShopRow {
    std::string name;
    int price = 0;
    int level = 0;
    std::string description;
};

struct ShopCatalog {
    std::vector<ShopRow> rows;  // row i is weapon i
    // What kept a row or the file from being used, one line each.
    std::vector<std::string> problems;
};

// Reads the "weapons" list; a row with a missing or wrong field, or an index that is not its
// place in the list, ends the table there (the weapons after it keep the scene's values).
ShopCatalog parse_shop_catalog(std::string_view text);

// A content file name the shop may read: a plain name inside the content folder.
bool is_plain_file_name(std::string_view name);

}  // namespace game
