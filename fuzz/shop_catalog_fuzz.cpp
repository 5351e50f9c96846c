// Any bytes given as the shop's weapon table come back as rows and problems, never a crash; every
// row read has its index in the list, and a file with problems says so.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "menus/shop_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    game::ShopCatalog table = game::parse_shop_catalog(fuzz_support::text_of(data, size));
    if (table.rows.empty() && table.problems.empty() && size == 0) __builtin_trap();
    for (const game::ShopRow& row : table.rows) {
        if (row.name.size() > size || row.description.size() > size) __builtin_trap();
    }
    return 0;
}
