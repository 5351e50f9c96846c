// Any value for any field of any registered class, written as the scenario runner's `set` takes it
// ("Class.field VALUE"): the field takes the value or refuses it with a FieldError and keeps what
// it held; a value it took is finite and inside the field's range.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/core/class_info.h"
#include "platform/core/json_text.h"
#include "platform/core/scene_fields.h"

namespace {

using engine::Json;

bool finite_numbers(const Json& j) {
    if (j.is_number_float()) return std::isfinite(j.get<double>());
    if (j.is_array() || j.is_object()) {
        for (const Json& e : j) {
            if (!finite_numbers(e)) return false;
        }
    }
    return true;
}

// Within the range, allowing for a bound that a float cannot hold exactly.
bool inside(const Json& j, const engine::FieldRange& range) {
    if (j.is_array()) {
        for (const Json& e : j) {
            if (!inside(e, range)) return false;
        }
        return true;
    }
    if (!j.is_number()) return true;
    double v = j.get<double>();
    double slack = 1e-6 * std::max(std::fabs(range.min), std::fabs(range.max));
    return v >= range.min - slack && v <= range.max + slack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One world for every input; the components live on a template object, which never runs.
    static std::unique_ptr<engine::World> world = [] {
        auto w = fuzz_support::quiet_world();
        w->load_scene_now("vitals_fixture");
        return w;
    }();
    static engine::Entity* holder = world->create_template_object("holder");
    // Objects by path in the loaded fixture scene, templates and assets by name, as `set` reads
    // them.
    static engine::SceneFieldReader reader(*world);

    const std::string text = fuzz_support::text_of(data, size);
    const size_t blank = text.find(' ');
    const size_t dot = text.find('.');
    if (blank == std::string::npos || dot == std::string::npos || dot > blank) return 0;
    const engine::ClassInfo* info = world->registry().find(text.substr(0, dot));
    if (!info) return 0;
    const engine::FieldInfo* field = info->find_field(text.substr(dot + 1, blank - dot - 1));
    if (!field) return 0;
    Json value;
    try {
        value = engine::parse_json_text(text.substr(blank + 1));
    } catch (const engine::JsonTextError&) {
        return 0;
    }
    engine::Component* c = holder->find_component(info->name);
    if (!c) c = holder->add_component(info->name);
    const Json before = field->write(*c);
    try {
        field->read(*c, value, reader);
    } catch (const engine::FieldError&) {
        if (field->write(*c) != before) __builtin_trap();
        return 0;
    }
    const Json after = field->write(*c);
    if (!finite_numbers(after)) __builtin_trap();
    if (field->range && !inside(after, *field->range)) __builtin_trap();
    return 0;
}
