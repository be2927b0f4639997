// The outgoing packets: a packet put ahead goes before every packet not yet
// begun, never into the middle of one partly sent, and nothing is queued
// past the limit.
#include "platform/linux/pulse/OutQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendrel::pulse {
namespace {

std::vector<std::uint8_t> Packet(char c, std::size_t size) { return std::vector<std::uint8_t>(size, c); }

// What waits to go out, one letter a byte.
std::string Waiting(const OutQueue& q) { return std::string(q.Unsent(), q.Unsent() + q.UnsentSize()); }

TEST(OutQueueTest, APacketPutAheadGoesBeforeEveryPacketNotYetBegun) {
    struct Case {
        const char* what;
        std::size_t sent;  // of "aaaabbbb" before the packet goes ahead
        const char* waiting;
    };
    const Case cases[] = {
        {"nothing sent yet", 0, "Waaaabbbb"},
        {"the first partly sent: finished first", 2, "aaWbbbb"},
        {"the first wholly sent", 4, "Wbbbb"},
        {"the second partly sent", 5, "bbbW"},
    };
    for (const Case& c : cases) {
        OutQueue q;
        ASSERT_TRUE(q.Append(Packet('a', 4)));
        ASSERT_TRUE(q.Append(Packet('b', 4)));
        q.Sent(c.sent);
        ASSERT_TRUE(q.PutAhead(Packet('W', 1)));
        EXPECT_EQ(Waiting(q), c.waiting) << c.what;
    }
}

TEST(OutQueueTest, PacketsPutAheadGoInTheirOrderAndTheQueueEmptiesWhenAllIsSent) {
    OutQueue q;
    ASSERT_TRUE(q.Append(Packet('a', 3)));
    q.Sent(1);
    ASSERT_TRUE(q.PutAhead(Packet('W', 2)));
    ASSERT_TRUE(q.Append(Packet('b', 1)));
    ASSERT_TRUE(q.PutAhead(Packet('X', 1)));
    EXPECT_EQ(Waiting(q), "aaWWXb");
    q.Sent(3);
    EXPECT_EQ(Waiting(q), "WXb");
    q.Sent(3);
    EXPECT_TRUE(q.Empty());
    ASSERT_TRUE(q.PutAhead(Packet('Y', 1)));
    EXPECT_EQ(Waiting(q), "Y");
}

TEST(OutQueueTest, NothingIsQueuedPastTheLimitAndWhatIsSentMakesRoom) {
    OutQueue q;
    ASSERT_TRUE(q.Append(Packet('a', OutQueue::kMaxBytes - 1)));
    EXPECT_FALSE(q.Append(Packet('b', 2)));
    EXPECT_FALSE(q.PutAhead(Packet('W', 2)));
    EXPECT_EQ(q.UnsentSize(), OutQueue::kMaxBytes - 1) << "a refused packet leaves nothing behind";
    EXPECT_TRUE(q.PutAhead(Packet('W', 1)));
    EXPECT_FALSE(q.Append(Packet('b', 1)));
    q.Sent(100);
    EXPECT_TRUE(q.Append(Packet('b', 100)));
    EXPECT_EQ(q.UnsentSize(), OutQueue::kMaxBytes);
}

}  // namespace
}  // namespace wendrel::pulse
