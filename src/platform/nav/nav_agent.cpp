// The agent component: its scene fields, and its calls forwarded to the navigation service.
#include "platform/nav/nav_agent.h"

#include "platform/nav/nav_system.h"

namespace engine {

void NavAgent::describe(ClassBuilder<NavAgent>& b) {
    b.field("speed", &NavAgent::speed)
        .field("angular_speed", &NavAgent::angular_speed)
        .field("acceleration", &NavAgent::acceleration)
        .field("stopping_distance", &NavAgent::stopping_distance)
        .field("radius", &NavAgent::radius)
        .field("height", &NavAgent::height)
        .field("base_offset", &NavAgent::base_offset)
        .field("auto_braking", &NavAgent::auto_braking)
        .field("update_position", &NavAgent::update_position)
        .field("update_rotation", &NavAgent::update_rotation);
}

// `on_disable` clears `record_`, so an agent switched off before its destruction is not removed
// twice.
NavAgent::~NavAgent() {
    if (record_) record_->system->remove_agent(record_);
}

// `record_` is set only while the agent is enabled. Every other method tests it for null, which is
// how calls on a switched-off agent become harmless no-ops or default answers.
void NavAgent::on_enable() { record_ = nav_system(world()).add_agent(*this); }

void NavAgent::on_disable() {
    if (record_) record_->system->remove_agent(record_);
    record_ = nullptr;
}

bool NavAgent::set_destination(Vec3 target) {
    return record_ && record_->system->set_destination(*record_, target);
}

Vec3 NavAgent::destination() const {
    // Settling comes before the test of `has_destination`, since it can change the record. With no
    // destination, the answer is the object's own position.
    if (record_) record_->system->settle(*record_);
    return record_ && record_->has_destination ? record_->target : entity().position();
}

void NavAgent::reset_path() {
    if (record_) record_->system->reset_path(*record_);
}

// Read without settling, unlike the readings below; a switched-off agent counts as not stopped.
bool NavAgent::is_stopped() const { return record_ && record_->stopped; }

void NavAgent::set_stopped(bool stopped) {
    // With no record the request is dropped, not remembered for the next enable.
    if (record_) record_->system->set_stopped(*record_, stopped);
}

bool NavAgent::warp(Vec3 position) { return record_ && record_->system->warp(*record_, position); }

namespace {

// Each reading first lets a mesh in the making arrive and a new agent find its place, so the
// answers never depend on which frame the worker finished in. Null for a switched-off agent.
const NavAgentRecord* settled(NavAgentRecord* record) {
    if (record) record->system->settle(*record);
    return record;
}

}  // namespace

Vec3 NavAgent::velocity() const {
    const NavAgentRecord* r = settled(record_);
    return r ? r->velocity : Vec3{};
}

float NavAgent::remaining_distance() const {
    const NavAgentRecord* r = settled(record_);
    // Infinity keeps a test such as "remaining less than 1" from taking a switched-off agent for
    // one that has arrived.
    return r ? r->remaining : std::numeric_limits<float>::infinity();
}

bool NavAgent::path_pending() const {
    const NavAgentRecord* r = settled(record_);
    return r && r->request_pending;
}

bool NavAgent::has_path() const {
    const NavAgentRecord* r = settled(record_);
    return r && r->has_path;
}

NavPathStatus NavAgent::path_status() const {
    const NavAgentRecord* r = settled(record_);
    return r ? r->status : NavPathStatus::invalid;
}

bool NavAgent::is_on_nav_mesh() const {
    const NavAgentRecord* r = settled(record_);
    // A negative `crowd` index means the agent has no place in the crowd.
    return r && r->crowd >= 0;
}

const std::vector<Vec3>& NavAgent::path_corners() const {
    // The method returns a reference, so the empty answer needs storage that outlives the call.
    // Otherwise the reference is to the record's own vector; copy it to keep the corners.
    static const std::vector<Vec3> none;
    const NavAgentRecord* r = settled(record_);
    return r ? r->corners : none;
}

}  // namespace engine
