/*
 * Resets unit state before each test, runs the application's message loop up to a horizon set on
 * the simulator, and ends the program afterwards.
 */
#include "support/ProgramFixture.h"

namespace wendrel::testing {

void ProgramTest::SetUp() { ResetUnitState(); }

void ProgramTest::TearDown() { EndProgram(); }

void ProgramTest::Start(std::uint32_t deviceVolume) {
    sim.deviceVolume = deviceVolume;
    StartProgram(sim);
}

void ProgramTest::RunUntil(std::uint64_t t) {
    sim.SetHorizon(t);
    ui::Application->Run();
}

void ProgramTest::StartAndSettle(std::uint32_t deviceVolume) {
    Start(deviceVolume);
    RunUntil(1000);
}

std::vector<std::string> ProgramTest::EffectsFrom(std::size_t index) const {
    // An index past the end is clamped, so 5 with 3 effects logged gives an empty list.
    return {sim.effects.begin() + static_cast<std::ptrdiff_t>(std::min(index, sim.effects.size())), sim.effects.end()};
}

}  // namespace wendrel::testing
