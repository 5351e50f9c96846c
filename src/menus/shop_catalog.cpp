// Reading the shop's columns of the weapon table.
#include "menus/shop_catalog.h"

#include <limits>

#include "platform/core/json_text.h"

namespace game {

namespace {

using Json = nlohmann::json;

// Reads a JSON integer into `out` if it fits an int; a fraction such as 3.0, a string or an
// out-of-range value returns false and leaves `out` as it was.
bool whole_number(const Json& j, int& out) {
    if (j.is_number_integer()) {
        // Unsigned values are compared as uint64_t first: read as int64_t, 18446744073709551615
        // would turn into -1 and pass the range test below.
        if (j.is_number_unsigned()) {
            auto v = j.get<uint64_t>();
            if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
            out = static_cast<int>(v);
            return true;
        }
        auto v = j.get<int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }
    return false;
}

}  // namespace

ShopCatalog parse_shop_catalog(std::string_view text) {
    ShopCatalog out;
    Json root;
    try {
        root = engine::parse_json_text(text);
    } catch (const engine::JsonTextError& e) {
        out.problems.push_back(e.what());
        return out;
    }
    if (!root.is_object() || !root.contains("weapons") || !root["weapons"].is_array()) {
        out.problems.push_back("no \"weapons\" list");
        return out;
    }
    const Json& rows = root["weapons"];
    for (size_t i = 0; i < rows.size(); ++i) {
        const Json& row = rows[i];
        const std::string where = "weapon row " + std::to_string(i);
        ShopRow shop;
        int index = -1;
        // The `contains` tests must stay ahead of the lookups, because `[]` on a const json
        // requires the key to exist. Stopping instead of skipping keeps rows[i] equal to weapon i:
        // if row 2 of 5 is bad, rows 0 and 1 are returned and rows 3 and 4 are not examined.
        if (!row.is_object() || !row.contains("index") || !whole_number(row["index"], index) ||
            index != static_cast<int>(i)) {
            out.problems.push_back(where + ": \"index\" is not " + std::to_string(i));
            break;
        }
        if (!row.contains("display") || !row["display"].is_string() ||
            !row.contains("description") || !row["description"].is_string()) {
            out.problems.push_back(where + ": \"display\" or \"description\" is not a text");
            break;
        }
        if (!row.contains("price") || !whole_number(row["price"], shop.price) ||
            !row.contains("level") || !whole_number(row["level"], shop.level)) {
            out.problems.push_back(where + ": \"price\" or \"level\" is not a whole number");
            break;
        }
        shop.name = row["display"].get<std::string>();
        shop.description = row["description"].get<std::string>();
        out.rows.push_back(std::move(shop));
    }
    return out;
}

bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // Both slash kinds and the drive colon could lead out of the folder, and a NUL would cut
        // the name short as a C string. "weapons.json" passes; "../weapons.json" fails at its
        // slash.
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    }
    return true;
}

}  // namespace game
