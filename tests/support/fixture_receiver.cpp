// The fixture scenes' stand-in receiver.
#include "support/fixture_receiver.h"

#include "platform/core/world.h"
#include "player/messages.h"

namespace testing_support {

void FixtureReceiver::describe(engine::ClassBuilder<FixtureReceiver>& b) {
    b.own("smrt_count", &FixtureReceiver::smrt_count)
        .handler(game::message::death, &FixtureReceiver::smrt);
}

// The counter and the log line go together, so a test can check how often the message arrived and
// which object took it.
void FixtureReceiver::smrt() {
    ++smrt_count;
    world().log().info("smrt reached \"" + entity().path() + "\"");
}

}  // namespace testing_support
