// The sound server as a source of the loop: the loop wakes for a connection
// attempt's deadline, and for nothing while idle or connected.
#include "platform/linux/Sources.h"
#include "tests/platform/linux/pulse/FakeServer.h"

#include <gtest/gtest.h>

namespace wendrel::plat::lnx {
namespace {

using pulse::test::FakeServer;

TEST(SoundSourceTest, TheLoopWakesForAConnectionAttemptOnlyWhileOneIsUnderWay) {
    FakeServer silent;  // takes the connection and never greets
    std::uint64_t now = 7000;
    pulse::MasterVolume volume([] {}, [&] { return silent.Choice(); }, [&] { return now; });
    SoundSource source(volume);
    pollfd fds[1];
    EXPECT_EQ(source.PollFds(fds, 1, now), 0);
    EXPECT_EQ(source.Deadline(now), kNoDeadline) << "nothing sought yet: no wake-up";
    EXPECT_FALSE(source.HandleDue());

    VolumeLevel level;
    EXPECT_FALSE(volume.Read(level));
    EXPECT_EQ(source.PollFds(fds, 1, now), 1);
    EXPECT_EQ(source.Deadline(now), now + pulse::Link::kAttemptMs);
    now += pulse::Link::kAttemptMs - 1;
    EXPECT_FALSE(source.HandleDue());
    now += 1;
    EXPECT_TRUE(source.HandleDue()) << "the only server did not greet in time";
    EXPECT_EQ(source.PollFds(fds, 1, now), 0);
    EXPECT_EQ(source.Deadline(now), kNoDeadline) << "no server: the program sleeps until input";
}

}  // namespace
}  // namespace wendrel::plat::lnx
