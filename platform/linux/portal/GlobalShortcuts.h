// The hot keys as the desktop portal's global shortcuts, for a Wayland
// session, where an X grab on XWayland's root sees a key only while one of
// its X windows has the focus.  GrabHotKey and ReleaseHotKey keep their
// contract: each Activated of our session posts kMsgHotKey with the
// grab's window and id, as a grabbed key does, through the loop's port.
//
// Nothing here waits.  Every call goes out at once and its answer is
// handled when it comes, by its serial (a method's reply) or by its path
// (a Request's Response signal, possibly much later: GNOME asks the user
// first).  Meanwhile the program works as usual.
//
// Which serves:
//   - the portal, once it has bound our shortcuts.  While it offers them
//     we take no X grab of the keys, not even for a moment: kglobalaccel's
//     own X grab fails against ours while the portal reports the keys as
//     bound;
//   - X grabs, where the portal does not offer GlobalShortcuts (its
//     version property does not answer within kVersionWaitMs), refuses,
//     fails, binds none of ours, or has not answered within kAnswerWaitMs
//     (its late success then takes the keys back from X), and while it is
//     gone;
//   - nothing, in a second copy of the program: only the copy that owns
//     kBusName binds (the session token is fixed, so two copies would
//     share the desktop's one set of shortcuts, and both would step).
//
// The session token is fixed because a program outside a sandbox has no
// application id in frontends before 1.19, and KDE names the shortcuts'
// component after the id and the token: a new token every run would leave
// the keys with an old component.  With the same one, the keys a user
// chose come back.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/MessagePort.h"
#include "platform/linux/portal/HoldRepeat.h"
#include "platform/linux/portal/PortalMessages.h"
#include "platform/linux/portal/Shortcuts.h"
#include "platform/linux/sni/DBusLib.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wendrel::plat::portal {

// What the client needs of its bus connection.
class BusLink {
public:
    // Queues the message to go out and lets go of it; its serial, 0 where
    // nothing went.
    virtual std::uint32_t Send(DBusMessage* m) = 0;
    virtual std::string UniqueName() const = 0;

protected:
    ~BusLink() = default;
};

// The X grabs that serve where the portal does not.
struct KeyGrabs {
    std::function<bool(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key)> grab;
    std::function<bool(Handle window, std::int32_t id)> release;
};

struct ShortcutsEnv {
    std::function<std::uint64_t()> clock;         // milliseconds
    std::function<RepeatRate()> repeatRate;       // the keyboard's, asked when a hold needs it
    std::function<void(const std::string&)> say;  // one line for standard error
};

class GlobalShortcuts {
public:
    static constexpr std::uint64_t kVersionWaitMs = 1000;
    static constexpr std::uint64_t kAnswerWaitMs = 3000;
    static constexpr const char* kSessionToken = "wendrel";
    static constexpr const char* kAppId = "wendrel";  // the desktop file's
    static constexpr const char* kBusName = "org.example.wendrel.HotKeys";

    GlobalShortcuts(const sni::DBusCalls& d, BusLink& bus, KeyGrabs x, lnx::MessagePort& port, ShortcutsEnv env);
    // Closes the session: the desktop lets go of the keys.
    ~GlobalShortcuts();
    GlobalShortcuts(const GlobalShortcuts&) = delete;
    GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

    // True while the key is, or is being, bound; false where X refuses it,
    // or another copy has the keys.
    bool Grab(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key);
    bool Release(Handle window, std::int32_t id);

    // Every message the connection gets; true when it was ours.
    bool OnMessage(DBusMessage* m);
    // The connection ended: X serves from now on.
    void OnBusLost();
    // Deadlines: the answers waited for, a held key's repeat.
    bool HandleDue();
    std::uint64_t Deadline() const;

    enum class Serving { Deciding, Portal, XGrabs, OtherCopy };
    Serving Serves() const { return serving_; }

private:
    struct Key {
        Handle window;
        std::int32_t id;
        std::uint32_t modifiers, key;
        PortalShortcut shortcut;
        int tag;              // its name in HoldRepeat
        bool xTried = false;  // X was asked for it since it last served
        bool xGrabbed = false;
    };
    enum class Name : std::uint8_t { Asked, Ours, Theirs };
    enum class Offer : std::uint8_t { Unknown, Asking, Offers, Lacks, Failed };
    enum class Session : std::uint8_t { None, Creating, Binding, Bound };

    std::uint32_t Send(DBusMessage* m);
    std::uint64_t Now() const { return env_.clock(); }
    void Start();
    void AskVersion();
    std::string NextRequest(std::string& token);
    std::vector<PortalShortcut> Shortcuts() const;
    void StartSession();
    void Bind();
    void Bound();
    // Closes ours (or has it closed when the portal tells of it) and
    // forgets it; FailSession also takes the portal for refusing.
    void CloseSession();
    void FailSession();
    void ForgetSession();
    bool SessionKeysChanged() const;
    // Brings the grabs and the session in line with what is known.
    void Update();
    void Serve(Serving s);
    void ReleaseOnX();
    void SetServing(Serving s);
    bool OnReply(DBusMessage* m);
    bool OnResponse(DBusMessage* m);
    bool OnShortcutEvent(DBusMessage* m, bool activated);
    bool OnOwnerChange(DBusMessage* m);
    RepeatRate Rate();
    void Step(const Key& k);
    Key* ByShortcut(const std::string& id);
    Key* ByTag(int tag);

    const sni::DBusCalls& d_;
    BusLink& bus_;
    KeyGrabs x_;
    lnx::MessagePort& port_;
    ShortcutsEnv env_;
    PortalMessages messages_;

    std::vector<Key> keys_;
    int nextTag_ = 1;
    bool started_ = false;
    bool busLost_ = false;
    Serving serving_ = Serving::Deciding;
    bool saidPortal_ = false, saidOtherCopy_ = false;

    Name name_ = Name::Asked;
    std::uint32_t nameSerial_ = 0;
    Offer offer_ = Offer::Unknown;
    std::uint32_t versionSerial_ = 0;
    std::uint64_t versionDue_ = UINT64_MAX;
    bool versionLate_ = false;
    std::string portalOwner_;  // the unique name that answered for the portal

    Session session_ = Session::None;
    std::vector<std::string> sessionIds_;  // the shortcuts it was asked for
    std::string sessionHandle_;
    std::string requestHandle_;  // whose Response is waited for
    std::uint32_t requestSerial_ = 0;
    std::uint64_t answerDue_ = UINT64_MAX;
    bool answerLate_ = false;
    int requests_ = 0;
    std::string closeOnAnswer_;             // a CreateSession given up before its answer
    std::uint64_t rebindDue_ = UINT64_MAX;  // the keys changed while bound

    HoldRepeat hold_;
    std::optional<RepeatRate> rate_;
};

}  // namespace wendrel::plat::portal
