// The level the Linux backend keeps from the sound server's events: known
// only once heard, true after our own writes even while older answers are
// still arriving, and a word held while no sink was known going only where
// it cannot make a sink jump.
#include "platform/linux/pulse/LevelCache.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wendrel::pulse {
namespace {

using plat::VolumeLevel;

constexpr std::uint32_t Word(std::uint32_t both) { return both | (both << 16); }

// What the program reads.
std::optional<std::uint32_t> Level(LevelCache& cache) {
    VolumeLevel level;
    if (!cache.Read(level)) return std::nullopt;
    return level.word;
}

TEST(LevelCacheTest, KnownOnceHeardAndEveryVisibleChangeIsReported) {
    LevelCache cache;
    EXPECT_EQ(Level(cache), std::nullopt);
    EXPECT_TRUE(cache.Learn("a", {Word(13107), false}));
    EXPECT_EQ(Level(cache), Word(13107));
    EXPECT_FALSE(cache.Learn("a", {Word(13107), false})) << "the echo of a level already known";
    EXPECT_TRUE(cache.Learn("a", {Word(65535), true})) << "above full is news even with the same word";
    VolumeLevel level;
    ASSERT_TRUE(cache.Read(level));
    EXPECT_TRUE(level.aboveFull);

    cache.Forget();
    EXPECT_EQ(Level(cache), std::nullopt);
    EXPECT_TRUE(cache.Learn("b", {Word(65535), true})) << "a level known again is news, even the same one";
}

// The mute switch is part of what the program shows: turned elsewhere it
// is news, turned by the program it is not, and a step leaves it as it was.
// Above 100 % so is the percentage, which the word cannot show.
TEST(LevelCacheTest, MuteAndThePercentageAbove100AreNewsUnlessTheProgramMadeThem) {
    LevelCache cache;
    VolumeLevel level{Word(13107), false};
    level.hasMute = true;
    cache.Learn("a", level);
    level.muted = true;
    EXPECT_TRUE(cache.Learn("a", level)) << "muted elsewhere";

    cache.WroteMute(false);
    VolumeLevel read;
    ASSERT_TRUE(cache.Read(read));
    EXPECT_FALSE(read.muted);
    level.muted = false;
    EXPECT_FALSE(cache.Learn("a", level)) << "the echo of our own unmute";

    cache.WroteMute(true);
    cache.Wrote("a", Word(14417), {Word(14417), false});
    ASSERT_TRUE(cache.Read(read));
    EXPECT_TRUE(read.muted && read.hasMute) << "a step leaves the switch as it was";
    VolumeLevel echo{Word(14417), false};
    echo.hasMute = echo.muted = true;
    EXPECT_FALSE(cache.Learn("a", echo));

    VolumeLevel loud = echo;
    loud.word = Word(65535);
    loud.aboveFull = true;
    loud.percent = 120;
    EXPECT_TRUE(cache.Learn("a", loud));
    loud.percent = 130;
    EXPECT_TRUE(cache.Learn("a", loud)) << "120 % to 130 %: the same word";
    EXPECT_FALSE(cache.Learn("a", loud));
}

// Two notches before the server has answered the first: the answer to the
// query the first one's change event sent must not take the cache back.
TEST(LevelCacheTest, AnswersToQueriesSentBeforeOurNewestWriteAreOld) {
    LevelCache cache;
    const std::uint64_t startQuery = cache.QueryTag();
    ASSERT_TRUE(cache.Fresh(startQuery));
    cache.Learn("a", {Word(13107), false});

    cache.Wrote("a", Word(14417), {Word(14417), false});
    EXPECT_EQ(Level(cache), Word(14417)) << "the next notch goes on from the word written";
    EXPECT_FALSE(cache.Fresh(startQuery));
    const std::uint64_t echoOfFirst = cache.QueryTag();
    cache.Wrote("a", Word(15727), {Word(15727), false});
    EXPECT_FALSE(cache.Fresh(echoOfFirst)) << "its answer shows 14417, before the second write";
    EXPECT_EQ(Level(cache), Word(15727));

    const std::uint64_t echoOfSecond = cache.QueryTag();
    EXPECT_TRUE(cache.Fresh(echoOfSecond));
    // Someone else moves it after our writes: that answer is fresh and wins.
    EXPECT_TRUE(cache.Fresh(cache.QueryTag()));
    EXPECT_TRUE(cache.Learn("a", {Word(3000), false}));
    EXPECT_EQ(Level(cache), Word(3000));
}

// The program is told of what it has not seen: never of its own write or
// the server's echo of it, always of an answer that differs from the word
// it wrote, even where the cache foresaw that answer (a sink with no
// left/right pair takes the right half on its every channel).
TEST(LevelCacheTest, TheProgramIsToldOnlyWhatItHasNotSeen) {
    struct Case {
        const char* what;
        std::uint32_t written;
        VolumeLevel sinkShows;  // as the cache foresees it, and as the server answers
        bool readBeforeTheAnswer;
        bool told;
    };
    const Case cases[] = {
        {"the echo of our own write", Word(14417), {Word(14417), false}, false, false},
        {"a mono sink folds our word", 1000u | (14417u << 16), {Word(14417), false}, false, true},
        {"a mono sink folds our word, read before the answer",
         1000u | (14417u << 16),
         {Word(14417), false},
         true,
         false},
    };
    for (const Case& c : cases) {
        LevelCache cache;
        cache.Learn("a", {Word(13107), false});
        cache.Wrote("a", c.written, c.sinkShows);
        if (c.readBeforeTheAnswer) Level(cache);
        EXPECT_EQ(cache.Learn("a", c.sinkShows), c.told) << c.what;
        EXPECT_FALSE(cache.Learn("a", c.sinkShows)) << c.what << ": told once";
    }
    LevelCache cache;
    cache.Learn("a", {Word(13107), false});
    cache.Wrote("a", Word(65535), {Word(65535), false});
    EXPECT_TRUE(cache.Learn("a", {Word(65535), true})) << "the sink stands above 100 %, past the word written";
}

TEST(LevelCacheTest, AHeldWordGoesOnlyToTheSinkItWasSteppedFrom) {
    struct Case {
        const char* what;
        const char* knownBefore;  // "" for a program that never heard a level
        std::vector<std::uint32_t> held;
        bool connecting;  // held while a connection attempt was under way
        const char* knownAfter;
        std::optional<std::uint32_t> written;
    };
    const Case cases[] = {
        {"the server restarted: the newest of the steps made meanwhile",
         "a",
         {Word(2620), Word(3930)},
         false,
         "a",
         Word(3930)},
        {"started before the server: a step from no level is not written", "", {Word(1310)}, false, "a", std::nullopt},
        {"a first server slow to take the connection: its sink takes the steps made meanwhile",
         "",
         {Word(1310), Word(2620)},
         true,
         "a",
         Word(2620)},
        {"the default sink changed meanwhile: no jump on the new one", "a", {Word(2620)}, false, "b", std::nullopt},
        {"... not even while the first round was under way", "a", {Word(2620)}, true, "b", std::nullopt},
        {"nothing held", "a", {}, false, "a", std::nullopt},
    };
    for (const Case& c : cases) {
        LevelCache cache;
        if (*c.knownBefore) {
            cache.Learn(c.knownBefore, {Word(1310), false});
            cache.Forget();
        }
        for (const std::uint32_t w : c.held) cache.Hold(w, c.connecting);
        cache.Learn(c.knownAfter, {Word(39321), false});
        EXPECT_EQ(cache.TakeHeld(c.knownAfter), c.written) << c.what;
        EXPECT_EQ(cache.TakeHeld(c.knownAfter), std::nullopt) << c.what << ": written once";
    }
}

}  // namespace
}  // namespace wendrel::pulse
