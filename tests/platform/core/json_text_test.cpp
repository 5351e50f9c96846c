// Damaged and hostile JSON text: every case is refused with a message, none aborts.
#include <gtest/gtest.h>

#include "platform/core/json_text.h"

namespace {

// Feeds damaged and deeply nested text to engine::parse_json_text and expects an
// engine::JsonTextError whose message names the trouble. The other tests hold the good side:
// nesting right at max_json_depth still parses, and a string with bytes that are not UTF-8 leaves
// dump_json_safely as text the parser takes back.
struct BadText {
    const char* label;
    std::string text;
    const char* message_part;
};

TEST(JsonText, DamagedTextIsRefusedWithAMessage) {
    const BadText cases[] = {
        {"number past double range", R"({"x": 1e400})", "out of range"},
        {"negative number past range", "[-1e999]", "out of range"},
        {"deep lists", std::string(300000, '['), "nesting deeper"},
        {"deep objects", [] {
             // The 5000 objects are never closed, so this text is truncated too; the nesting
             // message shows that depth is checked on the way in, before the end is reached.
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "{\"a\":";
             return s;
         }(), "nesting deeper"},
        {"truncated", R"({"objects": [)", "parse error"},
        {"not UTF-8 in a string", "[\"\xff\xfe\"]", "parse error"},
    };
    for (const BadText& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            engine::parse_json_text(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const engine::JsonTextError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

TEST(JsonText, NestingUpToTheLimitIsRead) {
    // The limit is inclusive: max_json_depth brackets pass, and the one extra pair around them
    // fails.
    std::string text = std::string(engine::max_json_depth, '[') + std::string(engine::max_json_depth, ']');
    EXPECT_NO_THROW(engine::parse_json_text(text));
    std::string deeper = "[" + text + "]";
    EXPECT_THROW(engine::parse_json_text(deeper), engine::JsonTextError);
    EXPECT_EQ(engine::parse_json_text(R"({"a": [1, 2.5, "x"]})")["a"][1].get<double>(), 2.5);
}

TEST(JsonText, OutputOfBadBytesStaysValid) {
    nlohmann::json j = std::string("path \xff\xfe end");
    std::string out = engine::dump_json_safely(j);
    EXPECT_NO_THROW(engine::parse_json_text(out));
    EXPECT_NE(out.find("end"), std::string::npos);
}

}  // namespace
