// The activity probe's readings on macOS: nothing measures them yet, so both stay 0 and no idle
// run or away period ever begins.
#include "shell/activity_probe.h"

namespace chronar {

namespace {

class NoSensors final : public ActivitySensors {
public:
    std::uint64_t idleSeconds() override { return 0; }
    bool locked() const override { return false; }
    IdleSource idleSource() const override { return IdleSource::None; }
};

} // namespace

ActivitySources sessionActivitySources() {
    return {};
}

std::unique_ptr<ActivitySensors> makeActivitySensors(const ActivitySources&, std::function<void(bool)>,
                                                     std::function<std::int64_t()>) {
    return std::make_unique<NoSensors>();
}

} // namespace chronar
