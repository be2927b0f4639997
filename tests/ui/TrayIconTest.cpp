// The notification-area icon component's contract, seen through the
// program's own icon: which events each raw notification raises, in which
// order, with the cursor position read when the notification is handled;
// the tip; when the icon is in the notification area; a status-notifier
// host's scroll counted in notches however the host counts.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/PictureSource.h"
#include "support/TrayScenario.h"

namespace wendrel::testing {
namespace {

using namespace plat;
using ui::TMouseButton;
using ui::TShiftFlag;
using ui::TShiftState;

struct Raised {
    std::string event;  // "Move", "Down", "Up", "Click", "DblClick"
    TMouseButton button = ui::mbLeft;
    TShiftState shift;
    std::int32_t x = 0, y = 0;
    friend bool operator==(const Raised&, const Raised&) = default;
};

void PrintTo(const Raised& r, std::ostream* os) {
    *os << r.event << "(button " << static_cast<int>(r.button) << ", shift {";
    for (TShiftFlag f : r.shift) *os << static_cast<int>(f) << ' ';
    *os << "}, " << r.x << ", " << r.y << ")";
}

class TrayIconComponent : public TrayScenario {
protected:
    // Starts the program and puts recorders in place of its handlers.
    void StartRecording() {
        StartAndSettle();
        ui::TRxTrayIcon& icon = *WendrelForm->TrayIcon;
        icon.OnMouseMove = [this](ui::TObject*, TShiftState s, std::int32_t x, std::int32_t y) {
            raised.push_back({"Move", ui::mbLeft, s, x, y});
        };
        icon.OnMouseDown = [this](ui::TObject*, TMouseButton b, TShiftState s, std::int32_t x, std::int32_t y) {
            raised.push_back({"Down", b, s, x, y});
        };
        icon.OnMouseUp = [this](ui::TObject*, TMouseButton b, TShiftState s, std::int32_t x, std::int32_t y) {
            raised.push_back({"Up", b, s, x, y});
        };
        icon.OnClick = [this](ui::TObject*) { raised.push_back({"Click", ui::mbLeft, {}, 0, 0}); };
        icon.OnDblClick = [this](ui::TObject*) { raised.push_back({"DblClick", ui::mbLeft, {}, 0, 0}); };
    }
    // Posts the notifications with the pointer elsewhere, then moves it to
    // `handled` before the loop takes them.
    void Notify(const std::vector<std::uint32_t>& notifications, Point handled) {
        const std::uint64_t t = sim.Now();
        sim.At(t, [this, notifications, handled] {
            for (std::uint32_t n : notifications) {
                sim.MovePointer({10, 10});
                sim.TrayNotify(n);
            }
            sim.MovePointer(handled);
        });
        RunUntil(t + 10);
    }

    std::vector<Raised> raised;
};

// What the program's icon hands the shell for its tip.
// The stored hint goes with the add; the creation handler then puts the
// level in the tip, and at a level whose picture is the stored one changes
// nothing else.
TEST_F(TrayIconComponent, IsAddedWhenTheFormIsLoadedWithItsTip) {
    Start(Both(52428));
    ASSERT_EQ(sim.TrayIcons().size(), 1u);
    EXPECT_EQ(sim.TrayIcons()[0].tip, "Wendrel: 80 %. Double-click for menu.");
    EXPECT_EQ(sim.TrayIcons()[0].tipChanges, 1);
    EXPECT_EQ(sim.TrayIcons()[0].pictureChanges, 0);
    // The 16 px picture, and a source that draws the others for their size.
    const IconImage& icon = sim.TrayIcons()[0].icon;
    EXPECT_EQ(icon.width, 16);
    EXPECT_EQ(icon.argb.size(), 256u);
    ASSERT_TRUE(icon.source);
    EXPECT_EQ(IconPixels(icon, 16), icon.argb);
    EXPECT_EQ(IconPixels(icon, 32).size(), 1024u);
    // Once the stored settings are read (the timer is one of them), and
    // before the creation handler reads the volume.
    const auto& e = sim.effects;
    const auto at = [&](const std::string& what) { return std::find(e.begin(), e.end(), what) - e.begin(); };
    EXPECT_LT(at("timer+ 1"), at("tray+"));
    EXPECT_LT(at("tray+"), at("volume read"));
}

TEST_F(TrayIconComponent, IsRemovedWhenTheFormIsDestroyed) {
    StartAndSettle();
    const std::size_t mark = sim.effects.size();
    EndProgram();
    EXPECT_TRUE(sim.TrayIcons().empty());
    EXPECT_EQ(Count(EffectsFrom(mark), "tray-"), 1u);
}

TEST_F(TrayIconComponent, IsAddedAgainWhenTheTrayHostRestarts) {
    StartAndSettle();
    sim.RestartTrayHost();
    EXPECT_TRUE(sim.TrayIcons().empty());
    RunUntil(kSettled + 10);
    ASSERT_EQ(sim.TrayIcons().size(), 1u);
    EXPECT_EQ(sim.TrayIcons()[0].tip, "Wendrel: 0 %. Double-click for menu.");
    EXPECT_EQ(sim.TrayIcons()[0].hostTip, (plat::TrayTip{"Wendrel: 0 %. Double-click for menu.", "Wendrel", "0 %"}));

    // Notifications from the new icon still reach the program.
    sim.At(kSettled + 20, [&] { sim.HoverTray({400, 700}); });
    RunUntil(kSettled + 30);
    EXPECT_TRUE(LevelWindowShown());
}

TEST_F(TrayIconComponent, PassesAtMost63CharactersOfItsHintToTheShell) {
    StartAndSettle();
    ui::TRxTrayIcon& icon = *WendrelForm->TrayIcon;
    const std::string exact(63, 'x');
    const std::string longer = std::string(63, 'y') + "and the rest";

    icon.SetHint(exact);
    EXPECT_EQ(sim.TrayIcons().at(0).tip, exact);
    icon.SetHint(longer);
    EXPECT_EQ(sim.TrayIcons().at(0).tip, std::string(63, 'y'));
    EXPECT_EQ(icon.Hint(), longer);  // the setting itself keeps the whole text

    // Also when the icon is added with it.
    icon.SetActive(false);
    EXPECT_TRUE(sim.TrayIcons().empty());
    icon.SetHint(std::string(100, 'z'));
    icon.SetActive(true);
    EXPECT_EQ(sim.TrayIcons().at(0).tip, std::string(63, 'z'));
}

// --------------------------------------------------------- the event table

struct ContractCase {
    const char* name;
    std::vector<std::uint32_t> notifications;
    std::vector<std::pair<std::string, TMouseButton>> events;  // in order raised
    std::vector<TShiftFlag> flag;                              // added to a mouse event's shift state
};
void PrintTo(const ContractCase& c, std::ostream* os) { *os << c.name; }

class TrayIconContract : public TrayIconComponent, public ::testing::WithParamInterface<ContractCase> {};

TEST_P(TrayIconContract, RaisesTheTablesEventsWithTheCursorReadWhenHandled) {
    const ContractCase& c = GetParam();
    StartRecording();
    sim.SetModifierKeys(kKeyShift | kKeyAlt);
    const Point handled{812, 1079};
    Notify(c.notifications, handled);

    std::vector<Raised> want;
    for (const auto& [event, button] : c.events) {
        if (event == "Click" || event == "DblClick") {
            want.push_back({event, ui::mbLeft, {}, 0, 0});  // carries no position
            continue;
        }
        TShiftState s{ui::ssShift, ui::ssAlt};
        if (event != "Move") s.insert(c.flag.begin(), c.flag.end());
        want.push_back({event, event == "Move" ? ui::mbLeft : button, s, handled.x, handled.y});
    }
    EXPECT_EQ(raised, want);
}

constexpr auto L = ui::mbLeft;
constexpr auto R = ui::mbRight;
constexpr auto M = ui::mbMiddle;

INSTANTIATE_TEST_SUITE_P(
    Tray, TrayIconContract,
    ::testing::Values(
        ContractCase{"Move", {kMsgMouseMove}, {{"Move", L}}, {}},
        ContractCase{"LeftDown", {kMsgLButtonDown}, {{"Down", L}}, {ui::ssLeft}},
        ContractCase{
            "LeftClick", {kMsgLButtonDown, kMsgLButtonUp}, {{"Down", L}, {"Click", L}, {"Up", L}}, {ui::ssLeft}},
        ContractCase{"LeftUpWithoutDown", {kMsgLButtonUp}, {{"Up", L}}, {ui::ssLeft}},
        ContractCase{"SecondLeftUpClicksNoMore",
                     {kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonUp},
                     {{"Down", L}, {"Click", L}, {"Up", L}, {"Up", L}},
                     {ui::ssLeft}},
        ContractCase{"LeftDoubleClick", {kMsgLButtonDblClk}, {{"DblClick", L}, {"Down", L}}, {ui::ssDouble}},
        ContractCase{"RightDown", {kMsgRButtonDown}, {{"Down", R}}, {ui::ssRight}},
        ContractCase{
            "RightClick", {kMsgRButtonDown, kMsgRButtonUp}, {{"Down", R}, {"Click", R}, {"Up", R}}, {ui::ssRight}},
        ContractCase{"RightUpWithoutDown", {kMsgRButtonUp}, {{"Up", R}}, {ui::ssRight}},
        ContractCase{"RightDoubleClickRaisesOnlyDown", {kMsgRButtonDblClk}, {{"Down", R}}, {ui::ssDouble}},
        ContractCase{"MiddleDown", {kMsgMButtonDown}, {{"Down", M}}, {ui::ssMiddle}},
        ContractCase{
            "MiddleDownUpIsNoClick", {kMsgMButtonDown, kMsgMButtonUp}, {{"Down", M}, {"Up", M}}, {ui::ssMiddle}},
        ContractCase{"MiddleDoubleClickRaisesOnlyDown", {kMsgMButtonDblClk}, {{"Down", M}}, {ui::ssDouble}},
        ContractCase{"OtherNotificationsRaiseNothing", {kMsgMouseWheel, 0x020B, 0x0400}, {}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TrayIconComponent, AClickNeedsTheDownOfItsOwnButton) {
    StartRecording();
    Notify({kMsgLButtonDown, kMsgRButtonUp, kMsgRButtonDown, kMsgLButtonUp}, {5, 5});
    std::vector<std::string> events;
    for (const auto& r : raised) events.push_back(r.event);
    // The left down makes the left up a click, not the right up before it.
    EXPECT_EQ(events, (std::vector<std::string>{"Down", "Up", "Down", "Click", "Up"}));
}

TEST_F(TrayIconComponent, WithoutOnClickTheUpRaisesOnlyOnMouseUp) {
    StartRecording();
    WendrelForm->TrayIcon->OnClick = nullptr;
    Notify({kMsgLButtonDown, kMsgLButtonUp}, {5, 5});
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].event, "Down");
    EXPECT_EQ(raised[1].event, "Up");
}

TEST_F(TrayIconComponent, ShiftStateHoldsOnlyTheButtonWithoutModifierKeys) {
    StartRecording();
    Notify({kMsgRButtonDown}, {5, 5});
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].shift, (TShiftState{ui::ssRight}));
}

TEST_F(TrayIconComponent, DisabledRaisesNothing) {
    StartRecording();
    WendrelForm->TrayIcon->Enabled = false;
    Notify({kMsgMouseMove, kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonDblClk, kMsgRButtonDown, kMsgRButtonUp,
            kMsgRButtonDblClk, kMsgMButtonDown, kMsgMButtonUp, kMsgMButtonDblClk},
           {5, 5});
    EXPECT_TRUE(raised.empty());

    WendrelForm->TrayIcon->Enabled = true;
    Notify({kMsgMouseMove}, {5, 5});
    EXPECT_EQ(raised.size(), 1u);
}

// ------------------------------------------------------ a host's scroll

// A status-notifier host's turn of the wheel comes in wheel units, whatever
// the host counts in (the backend reads that); the component hands the
// program whole notches of 120 and keeps a remainder for the next turn.
struct ScrollCase {
    const char* name;
    std::vector<std::int32_t> deltas;  // one host call each, 10 ms apart
    int steps;                         // what they come to, up positive
};
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class TrayIconHostScroll : public TrayIconComponent, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(TrayIconHostScroll, StepsTheVolumeOneStepANotch) {
    const std::uint32_t start = 20 * kStep;
    StartAndSettle(Both(start));
    const auto& deltas = GetParam().deltas;
    for (std::size_t i = 0; i < deltas.size(); ++i)
        sim.At(kSettled + 10 * i, [&, i] { sim.HostScroll(deltas[i], {700, 760}); });
    RunUntil(kSettled + 10 * deltas.size() + 5);

    const int level = std::clamp(static_cast<int>(start) + GetParam().steps * static_cast<int>(kStep), 0, 65535);
    EXPECT_EQ(sim.deviceVolume, Both(static_cast<std::uint32_t>(level)));
    if (GetParam().steps == 0) {
        EXPECT_TRUE(sim.volumeWrites.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(HostCounts, TrayIconHostScroll,
                         ::testing::Values(ScrollCase{"HundredTwentyANotchUp", {120}, 1},
                                           ScrollCase{"HundredTwentyANotchTwoDown", {-240}, -2},
                                           // A fine wheel's parts of a notch add up; the remainder waits.
                                           ScrollCase{"HalvesMakeANotch", {120, 60, 60}, 2},
                                           ScrollCase{"AFirstHalfIsHalf", {60}, 0},
                                           ScrollCase{"EighthsMakeANotch", {15, 15, 15, 15, 15, 15, 15, 15}, 1},
                                           ScrollCase{"RemainderKeptAcrossDirections", {120, 90, -30, 60}, 2},
                                           // More than the volume's whole range in one call is the whole range.
                                           ScrollCase{"AHugeTurnStopsAtTheTop", {32767}, 273}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace wendrel::testing
