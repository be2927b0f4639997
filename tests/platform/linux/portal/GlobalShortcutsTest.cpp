// The hot keys through a fake desktop portal: what goes out, in what order,
// and what each answer (or its absence, or a late one) makes of the keys:
// the portal's shortcuts, X grabs, or nothing in a second copy.  Never X
// grabs while the portal is asked to bind, never a wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/Clock.h"
#include "platform/linux/portal/GlobalShortcuts.h"
#include "tests/platform/linux/portal/FakePortal.h"

namespace wendrel::plat::portal::test {
namespace {

constexpr Handle kWindow = 42;
constexpr const char* kNewOwner = ":1.9";

// The window layer's queue, as far as the hot keys reach it.
class FakePort final : public lnx::MessagePort {
public:
    std::vector<std::uintptr_t> hotKeys;  // the id of each kMsgHotKey to kWindow
    void Post(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) override {
        EXPECT_EQ(window, kWindow);
        EXPECT_EQ(message, static_cast<std::uint32_t>(kMsgHotKey));
        hotKeys.push_back(wParam);
    }
    void PostAt(Handle w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp, Point) override { Post(w, m, wp, lp); }
    void PostOnce(Handle w, std::uint32_t m) override { Post(w, m, 0, 0); }
    void Send(Handle, std::uint32_t, std::uintptr_t, std::intptr_t) override {}
    void RunModal(const std::function<bool()>&) override {}
};

// One run of the program's hot keys: the client, its fake portal, its X
// grabs and its clock.
struct Rig {
    explicit Rig(const sni::DBusCalls& d)
        : client(std::make_unique<GlobalShortcuts>(
              d, portal,
              KeyGrabs{[this](Handle, std::int32_t id, std::uint32_t, std::uint32_t) {
                           portal.log.push_back("x grab " + std::to_string(id));
                           if (xRefuses) return false;
                           xHeld.insert(id);
                           return true;
                       },
                       [this](Handle, std::int32_t id) {
                           portal.log.push_back("x release " + std::to_string(id));
                           return xHeld.erase(id) == 1;
                       }},
              port,
              ShortcutsEnv{[this] { return now; },
                           [] {
                               return RepeatRate{500, 50};
                           },
                           [this](const std::string& line) { said.push_back(line); }})) {}

    std::uint64_t now = 1000;
    FakePortal portal;
    FakePort port;
    std::set<std::int32_t> xHeld;
    bool xRefuses = false;
    std::vector<std::string> said;
    std::unique_ptr<GlobalShortcuts> client;

    void Deliver(const Message& m) { client->OnMessage(m.get()); }
    // The program's start-up: down is 0, up is 1.
    void GrabBoth() {
        client->Grab(kWindow, 0, kModAlt, kVkSubtract);
        client->Grab(kWindow, 1, kModAlt, kVkAdd);
    }
    // The name is ours, and the portal offers global shortcuts.
    void Offer(const char* owner = kPortalOwner) {
        if (portal.Count("RequestName") == 1) Deliver(portal.Reply("RequestName", UInt32(1)));
        Deliver(portal.Reply("Get", VariantUInt32(1), owner));
    }
    // CreateSession's reply, and then its Response.
    void Created(std::uint32_t code, Results results, const char* owner = kPortalOwner) {
        Deliver(portal.Reply("CreateSession", Path(portal.RequestHandle()), owner));
        Deliver(portal.Response(code, std::move(results), owner));
    }
    // As KDE's backend before Plasma 6.1 does: bound by CreateSession.
    void BoundAsKde(const char* owner = kPortalOwner) {
        Created(0, {kOurSession, true, {"volume-down", "volume-up"}}, owner);
    }
    void Event(const char* member, const char* id, const char* session = kOurSession, const char* from = kPortalOwner) {
        Deliver(FakePortal::Signal(kPortalPath, kShortcutsInterface, member, ShortcutArgs(session, id), from));
    }
    void Press(const char* id) { Event("Activated", id); }
    void Let(const char* id) { Event("Deactivated", id); }
    // Moves the clock to t, handling every deadline on the way as the loop does.
    void RunTo(std::uint64_t t) {
        while (client->Deadline() <= t) {
            now = std::max(now, client->Deadline());
            client->HandleDue();
        }
        now = t;
    }
    bool Logged(const std::string& what) const {
        return std::find(portal.log.begin(), portal.log.end(), what) != portal.log.end();
    }
    // Whether a was first logged before b was last.
    bool Before(const std::string& a, const std::string& b) const {
        const auto ia = std::find(portal.log.begin(), portal.log.end(), a);
        const auto ib = std::find(portal.log.rbegin(), portal.log.rend(), b);
        return ia != portal.log.end() && ib != portal.log.rend() && ia < ib.base() - 1;
    }
};

const std::vector<SentShortcut> kBoth = {{"volume-down", "Volume down", "ALT+NUM+KP_Subtract"},
                                         {"volume-up", "Volume up", "ALT+NUM+KP_Add"}};
const std::set<std::int32_t> kBothOnX = {0, 1};
using Serving = GlobalShortcuts::Serving;

class GlobalShortcutsTest : public sni::test::BusMessageTest {
protected:
    std::unique_ptr<Rig> NewRig() { return std::make_unique<Rig>(*d_); }
};

TEST_F(GlobalShortcutsTest, BothKeysBecomeOneSessionOfTwoShortcutsAndNoXGrabIsTaken) {
    auto r = NewRig();
    r->GrabBoth();
    // Everything is asked at once and nothing waited for; the registry
    // hears of us before the portal's first question.
    EXPECT_EQ(r->portal.log, (std::vector<std::string>{"AddMatch", "AddMatch", "AddMatch", "AddMatch", "RequestName",
                                                       "Register", "Get"}));
    EXPECT_EQ(r->client->Deadline(), r->now + GlobalShortcuts::kVersionWaitMs);
    r->Offer();
    ASSERT_EQ(r->portal.Count("CreateSession"), 1);
    DBusMessage* create = r->portal.Last("CreateSession");
    EXPECT_EQ(FakePortal::Option(create, "session_handle_token"), "wendrel");
    EXPECT_EQ(FakePortal::ShortcutsOf(create), kBoth);

    // A portal that binds with BindShortcuts, as the documented one does.
    r->Created(0, {kOurSession, false, {}});
    ASSERT_EQ(r->portal.Count("BindShortcuts"), 1);
    DBusMessage* bind = r->portal.Last("BindShortcuts");
    EXPECT_EQ(FakePortal::ShortcutsOf(bind), kBoth);
    DBusMessageIter it;
    ASSERT_TRUE(dbus_message_iter_init(bind, &it));
    const char* session = nullptr;
    dbus_message_iter_get_basic(&it, &session);
    EXPECT_STREQ(session, kOurSession);
    EXPECT_EQ(r->client->Serves(), Serving::Deciding);

    r->Deliver(r->portal.Response(0, {"", true, {"volume-down", "volume-up"}}));
    EXPECT_EQ(r->client->Serves(), Serving::Portal);
    EXPECT_EQ(r->said, (std::vector<std::string>{
                           "a Wayland session: the hot keys are the desktop's global shortcuts, through its portal"}));
    EXPECT_FALSE(r->Logged("x grab 0") || r->Logged("x grab 1"));
    // Idle, the program sleeps with no timeout.
    EXPECT_EQ(r->client->Deadline(), kNoDeadline);
}

TEST_F(GlobalShortcutsTest, WhereCreateSessionHasBoundThemBindShortcutsIsNotSent) {
    // KDE before Plasma 6.1 binds the list in CreateSession's options, and
    // its BindShortcuts would open the shortcut settings at every start.
    auto r = NewRig();
    r->GrabBoth();
    r->Offer();
    r->BoundAsKde();
    EXPECT_EQ(r->portal.Count("BindShortcuts"), 0);
    EXPECT_EQ(r->client->Serves(), Serving::Portal);
}

TEST_F(GlobalShortcutsTest, EachActivatedOfOurSessionPostsTheHotKeyOfItsGrab) {
    auto r = NewRig();
    r->GrabBoth();
    r->Offer();
    r->BoundAsKde();
    r->Press("volume-up");
    r->Let("volume-up");
    r->Press("volume-down");
    r->Let("volume-down");
    // Not ours: another client's session, another sender, a shortcut we
    // never asked for.
    r->Event("Activated", "volume-up", "/org/freedesktop/portal/desktop/session/1_12/wendrel");
    r->Event("Activated", "volume-up", kOurSession, ":1.44");
    r->Event("Activated", "screenshot");
    EXPECT_EQ(r->port.hotKeys, (std::vector<std::uintptr_t>{1, 0}));
}

TEST_F(GlobalShortcutsTest, WhereNoPortalOffersThemTheKeysAreGrabbedOnX) {
    const struct {
        const char* what;
        void (*answer)(Rig&);
    } cases[] = {
        {"no portal on the bus", [](Rig& r) { r.Deliver(r.portal.Error("Get", DBUS_ERROR_SERVICE_UNKNOWN)); }},
        {"a portal without GlobalShortcuts", [](Rig& r) { r.Deliver(r.portal.Error("Get", DBUS_ERROR_INVALID_ARGS)); }},
        {"a version 0", [](Rig& r) { r.Deliver(r.portal.Reply("Get", VariantUInt32(0))); }},
        {"a version of another type", [](Rig& r) { r.Deliver(r.portal.Reply("Get", Path("/"))); }},
        {"no answer within a second", [](Rig& r) { r.RunTo(r.now + GlobalShortcuts::kVersionWaitMs); }},
    };
    for (const auto& c : cases) {
        auto r = NewRig();
        r->GrabBoth();
        r->Deliver(r->portal.Reply("RequestName", UInt32(1)));
        r->RunTo(r->now + GlobalShortcuts::kVersionWaitMs - 1);
        EXPECT_TRUE(r->xHeld.empty()) << c.what << ": X grabbed while the portal could still answer";
        c.answer(*r);
        EXPECT_EQ(r->xHeld, kBothOnX) << c.what;
        EXPECT_EQ(r->client->Serves(), Serving::XGrabs) << c.what;
        EXPECT_EQ(r->portal.Count("CreateSession"), 0) << c.what;
        EXPECT_TRUE(r->said.empty()) << c.what;  // X's part says it
        EXPECT_EQ(r->client->Deadline(), kNoDeadline) << c.what;
    }
}

TEST_F(GlobalShortcutsTest, APortalThatAnswersLateTakesTheKeysFromXBeforeItBindsThem) {
    auto r = NewRig();
    r->GrabBoth();
    r->Deliver(r->portal.Reply("RequestName", UInt32(1)));
    r->RunTo(r->now + GlobalShortcuts::kVersionWaitMs);
    ASSERT_EQ(r->xHeld, kBothOnX);
    r->Offer();
    // Ours are off X before the desktop grabs the keys.
    EXPECT_TRUE(r->xHeld.empty());
    EXPECT_TRUE(r->Before("x release 1", "CreateSession"));
    r->BoundAsKde();
    EXPECT_EQ(r->client->Serves(), Serving::Portal);
}

TEST_F(GlobalShortcutsTest, ASessionNotMadeWithinAFewSecondsLeavesTheKeysToXUntilItIs) {
    for (const bool viaBind : {false, true}) {
        auto r = NewRig();
        r->GrabBoth();
        r->Offer();
        if (viaBind) r->Created(0, {kOurSession, false, {}});  // now BindShortcuts waits (GNOME asks its user)
        r->RunTo(r->now + GlobalShortcuts::kAnswerWaitMs - 1);
        EXPECT_TRUE(r->xHeld.empty()) << viaBind;
        r->RunTo(r->now + 1);
        EXPECT_EQ(r->xHeld, kBothOnX) << viaBind;
        EXPECT_EQ(r->client->Serves(), Serving::XGrabs);
        // ... and a late answer is taken all the same.
        if (viaBind)
            r->Deliver(r->portal.Response(0, {"", true, {"volume-down", "volume-up"}}));
        else
            r->BoundAsKde();
        EXPECT_TRUE(r->xHeld.empty()) << viaBind;
        EXPECT_EQ(r->client->Serves(), Serving::Portal) << viaBind;
        r->Press("volume-up");
        EXPECT_EQ(r->port.hotKeys, (std::vector<std::uintptr_t>{1})) << viaBind;
    }
}

TEST_F(GlobalShortcutsTest, ARefusalOrAFailureLeavesTheKeysToXAndClosesWhatWasMade) {
    const struct {
        const char* what;
        void (*answer)(Rig&);
        bool sessionMade;
    } cases[] = {
        {"CreateSession refused by the user", [](Rig& r) { r.Created(1, {}); }, false},
        {"CreateSession refused at once",
         [](Rig& r) { r.Deliver(r.portal.Error("CreateSession", DBUS_ERROR_ACCESS_DENIED)); }, false},
        {"CreateSession done without a session", [](Rig& r) { r.Created(0, {}); }, false},
        {"BindShortcuts ended otherwise",
         [](Rig& r) {
             r.Created(0, {kOurSession, false, {}});
             r.Deliver(r.portal.Response(2, {}));
         },
         true},
        {"BindShortcuts bound none of ours",
         [](Rig& r) {
             r.Created(0, {kOurSession, false, {}});
             r.Deliver(r.portal.Response(0, {"", true, {"another-program's"}}));
         },
         true},
    };
    for (const auto& c : cases) {
        auto r = NewRig();
        r->GrabBoth();
        r->Offer();
        c.answer(*r);
        EXPECT_EQ(r->xHeld, kBothOnX) << c.what;
        EXPECT_EQ(r->client->Serves(), Serving::XGrabs) << c.what;
        EXPECT_EQ(r->Logged(std::string("Close ") + kOurSession), c.sessionMade) << c.what;
        r->Press("volume-up");  // nothing of that session counts any more
        EXPECT_TRUE(r->port.hotKeys.empty()) << c.what;
    }
}

TEST_F(GlobalShortcutsTest, ASecondCopyBindsNothingAndGrabsNothing) {
    auto r = NewRig();
    r->GrabBoth();
    r->Deliver(r->portal.Reply("RequestName", UInt32(DBUS_REQUEST_NAME_REPLY_EXISTS)));
    r->Deliver(r->portal.Reply("Get", VariantUInt32(1)));
    r->RunTo(r->now + 10000);
    EXPECT_EQ(r->client->Serves(), Serving::OtherCopy);
    EXPECT_EQ(r->portal.Count("CreateSession"), 0);
    EXPECT_TRUE(r->xHeld.empty());
    EXPECT_FALSE(r->Logged("x grab 0"));
    EXPECT_EQ(r->said, (std::vector<std::string>{"a Wayland session: another copy of Wendrel has the hot keys"}));
    // With no portal either, it still grabs nothing: the first copy has X.
    auto alone = NewRig();
    alone->GrabBoth();
    alone->Deliver(alone->portal.Reply("RequestName", UInt32(DBUS_REQUEST_NAME_REPLY_EXISTS)));
    alone->Deliver(alone->portal.Error("Get", DBUS_ERROR_SERVICE_UNKNOWN));
    EXPECT_TRUE(alone->xHeld.empty());
    EXPECT_FALSE(alone->client->Grab(kWindow, 2, kModAlt, 'A'));
}

TEST_F(GlobalShortcutsTest, APortalThatGoesAndComesBackGetsOurShortcutsAgain) {
    auto r = NewRig();
    r->GrabBoth();
    r->Offer();
    r->BoundAsKde();
    r->Deliver(FakePortal::OwnerChanged(kPortalOwner, ""));
    // Gone: the keys are not left dead.
    EXPECT_EQ(r->xHeld, kBothOnX);
    r->Press("volume-up");
    EXPECT_TRUE(r->port.hotKeys.empty());

    r->Deliver(FakePortal::OwnerChanged("", kNewOwner));
    EXPECT_EQ(r->portal.Count("Register"), 2);
    EXPECT_EQ(r->portal.Count("Get"), 2);
    EXPECT_EQ(r->xHeld, kBothOnX);  // until it answers
    r->Offer(kNewOwner);
    EXPECT_TRUE(r->xHeld.empty());
    ASSERT_EQ(r->portal.Count("CreateSession"), 2);
    EXPECT_EQ(FakePortal::ShortcutsOf(r->portal.Last("CreateSession")), kBoth);
    r->BoundAsKde(kNewOwner);
    EXPECT_EQ(r->client->Serves(), Serving::Portal);
    r->Event("Activated", "volume-up", kOurSession, kPortalOwner);  // the old one's word counts no more
    r->Event("Activated", "volume-down", kOurSession, kNewOwner);
    EXPECT_EQ(r->port.hotKeys, (std::vector<std::uintptr_t>{0}));
}

TEST_F(GlobalShortcutsTest, ABusOrASessionThatEndsLeavesTheKeysToX) {
    const struct {
        const char* what;
        Message (*end)();
    } cases[] = {
        {"the bus ends",
         [] { return FakePortal::Signal(DBUS_PATH_LOCAL, DBUS_INTERFACE_LOCAL, "Disconnected", sni::test::NoArgs()); }},
        {"the desktop closes our session",
         [] { return FakePortal::Signal(kOurSession, kSessionInterface, "Closed", NoOptions()); }},
    };
    for (const auto& c : cases) {
        auto r = NewRig();
        r->GrabBoth();
        r->Offer();
        r->BoundAsKde();
        r->Deliver(c.end());
        EXPECT_EQ(r->xHeld, kBothOnX) << c.what;
        EXPECT_EQ(r->client->Serves(), Serving::XGrabs) << c.what;
    }
}

TEST_F(GlobalShortcutsTest, ReleasingBothClosesTheSessionOnceAndReleasingOneBindsTheOtherAlone) {
    auto r = NewRig();
    r->GrabBoth();
    r->Offer();
    r->BoundAsKde();
    // Exit: one key and then the other, in one turn of the loop.
    EXPECT_TRUE(r->client->Release(kWindow, 0));
    EXPECT_TRUE(r->client->Release(kWindow, 1));
    EXPECT_FALSE(r->client->Release(kWindow, 1));
    r->RunTo(r->now + 10000);
    EXPECT_EQ(std::count(r->portal.log.begin(), r->portal.log.end(), std::string("Close ") + kOurSession), 1);
    EXPECT_EQ(r->portal.Count("CreateSession"), 1);
    r->Press("volume-up");
    EXPECT_TRUE(r->port.hotKeys.empty());

    auto one = NewRig();
    one->GrabBoth();
    one->Offer();
    one->BoundAsKde();
    one->client->Release(kWindow, 0);
    one->RunTo(one->now);
    ASSERT_EQ(one->portal.Count("CreateSession"), 2);
    EXPECT_TRUE(one->Before(std::string("Close ") + kOurSession, "CreateSession"));
    EXPECT_EQ(FakePortal::ShortcutsOf(one->portal.Last("CreateSession")),
              (std::vector<SentShortcut>{{"volume-up", "Volume up", "ALT+NUM+KP_Add"}}));

    // Released while the session is still being made: it is closed as soon
    // as the portal tells of it, and nothing else is asked.
    auto early = NewRig();
    early->GrabBoth();
    early->Offer();
    early->client->Release(kWindow, 0);
    early->client->Release(kWindow, 1);
    early->BoundAsKde();
    EXPECT_TRUE(early->Logged(std::string("Close ") + kOurSession));
    EXPECT_EQ(early->portal.Count("BindShortcuts"), 0);
    EXPECT_TRUE(early->xHeld.empty());

    // The program's end with the keys held closes the session too.
    auto end = NewRig();
    end->GrabBoth();
    end->Offer();
    end->BoundAsKde();
    end->client.reset();
    EXPECT_TRUE(end->Logged(std::string("Close ") + kOurSession));
}

TEST_F(GlobalShortcutsTest, AHeldKeyStepsAsThePortalRepeatsOrAtTheKeyboardsRate) {
    // A portal that repeats Activated while the key is held: each is a step,
    // and there are no others.
    auto kde = NewRig();
    kde->GrabBoth();
    kde->Offer();
    kde->BoundAsKde();
    kde->Press("volume-up");
    for (int i = 0; i < 3; ++i) {
        kde->RunTo(kde->now + (i == 0 ? 500 : 50));
        kde->Press("volume-up");
    }
    kde->RunTo(kde->now + 30);
    kde->Let("volume-up");
    kde->RunTo(kde->now + 5000);
    EXPECT_EQ(kde->port.hotKeys.size(), 4u);

    // One that sends one Activated and one Deactivated: once a hold has
    // shown that, ours repeat at the keyboard's delay (500) and rate (50).
    auto other = NewRig();
    other->GrabBoth();
    other->Offer();
    other->BoundAsKde();
    other->Press("volume-down");
    other->RunTo(other->now + 1000);
    other->Let("volume-down");
    ASSERT_EQ(other->port.hotKeys.size(), 1u);  // that first hold is one step
    other->Press("volume-down");
    other->RunTo(other->now + 500 + 3 * 50);
    other->Let("volume-down");
    other->RunTo(other->now + 5000);
    EXPECT_EQ(other->port.hotKeys.size(), 1u + 5u);
    EXPECT_EQ(other->client->Deadline(), kNoDeadline);
}

}  // namespace
}  // namespace wendrel::plat::portal::test
