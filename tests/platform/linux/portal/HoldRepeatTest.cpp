// How a held shortcut repeats, on the portal's word and the keyboard's
// rate: the steps each kind of portal gets from one hold, and the holds
// that must stay one step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/portal/HoldRepeat.h"

namespace wendrel::plat::portal {
namespace {

constexpr RepeatRate kRate{500, 50};
constexpr int kKey = 3;

// Plays a timeline of Activated ('a') and Deactivated ('d') at their times
// and counts the steps: one per Activated, one per repeat of ours taken as
// it falls due.
struct Timeline {
    HoldRepeat hold;
    std::uint64_t now = 0;
    int steps = 0;
    void RunTo(std::uint64_t t) {
        while (hold.Deadline() <= t) {
            now = hold.Deadline();
            while (hold.TakeDue(now, kRate)) ++steps;
        }
        now = t;
    }
    void Play(const std::vector<std::pair<std::uint64_t, char>>& events) {
        for (const auto& [t, what] : events) {
            RunTo(t);
            if (what == 'a') {
                hold.Activated(kKey, t, kRate);
                ++steps;
            } else {
                hold.Deactivated(kKey, t, kRate);
            }
        }
    }
};

TEST(HoldRepeatTest, AHoldGivesTheStepsItsPortalMeans) {
    const struct {
        const char* what;
        std::vector<std::pair<std::uint64_t, char>> before;  // what the portal showed first
        std::vector<std::pair<std::uint64_t, char>> hold;    // a hold from 10000 to 10700
        int steps;                                           // of that hold
    } cases[] = {
        {"a tap", {}, {{10000, 'a'}, {10080, 'd'}}, 1},
        {"a portal that repeats: its repeats only",
         {},
         {{10000, 'a'}, {10500, 'a'}, {10550, 'a'}, {10600, 'a'}, {10650, 'a'}, {10700, 'd'}},
         5},
        {"a portal not known to repeat or not: the one step", {}, {{10000, 'a'}, {10700, 'd'}}, 1},
        {"one shown not to repeat: ours at 500 and every 50 ms (500, 550, 600, 650, 700)",
         {{0, 'a'}, {1000, 'd'}},
         {{10000, 'a'}, {10700, 'd'}},
         1 + 5},
        {"a hold too short to tell teaches nothing", {{0, 'a'}, {590, 'd'}}, {{10000, 'a'}, {10700, 'd'}}, 1},
        {"one shown to repeat is never repeated for, even after a hold without",
         {{0, 'a'}, {500, 'a'}, {600, 'd'}, {2000, 'a'}, {3000, 'd'}},
         {{10000, 'a'}, {10700, 'd'}},
         1},
        // KDE sends a lone Activated for a shortcut invoked from its settings.
        {"a lone Activated on a portal that repeats", {{0, 'a'}, {500, 'a'}, {600, 'd'}}, {{10000, 'a'}}, 1},
    };
    for (const auto& c : cases) {
        Timeline t;
        t.Play(c.before);
        t.RunTo(9000);
        const int before = t.steps;
        t.Play(c.hold);
        t.RunTo(20000);
        EXPECT_EQ(t.steps - before, c.steps) << c.what;
    }
}

TEST(HoldRepeatTest, ARepeatOfOursWhoseReleaseNeverComesEndsAfterTheLongestHold) {
    Timeline t;
    t.Play({{0, 'a'}, {1000, 'd'}, {2000, 'a'}});
    t.RunTo(2000 + HoldRepeat::kLongestHoldMs + 1000);
    const int steps = t.steps;
    EXPECT_GT(steps, 2);
    EXPECT_EQ(t.hold.Deadline(), UINT64_MAX);
    t.RunTo(60000);
    EXPECT_EQ(t.steps, steps);
}

TEST(HoldRepeatTest, AKeyLetGoOrForgottenStopsRepeatingAndANewPortalIsLearntAfresh) {
    Timeline t;
    t.Play({{0, 'a'}, {1000, 'd'}, {2000, 'a'}});
    t.hold.Forget(kKey);
    EXPECT_EQ(t.hold.Deadline(), UINT64_MAX);
    t.Play({{3000, 'a'}});
    t.hold.LetGo();
    EXPECT_EQ(t.hold.Deadline(), UINT64_MAX);
    EXPECT_TRUE(t.hold.RepeatsForPortal());
    t.hold.Reset();
    EXPECT_FALSE(t.hold.RepeatsForPortal());
}

}  // namespace
}  // namespace wendrel::plat::portal
