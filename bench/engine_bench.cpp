// The engine's own cost: per-frame dispatch, messages up a parent chain, timed calls.
#include <benchmark/benchmark.h>

#include "app/game_setup.h"
#include "platform/core/world.h"

namespace {

using namespace engine;

class Ticker : public Component {
public:
    // The strings are the names the benchmarks below send or schedule by, so they must match those
    // calls exactly.
    static void describe(ClassBuilder<Ticker>& b) {
        b.handler("Ping", &Ticker::ping).handler("Tick", &Ticker::tick);
    }
    void update() override { ++frames; }
    void ping(float v) { total += v; }
    void tick() { ++ticks; }
    int frames = 0;
    int ticks = 0;
    float total = 0;
};

WorldOptions quiet() {
    WorldOptions o;
    o.echo_log = false;
    // The services every game world runs, so the frame pays what a real one does.
    o.services = app::game_services();
    return o;
}

void BM_FrameDispatch10k(benchmark::State& state) {
    World world(quiet());
    world.registry().add<Ticker>("Ticker");
    for (int i = 0; i < 10000; ++i) world.create_object("t")->add_component<Ticker>();
    // One untimed frame first, so work done only on the components' first frame stays out of the
    // measurement.
    world.step();
    for (auto _ : state) world.step();
    // Each iteration counts as 10000 items, so the reported rate is component updates per second,
    // not frames.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameDispatch10k)->Unit(benchmark::kMicrosecond);

void BM_MessageUpFiveParents(benchmark::State& state) {
    World world(quiet());
    world.registry().add<Ticker>("Ticker");
    Entity* parent = world.create_object("p0");
    parent->add_component<Ticker>();
    // The loop leaves parent at p5, the deepest object. Only p0 carries a Ticker, so each Ping
    // climbs five links, p5 to p0, before it finds a handler.
    for (int i = 1; i <= 5; ++i) parent = world.create_object("p" + std::to_string(i), parent);
    for (auto _ : state) parent->send_up("Ping", Value(1.0f));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageUpFiveParents);

void BM_TimedCallScheduledAndRun(benchmark::State& state) {
    World world(quiet());
    world.registry().add<Ticker>("Ticker");
    auto* t = world.create_object("t")->add_component<Ticker>();
    world.step();
    for (auto _ : state) {
        // With no delay, the call is expected to run in the step right after it, so scheduling and
        // running are timed as a pair.
        t->call_later("Tick", 0.0f);
        world.step();
    }
    // One tick per iteration is required; a call dropped or still pending after the last step
    // makes the counts differ and fails the run.
    if (t->ticks != static_cast<int>(state.iterations())) state.SkipWithError("timed call lost");
}
BENCHMARK(BM_TimedCallScheduledAndRun);

}  // namespace
