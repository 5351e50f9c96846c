// Loading: the first scene's controller. It loads the main menu (build-list position 1) in the
// background and fills the progress bar while the file is read.
#pragma once

#include <memory>

#include "platform/core/class_info.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/ui/labels.h"

namespace engine {
struct AsyncOperation;
}

namespace game {

class Loading : public engine::Component {
public:
    static constexpr const char* class_label = "Loading";
    static void describe(engine::ClassBuilder<Loading>& b);

    // The filled image that shows the load's progress (0 to 1).
    engine::Ref<engine::Image> loadingUI;

    // The position in the build list of the scene this screen leads to.
    static constexpr int next_scene_index = 1;

    void start() override;

    // The load in flight; null before start and when there was nothing to load.
    const std::shared_ptr<engine::AsyncOperation>& operation() const { return operation_; }

private:
    engine::Routine load_next_scene();
    std::shared_ptr<engine::AsyncOperation> operation_;
};

}  // namespace game
