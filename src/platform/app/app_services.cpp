// The application service: checks and logs each request, then hands it to the opener.
#include "platform/app/app_services.h"

#include <cstdio>
#include <system_error>

#include "platform/resources/resources.h"

namespace engine::app {

namespace {

// The address as a log line may show it: control bytes written as \xNN.
std::string printable(std::string_view url) {
    // Bytes outside the control range are copied as they are, so UTF-8 text stays readable in the
    // log.
    std::string out;
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            // The escape takes four characters and a terminator, since an unsigned char prints as
            // two hex digits; a newline, for example, becomes \x0a.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

bool has_control_character(std::string_view url) {
    for (char c : url) {
        // Without the unsigned cast, a platform with signed char would see the bytes of a UTF-8
        // letter as negative, below 0x20, and refuse the address.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return true;
    }
    return false;
}

}  // namespace

// The recorder is there from construction, so opener() has something to dereference before a front
// end installs another one.
AppServices::AppServices() : opener_(std::make_unique<RecordingUrlOpener>()) {}

void AppServices::read_settings(World& world) {
    std::filesystem::path file = world.content_file("app.json");
    std::error_code ec;
    // A missing file is normal and leaves the defaults without a log line; the error code overload
    // keeps a failing lookup from throwing.
    if (!std::filesystem::exists(file, ec)) return;
    std::string text, error;
    // Parsing runs only once the text was read. Either failure leaves settings_ untouched, which
    // is why the warning can quote the id still in force.
    if (!read_file_bounded(file, max_settings_bytes, text, error) ||
        !parse_app_settings(text, settings_, error)) {
        world.log().warning("app settings " + file.string() + ": " + error +
                            "; the application id stays \"" + settings_.application_id + "\"");
    }
}

bool AppServices::open_url(World& world, std::string_view url) {
    Log& log = world.log();
    if (url.empty()) {
        log.warning("open url refused: the address is empty");
        return false;
    }
    if (has_control_character(url)) {
        log.warning("open url refused: \"" + printable(url) + "\" holds a control character");
        return false;
    }
    // The opener takes a std::string, and a string_view need not end in a terminator, so the
    // address is copied once here.
    std::string address(url);
    log.info("open url: " + address);
    std::string error;
    switch (opener_->open(address, error)) {
        case OpenResult::opened: return true;
        case OpenResult::not_here:
            log.info("open url: " + address + " is a store link for a phone; nothing opened here");
            return false;
        case OpenResult::failed:
            log.warning("open url failed: " + address + ": " + error);
            return false;
    }
    // Reached only if an opener returns a value outside the enum; it counts as not opened.
    return false;
}

void AppServices::request_quit(World& world) {
    // Repeated requests are dropped here, so the log holds one line per quit until
    // reset_requests() clears the flag.
    if (quit_requested_) return;
    quit_requested_ = true;
    world.log().info("quit requested; the game ends after this frame");
}

AppServices* app_services(World& world) {
    auto* s = world.system<AppServices>();
    if (!s) world.log().error("app: the application service is not installed");
    return s;
}

const std::string& application_id(World& world) {
    // The function returns a reference, so the fallback must outlive the call; a static does. With
    // the service installed, the reference points into its settings and follows later changes to
    // them.
    static const AppSettings defaults;
    auto* s = app_services(world);
    return s ? s->settings().application_id : defaults.application_id;
}

bool open_url(World& world, std::string_view url) {
    auto* s = app_services(world);
    return s && s->open_url(world, url);
}

void quit(World& world) {
    if (auto* s = app_services(world)) s->request_quit(world);
}

bool quit_requested(World& world) {
    // Asks the world directly rather than through app_services(), so that polling without the
    // service answers false and logs no error.
    auto* s = world.system<AppServices>();
    return s && s->quit_requested();
}

void application_focus(World& world, bool focused) {
    // A handler may load a scene or destroy objects: the roots are held by weak reference.
    std::vector<Ref<Entity>> roots;
    for (const auto& root : world.roots()) roots.emplace_back(root.get());
    for (auto& r : roots) {
        // A root destroyed by an earlier handler gives null here and is skipped; one added by a
        // handler is not in the copy and does not hear this message.
        if (Entity* root = r.get()) root->send_down(focus_message, Value(focused));
    }
}

std::vector<std::string> recorded_urls(World& world) {
    auto* s = world.system<AppServices>();
    auto* recorder = s ? dynamic_cast<RecordingUrlOpener*>(&s->opener()) : nullptr;
    return recorder ? recorder->urls() : std::vector<std::string>{};
}

void use_system_url_opener(World& world) {
    // Replacing the opener destroys the recorder along with its list, so recorded_urls() is empty
    // from then on.
    if (auto* s = app_services(world)) s->set_opener(make_system_url_opener());
}

}  // namespace engine::app
