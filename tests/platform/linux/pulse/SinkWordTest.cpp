// The volume word against the sound server's per-channel volumes: the
// rounding both ways, the left/right pair found wherever the sink keeps it,
// sinks that have no such pair, and which sinks stand above the word's range.
#include "platform/linux/pulse/SinkWord.h"

#include <gtest/gtest.h>

#include <vector>

namespace wendrel::pulse {
namespace {

using plat::VolumeLevel;

// Channel positions as the server numbers them.
constexpr std::uint8_t kMono = 0, kFrontLeft = 1, kFrontRight = 2, kRearLeft = 5, kRearRight = 6, kLfe = 7;

TEST(SinkWordTest, WordAndPulseUnitsRoundToNearest) {
    struct Case {
        std::uint16_t word;
        std::uint32_t pulse;
    };
    // v * 65536 / 65535, rounded: 32768 lies just above a half and goes up.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{1310, 1310}, Case{32767, 32767}, Case{32768, 32769},
                         Case{65534, 65535}, Case{65535, kVolumeNorm}}) {
        EXPECT_EQ(WordToPulse(c.word), c.pulse) << c.word;
    }
    // and back: 32768 * 65535 / 65536 = 32767.5 goes up too
    for (const Case c : {Case{0, 0}, Case{32768, 32768}, Case{32767, 32767}, Case{65535, kVolumeNorm}}) {
        EXPECT_EQ(PulseToWord(c.pulse), c.word) << c.pulse;
    }
    // every word survives the round trip
    for (unsigned v = 0; v <= 65535; ++v) ASSERT_EQ(PulseToWord(WordToPulse(static_cast<std::uint16_t>(v))), v);
}

TEST(SinkWordTest, AmplifiedSinksReadAsFull) {
    EXPECT_EQ(PulseToWord(kVolumeNorm * 3 / 2), 65535);
    EXPECT_EQ(PulseToWord(kVolumeMax), 65535);
}

ChannelMap Map(std::initializer_list<std::uint8_t> positions) {
    ChannelMap m;
    m.channels = static_cast<std::uint8_t>(positions.size());
    int i = 0;
    for (auto p : positions) m.position[i++] = p;
    return m;
}

TEST(SinkWordTest, LeftAndRightAreFoundWhereverTheSinkKeepsThem) {
    // rear pair first, then front-right before front-left
    const ChannelMap map = Map({kRearLeft, kRearRight, kFrontRight, kFrontLeft});
    const std::uint32_t word = 1310u | (65535u << 16);
    const ChannelVolumes cv = VolumeFromWord(word, map);
    ASSERT_EQ(cv.channels, 4);
    EXPECT_EQ(cv.value[3], 1310u);        // front-left: left
    EXPECT_EQ(cv.value[2], kVolumeNorm);  // front-right: right
    EXPECT_EQ(cv.value[0], kVolumeNorm);  // the rest follow the right channel
    EXPECT_EQ(cv.value[1], kVolumeNorm);
    EXPECT_EQ(WordFromVolume(cv, map), word);
}

TEST(SinkWordTest, SinksWithoutAPairTakeTheRightChannel) {
    const ChannelMap mono = Map({kMono});
    const ChannelVolumes one = VolumeFromWord(1000u | (2620u << 16), mono);
    ASSERT_EQ(one.channels, 1);
    EXPECT_EQ(one.value[0], WordToPulse(2620));

    // left without right is no pair either; reading gives the loudest channel to both halves
    const ChannelMap lonely = Map({kFrontLeft, kLfe});
    ChannelVolumes cv;
    cv.channels = 2;
    cv.value[0] = 1000;
    cv.value[1] = 30000;
    const std::uint16_t loudest = PulseToWord(30000);
    EXPECT_EQ(WordFromVolume(cv, lonely), loudest | (std::uint32_t{loudest} << 16));
    const ChannelVolumes written = VolumeFromWord(5u | (7u << 16), lonely);
    EXPECT_EQ(written.value[0], 7u);
    EXPECT_EQ(written.value[1], 7u);
}

TEST(SinkWordTest, AboveFullOnlyWhereAChannelTheWordShowsIsAboveFull) {
    const ChannelMap surround = Map({kFrontLeft, kFrontRight, kRearLeft, kRearRight});
    const ChannelMap mono = Map({kMono});
    constexpr std::uint32_t kNorm = kVolumeNorm, kLoud = kVolumeNorm * 3 / 2, kHalf = kVolumeNorm / 2;
    struct Case {
        const char* what;
        const ChannelMap* map;
        std::vector<std::uint32_t> values;
        std::uint32_t word;
        bool aboveFull;
        std::uint32_t percent;  // of the right channel, or the loudest of a sink without a pair
    };
    const Case cases[] = {
        {"both front channels at 100 %", &surround, {kNorm, kNorm, kNorm, kNorm}, 0xFFFFFFFF, false, 100},
        {"left above, right below", &surround, {kLoud, kHalf, kHalf, kHalf}, 0xFFFF | (32768u << 16), true, 50},
        {"right above", &surround, {kHalf, kLoud, kHalf, kHalf}, 32768 | (0xFFFFu << 16), true, 150},
        {"only a rear speaker above", &surround, {kHalf, kHalf, kLoud, kHalf}, 32768 | (32768u << 16), false, 50},
        {"mono above", &mono, {kLoud}, 0xFFFFFFFF, true, 150},
        {"one above full by a single unit", &mono, {kNorm + 1}, 0xFFFFFFFF, true, 100},
        {"the server's maximum", &mono, {0x7FFFFFFFu}, 0xFFFFFFFF, true, 3276800},
    };
    for (const Case& c : cases) {
        ChannelVolumes cv;
        cv.channels = static_cast<std::uint8_t>(c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) cv.value[i] = c.values[i];
        const VolumeLevel level = LevelFromVolume(cv, *c.map);
        EXPECT_EQ(level.word, c.word) << c.what;
        EXPECT_EQ(level.aboveFull, c.aboveFull) << c.what;
        EXPECT_EQ(level.percent, c.percent) << c.what;
    }
}

}  // namespace
}  // namespace wendrel::pulse
