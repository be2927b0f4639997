// Volume stepping: the arithmetic of one step, and the three inputs that
// end in it (wheel, hot keys) running through the real program.
#include <gtest/gtest.h>

#include <functional>

#include "support/ProgramFixture.h"
#include "volume/VolumeMath.h"

namespace wendrel {
namespace {

// Packs a volume word with the left channel in the low 16 bits and the right in the high 16.
// Nothing is masked, so a left value above 65535 would spill into the right channel.
constexpr std::uint32_t Word(std::uint32_t left, std::uint32_t right) { return left | (right << 16); }

// One starting word with the result of a single step each way, so every row checks both directions
// from the same level.
struct StepCase {
    const char* what;
    std::uint32_t before;
    std::uint32_t up;
    std::uint32_t down;
};

// The right channel decides when both go to an end together. At 64225 a step up lands exactly on
// 65535 and the left is still stepped on its own; at 64226 the sum is 65536, so both channels go
// to 65535, even a left of 100. Downwards, a right of 1311 leaves 1, while 1310 takes both to 0. A
// left channel that runs out first is only clamped, and the right steps on normally.
TEST(VolumeStep, EdgesOfTheRange) {
    const StepCase cases[] = {
        {"silence", Word(0, 0), Word(1310, 1310), Word(0, 0)},
        {"full", Word(65535, 65535), Word(65535, 65535), Word(64225, 64225)},
        {"right at top - step adds exactly", Word(64225, 64225), Word(65535, 65535), Word(62915, 62915)},
        {"right one above that saturates both", Word(100, 64226), Word(65535, 65535), Word(0, 62916)},
        {"right 1311 steps down to 1", Word(1311, 1311), Word(2621, 2621), Word(1, 1)},
        {"right 1310 goes to 0 on both", Word(5000, 1310), Word(6310, 2620), Word(0, 0)},
        {"left near top saturates, right rises", Word(65000, 30000), Word(65535, 31310), Word(63690, 28690)},
        {"left below step floors at 0, right falls", Word(1000, 30000), Word(2310, 31310), Word(0, 28690)},
        {"right near top with left far lower", Word(10, 65000), Word(65535, 65535), Word(0, 63690)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StepVolumeUp(c.before, 1310), c.up) << c.what;
        EXPECT_EQ(StepVolumeDown(c.before, 1310), c.down) << c.what;
    }
}

// Fifty steps of 1310 make 65500, so neither direction divides evenly: the 51st step up covers the
// last 35 and the 51st step down takes the remaining 35 to 0.
TEST(VolumeStep, FiftyOneStepsCrossTheWholeRange) {
    std::uint32_t w = 0;
    for (int i = 0; i < 50; ++i) w = StepVolumeUp(w, 1310);
    EXPECT_EQ(w, Word(65500, 65500));
    EXPECT_EQ(StepVolumeUp(w, 1310), Word(65535, 65535));

    w = Word(65535, 65535);
    for (int i = 0; i < 50; ++i) w = StepVolumeDown(w, 1310);
    EXPECT_EQ(w, Word(35, 35));
    EXPECT_EQ(StepVolumeDown(w, 1310), 0u);
}

// A host's huge turn is cut to the steps that still move the level.
TEST(VolumeStep, StepsThatMoveStopAtTheFirstThatChangesNothing) {
    // The flag in the starting level is set for the rows above full. `most` is the number of steps
    // asked for and caps the answer; `moving` is how many of them change the level.
    struct Case {
        const char* what;
        PendingLevel from;
        bool up;
        std::int32_t most;
        std::int32_t moving;
    };
    // A channel still short of its end counts as movement. With the left at 64000 and the right
    // already at the top, one step up takes both to 65535 and the next would change nothing, so
    // the answer is 1. From above full no step up counts, while the way down takes 51 steps, as
    // from full.
    const Case cases[] = {
        {"silence up", {0, false}, true, 100, 51},
        {"full down", {Word(65535, 65535), false}, false, 100, 51},
        {"full up", {Word(65535, 65535), false}, true, 100, 0},
        {"silence down", {0, false}, false, 100, 0},
        {"fewer asked than would move", {0, false}, true, 7, 7},
        {"the left channel alone reaches the top", {Word(64000, 65535), false}, true, 100, 1},
        {"above full up", {Word(65535, 65535), true}, true, 100, 0},
        {"above full down", {Word(65535, 65535), true}, false, 100, 51},
    };
    for (const auto& c : cases) EXPECT_EQ(StepsThatMove(c.from, c.up, 1310, c.most), c.moving) << c.what;
}

// The balance between the channels survives as long as neither is clamped. After 34 steps in all,
// 44540 has been added to each; one more would put the right at 65850, past the top, and the
// difference of 10000 is lost.
TEST(VolumeStep, ChannelsKeepTheirDifferenceUntilAnEnd) {
    std::uint32_t w = Word(10000, 20000);
    w = StepVolumeUp(w, 1310);
    EXPECT_EQ(w, Word(11310, 21310));
    for (int i = 0; i < 33; ++i) w = StepVolumeUp(w, 1310);
    EXPECT_EQ(w, Word(54540, 64540));                      // still 10000 apart
    EXPECT_EQ(StepVolumeUp(w, 1310), Word(65535, 65535));  // the right channel reaches the top: both go there
}

using VolumeInput = testing::ProgramTest;

// The form is called directly, so all 52 writes are there without running the loop. The 50th write
// is 65500, the 51st reaches the top, and the 52nd repeats the same word: a step from exactly full
// is still written, unlike one from above full.
TEST_F(VolumeInput, EveryStepWritesTheWholeWordAndMovesTheBar) {
    StartAndSettle(Word(0, 0));
    auto& form = *WendrelForm;
    for (int i = 0; i < 52; ++i) form.VolumeUp();
    ASSERT_EQ(sim.volumeWrites.size(), 52u);
    EXPECT_EQ(sim.volumeWrites[49], Word(65500, 65500));
    EXPECT_EQ(sim.volumeWrites[50], Word(65535, 65535));
    EXPECT_EQ(sim.volumeWrites[51], Word(65535, 65535));  // written again at the end of the range
    EXPECT_EQ(form.RLed1->Position(), 65535);
}

// Wheel turns in the order they arrive, in units of 120 a notch, and the word they leave when both
// channels start at 10000.
struct WheelCase {
    std::vector<std::int32_t> deltas;
    std::uint32_t expected;
};

class WheelInput : public testing::ProgramTest, public ::testing::WithParamInterface<WheelCase> {};

// The turns are scheduled one time unit apart, so they arrive as separate messages in the listed
// order, and the loop runs past the last of them before the level is read. The hover has to come
// first, because a hidden window takes no wheel input.
TEST_P(WheelInput, StepsOncePerWholeNotch) {
    StartAndSettle(Word(10000, 10000));
    sim.HoverTray({500, 700});  // shows the window and gives it the focus
    std::uint64_t t = sim.Now() + 10;
    for (std::int32_t d : GetParam().deltas) sim.At(t++, [this, d] { sim.Wheel(d); });
    RunUntil(t + 5);
    EXPECT_EQ(CurrentVolume, GetParam().expected);
}

// Parts of a notch add up with their sign. 60 and 60 make one step to 11310, while 100 and -100
// return the sum to 0 without ever reaching a notch. -360 is three steps of 1310 in one message,
// from 10000 to 6070.
INSTANTIATE_TEST_SUITE_P(Messages, WheelInput,
                         ::testing::Values(WheelCase{{240}, Word(12620, 12620)},        // two notches in one
                                           WheelCase{{60}, Word(10000, 10000)},         // half a notch waits
                                           WheelCase{{60, 60}, Word(11310, 11310)},     // and completes
                                           WheelCase{{-120}, Word(8690, 8690)},         // towards the user
                                           WheelCase{{100, -100}, Word(10000, 10000)},  // cancels out
                                           WheelCase{{-360}, Word(6070, 6070)}));

// Same turn of a whole notch as would step the volume with the window shown; without the hover it
// must not reach the device at all.
TEST_F(VolumeInput, WheelDoesNothingWhileTheWindowIsHidden) {
    StartAndSettle(Word(10000, 10000));
    sim.Wheel(120);
    RunUntil(1100);
    EXPECT_TRUE(sim.volumeWrites.empty());
}

// The level goes from 10000 up to 11310 and then down twice, through 10000 to 8690. The window
// stays hidden throughout, yet the bar's position is kept current, so it is right when the window
// is next shown.
TEST_F(VolumeInput, HotKeysStepFromAnywhereAndTheBarFollowsWhileHidden) {
    StartAndSettle(Word(10000, 10000));
    sim.PressHotKey(plat::kModAlt, plat::kVkAdd);
    RunUntil(1100);
    EXPECT_EQ(CurrentVolume, Word(11310, 11310));
    sim.PressHotKey(plat::kModAlt, plat::kVkSubtract);
    sim.PressHotKey(plat::kModAlt, plat::kVkSubtract);
    RunUntil(1200);
    EXPECT_EQ(CurrentVolume, Word(8690, 8690));
    EXPECT_FALSE(sim.IsNativeWindowVisible(Form()));  // a hot key does not show the window
    EXPECT_EQ(WendrelForm->RLed1->Position(), 8690);
}

// The messages are posted straight to the application window, which allows identifiers no
// registered key would send. 1 steps up; 0 and 7 both step down. The sequence 1, 0, 7, 1 therefore
// goes from 10000 to 11310, 10000, 8690 and back to 10000.
TEST_F(VolumeInput, HotKeyMessageIdentifierOneStepsUpAnyOtherDown) {
    StartAndSettle(Word(10000, 10000));
    for (std::uintptr_t id : {std::uintptr_t{1}, std::uintptr_t{0}, std::uintptr_t{7}, std::uintptr_t{1}})
        sim.Post(AppWindow(), plat::kMsgHotKey, id, 0);
    RunUntil(1100);
    ASSERT_EQ(sim.volumeWrites.size(), 4u);
    EXPECT_EQ(sim.volumeWrites[0], Word(11310, 11310));
    EXPECT_EQ(sim.volumeWrites[1], Word(10000, 10000));
    EXPECT_EQ(sim.volumeWrites[2], Word(8690, 8690));
    EXPECT_EQ(sim.volumeWrites[3], Word(10000, 10000));
}

// The failure is set before the start, so the first read already fails and the program's copy of
// the level stays 0. Reads still fail at the step, which therefore starts from that copy and
// writes 0 + 1310, not 40000 + 1310.
TEST_F(VolumeInput, FailedReadLeavesZeroAndTheFirstStepWrites1310) {
    sim.failVolumeRead = true;
    StartAndSettle(Word(40000, 40000));
    EXPECT_EQ(CurrentVolume, 0u);
    EXPECT_EQ(WendrelForm->RLed1->Position(), 0);
    WendrelForm->VolumeUp();
    EXPECT_EQ(sim.volumeWrites, std::vector<std::uint32_t>{Word(1310, 1310)});
}

// After the failed write the program shows 11310 while the device still holds 10000. The second
// step reads the device again and so writes 11310; had it gone on from the program's copy, it
// would have written 12620.
TEST_F(VolumeInput, FailedWriteShowsTheNewLevelAndTheNextStepGoesOnFromTheDevice) {
    StartAndSettle(Word(10000, 10000));
    sim.failVolumeWrite = true;
    WendrelForm->VolumeUp();
    EXPECT_EQ(sim.deviceVolume, Word(10000, 10000));
    EXPECT_EQ(CurrentVolume, Word(11310, 11310));
    EXPECT_EQ(WendrelForm->RLed1->Position(), 11310);
    sim.failVolumeWrite = false;
    WendrelForm->VolumeUp();
    EXPECT_EQ(sim.deviceVolume, Word(11310, 11310));
}

// Whatever changed the device since the last step, the next one starts from
// what the device holds now.
struct DeviceChange {
    // `change` acts on the simulated device after the program has settled at 40000 on both
    // channels. An empty `writes` means the step must not write at all, and `bar` is the position
    // expected after it.
    const char* name;
    std::function<void(sim::SimPlatform&)> change;
    bool up;
    std::vector<std::uint32_t> writes;  // what the step writes
    std::int32_t bar;
};

class StepFromTheDevice : public testing::ProgramTest, public ::testing::WithParamInterface<DeviceChange> {};

// The loop runs once between the change and the key press, so any notice of the change is handled
// before the step. No row but the last may give a result based on the old 40000.
TEST_P(StepFromTheDevice, EachStepReadsTheDeviceFirst) {
    StartAndSettle(Word(40000, 40000));
    GetParam().change(sim);
    RunUntil(1100);
    if (GetParam().up)
        sim.PressHotKey(plat::kModAlt, plat::kVkAdd);
    else
        sim.PressHotKey(plat::kModAlt, plat::kVkSubtract);
    RunUntil(1200);
    EXPECT_EQ(sim.volumeWrites, GetParam().writes);
    EXPECT_EQ(WendrelForm->RLed1->Position(), GetParam().bar);
}

INSTANTIATE_TEST_SUITE_P(
    Volume, StepFromTheDevice,
    ::testing::Values(DeviceChange{"SetElsewhereTo20Percent",
                                   [](sim::SimPlatform& s) { s.SetVolumeFromOutside(Word(13107, 13107)); },
                                   true,
                                   {Word(14417, 14417)},
                                   14417},
                      DeviceChange{"BalanceSetElsewhere",
                                   [](sim::SimPlatform& s) { s.SetVolumeFromOutside(Word(1000, 30000)); },
                                   false,
                                   {Word(0, 28690)},
                                   28690},
                      DeviceChange{"NewDefaultDeviceAt30Percent",
                                   [](sim::SimPlatform& s) { s.SwitchDefaultDevice(Word(19661, 19661)); },
                                   true,
                                   {Word(20971, 20971)},
                                   20971},
                      // Above 100 %, a step up would lower the level: nothing is written.
                      DeviceChange{"AboveFullUp",
                                   [](sim::SimPlatform& s) { s.SetVolumeFromOutside(Word(65535, 65535), true); },
                                   true,
                                   {},
                                   65535},
                      DeviceChange{"AboveFullDown",
                                   [](sim::SimPlatform& s) { s.SetVolumeFromOutside(Word(65535, 65535), true); },
                                   false,
                                   {Word(64225, 64225)},
                                   64225},
                      // Where the level is not known, the program's own copy serves.
                      DeviceChange{"LevelUnknown",
                                   [](sim::SimPlatform& s) {
                                       // The level is assigned directly while reads fail, so 5000
                                       // must show up nowhere. The step goes from the last known
                                       // level: 40000 + 1310 = 41310. A result of 6310 would mean
                                       // the failed read had been used.
                                       s.failVolumeRead = true;
                                       s.deviceVolume = Word(5000, 5000);
                                   },
                                   true,
                                   {Word(41310, 41310)},
                                   41310}),
    [](const auto& param) { return std::string(param.param.name); });

// All three presses are queued before the loop runs. Each must still be its own step and its own
// write, based on the level the previous one left: 11310, 12620, 13930. Merging them, or reading
// one level for all three, would fail here.
TEST_F(VolumeInput, FastStepsEachGoOnFromTheLastOne) {
    StartAndSettle(Word(10000, 10000));
    for (int i = 0; i < 3; ++i) sim.PressHotKey(plat::kModAlt, plat::kVkAdd);
    RunUntil(1100);
    EXPECT_EQ(sim.volumeWrites,
              (std::vector<std::uint32_t>{Word(11310, 11310), Word(12620, 12620), Word(13930, 13930)}));
}

// Two separate ways of keeping up are checked: a change that the platform reports moves the bar at
// once, shown or hidden, and a change nobody reports is picked up when the window is shown.
TEST_F(VolumeInput, TheBarFollowsTheDeviceAndShowsItsLevelWheneverShown) {
    sim.failVolumeRead = true;  // the sound server is not there yet
    StartAndSettle(Word(40000, 40000));
    EXPECT_EQ(WendrelForm->RLed1->Position(), 0);
    sim.failVolumeRead = false;
    sim.SetVolumeFromOutside(Word(30000, 30000));  // it comes, and tells
    RunUntil(1100);
    EXPECT_EQ(WendrelForm->RLed1->Position(), 30000);
    EXPECT_EQ(CurrentVolume, Word(30000, 30000));

    sim.HoverTray({600, 700});
    RunUntil(1200);
    ASSERT_TRUE(sim.IsNativeWindowVisible(Form()));
    sim.SetVolumeFromOutside(Word(50000, 50000));  // a media key while it shows
    RunUntil(1300);
    EXPECT_EQ(WendrelForm->RLed1->Position(), 50000);

    // Changed while hidden, and nobody told us: shown, it reads the device.
    sim.MovePointer({600, 500});
    // Moving the pointer off the icon hides the window only after a while, so the loop must run
    // before the device is changed behind the program's back.
    RunUntil(1500);
    ASSERT_FALSE(sim.IsNativeWindowVisible(Form()));
    // Assigning the field sends no notice, unlike SetVolumeFromOutside; only a fresh read on
    // showing can find 20000.
    sim.deviceVolume = Word(20000, 20000);
    sim.HoverTray({600, 700});
    RunUntil(1600);
    EXPECT_EQ(WendrelForm->RLed1->Position(), 20000);
    // Following the device must never write to it, or the program would fight with whatever else
    // sets the volume.
    EXPECT_TRUE(sim.volumeWrites.empty());
}

// The key has to be held elsewhere before the start, when the program registers its own.
// Identifier 1, the step up, is then missing, but the failure does not stop the registration of
// identifier 0. Only the step down takes effect, so the level ends at 10000 - 1310 = 8690.
TEST_F(VolumeInput, TakenHotKeyIsSilentAndTheOtherInputsStillWork) {
    sim.hotKeysHeldElsewhere.insert({plat::kModAlt, plat::kVkAdd});
    StartAndSettle(Word(10000, 10000));
    EXPECT_EQ(sim.HotKeysOf(AppWindow()).count(1), 0u);
    EXPECT_EQ(sim.HotKeysOf(AppWindow()).count(0), 1u);
    sim.PressHotKey(plat::kModAlt, plat::kVkAdd);  // goes to the other holder
    sim.PressHotKey(plat::kModAlt, plat::kVkSubtract);
    RunUntil(1100);
    EXPECT_EQ(CurrentVolume, Word(8690, 8690));
}

}  // namespace
}  // namespace wendrel
