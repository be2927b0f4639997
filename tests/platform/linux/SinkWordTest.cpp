// The volume word against the sound server's per-channel volumes: the
// rounding both ways, the left/right pair found wherever the sink keeps it,
// sinks that have no such pair, and which sinks stand above the word's range.
#include "platform/linux/SinkWord.h"

#include <gtest/gtest.h>

#include <vector>

namespace wendrel::plat::x11 {
namespace {

TEST(SinkWordTest, WordAndPulseUnitsRoundToNearest) {
    struct Case {
        std::uint16_t word;
        pa_volume_t pulse;
    };
    // v * 65536 / 65535, rounded: 32768 lies just above a half and goes up.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{1310, 1310}, Case{32767, 32767}, Case{32768, 32769},
                         Case{65534, 65535}, Case{65535, PA_VOLUME_NORM}}) {
        EXPECT_EQ(WordToPulse(c.word), c.pulse) << c.word;
    }
    // and back: 32768 * 65535 / 65536 = 32767.5 goes up too
    for (const Case c : {Case{0, 0}, Case{32768, 32768}, Case{32767, 32767}, Case{65535, PA_VOLUME_NORM}}) {
        EXPECT_EQ(PulseToWord(c.pulse), c.word) << c.pulse;
    }
    // every word survives the round trip
    for (unsigned v = 0; v <= 65535; ++v)
        ASSERT_EQ(PulseToWord(WordToPulse(static_cast<std::uint16_t>(v))), v);
}

TEST(SinkWordTest, AmplifiedSinksReadAsFull) {
    EXPECT_EQ(PulseToWord(PA_VOLUME_NORM * 3 / 2), 65535);
    EXPECT_EQ(PulseToWord(PA_VOLUME_MAX), 65535);
}

pa_channel_map Map(std::initializer_list<pa_channel_position_t> positions) {
    pa_channel_map m;
    pa_channel_map_init(&m);
    m.channels = static_cast<std::uint8_t>(positions.size());
    int i = 0;
    for (auto p : positions) m.map[i++] = p;
    return m;
}

TEST(SinkWordTest, LeftAndRightAreFoundWhereverTheSinkKeepsThem) {
    // rear pair first, then front-right before front-left
    const pa_channel_map map = Map({PA_CHANNEL_POSITION_REAR_LEFT, PA_CHANNEL_POSITION_REAR_RIGHT,
                                    PA_CHANNEL_POSITION_FRONT_RIGHT, PA_CHANNEL_POSITION_FRONT_LEFT});
    const std::uint32_t word = 1310u | (65535u << 16);
    const pa_cvolume cv = VolumeFromWord(word, map);
    ASSERT_EQ(cv.channels, 4);
    EXPECT_EQ(cv.values[3], 1310u);            // front-left: left
    EXPECT_EQ(cv.values[2], PA_VOLUME_NORM);   // front-right: right
    EXPECT_EQ(cv.values[0], PA_VOLUME_NORM);   // the rest follow the right channel
    EXPECT_EQ(cv.values[1], PA_VOLUME_NORM);
    EXPECT_EQ(WordFromVolume(cv, map), word);
}

TEST(SinkWordTest, SinksWithoutAPairTakeTheRightChannel) {
    const pa_channel_map mono = Map({PA_CHANNEL_POSITION_MONO});
    const pa_cvolume one = VolumeFromWord(1000u | (2620u << 16), mono);
    ASSERT_EQ(one.channels, 1);
    EXPECT_EQ(one.values[0], WordToPulse(2620));

    // left without right is no pair either; reading gives the loudest channel to both halves
    const pa_channel_map lonely = Map({PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_LFE});
    pa_cvolume cv;
    pa_cvolume_init(&cv);
    cv.channels = 2;
    cv.values[0] = 1000;
    cv.values[1] = 30000;
    const std::uint16_t loudest = PulseToWord(30000);
    EXPECT_EQ(WordFromVolume(cv, lonely), loudest | (std::uint32_t{loudest} << 16));
    const pa_cvolume written = VolumeFromWord(5u | (7u << 16), lonely);
    EXPECT_EQ(written.values[0], 7u);
    EXPECT_EQ(written.values[1], 7u);
}

TEST(SinkWordTest, AboveFullOnlyWhereAChannelTheWordShowsIsAboveFull) {
    const pa_channel_map surround = Map({PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT,
                                         PA_CHANNEL_POSITION_REAR_LEFT, PA_CHANNEL_POSITION_REAR_RIGHT});
    const pa_channel_map mono = Map({PA_CHANNEL_POSITION_MONO});
    constexpr pa_volume_t kNorm = PA_VOLUME_NORM, kLoud = PA_VOLUME_NORM * 3 / 2, kHalf = PA_VOLUME_NORM / 2;
    struct Case {
        const char* what;
        const pa_channel_map* map;
        std::vector<pa_volume_t> values;
        std::uint32_t word;
        bool aboveFull;
    };
    const Case cases[] = {
        {"both front channels at 100 %", &surround, {kNorm, kNorm, kNorm, kNorm}, 0xFFFFFFFF, false},
        {"left above, right below", &surround, {kLoud, kHalf, kHalf, kHalf}, 0xFFFF | (32768u << 16), true},
        {"right above", &surround, {kHalf, kLoud, kHalf, kHalf}, 32768 | (0xFFFFu << 16), true},
        {"only a rear speaker above", &surround, {kHalf, kHalf, kLoud, kHalf}, 32768 | (32768u << 16), false},
        {"mono above", &mono, {kLoud}, 0xFFFFFFFF, true},
        {"one above full by a single unit", &mono, {kNorm + 1}, 0xFFFFFFFF, true},
    };
    for (const Case& c : cases) {
        pa_cvolume cv;
        pa_cvolume_init(&cv);
        cv.channels = static_cast<std::uint8_t>(c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) cv.values[i] = c.values[i];
        const VolumeLevel level = LevelFromVolume(cv, *c.map);
        EXPECT_EQ(level.word, c.word) << c.what;
        EXPECT_EQ(level.aboveFull, c.aboveFull) << c.what;
    }
}

}  // namespace
}  // namespace wendrel::plat::x11
