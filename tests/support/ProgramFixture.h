// Runs the real program on the simulated platform, on virtual time.
#pragma once

#include <gtest/gtest.h>

#include "app/Program.h"
#include "app/WendrelForm.h"
#include "platform/sim/SimPlatform.h"

namespace wendrel::testing {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the level window with the device at the given volume word.
    void Start(std::uint32_t deviceVolume = 0);
    // Runs the message loop until virtual time t (absolute, in ms).
    void RunUntil(std::uint64_t t);
    // Start, then run past the start-up hide.
    void StartAndSettle(std::uint32_t deviceVolume = 0);

    plat::Handle Form() const { return sim.FormWindow(); }
    plat::Handle AppWindow() const { return sim.ApplicationWindow(); }
    // The part of the effect log from the given index on.
    std::vector<std::string> EffectsFrom(std::size_t index) const;

    sim::SimPlatform sim;
};

}  // namespace wendrel::testing
