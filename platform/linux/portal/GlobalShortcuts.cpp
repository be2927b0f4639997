// The portal's global shortcuts behind GrabHotKey (see GlobalShortcuts.h).
#include "platform/linux/portal/GlobalShortcuts.h"

#include <algorithm>
#include <utility>

namespace wendrel::plat::portal {

namespace {

// The due time of something that is not pending. As the largest value it drops out of the std::min
// in Deadline(), and no clock reading in HandleDue() reaches it.
constexpr std::uint64_t kNever = UINT64_MAX;

bool Contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

// Nothing is sent from here: the first Grab() calls Start(), so without a hot key the portal is
// never asked.
GlobalShortcuts::GlobalShortcuts(const sni::DBusCalls& d, BusLink& bus, KeyGrabs x, lnx::MessagePort& port,
                                 ShortcutsEnv env)
    : d_(d), bus_(bus), x_(std::move(x)), port_(port), env_(std::move(env)), messages_(d) {}

// Closing may send a message, so the bus link must still be usable when this object goes.
GlobalShortcuts::~GlobalShortcuts() { CloseSession(); }

// Returns the serial by which OnReply() knows the answer. 0 means that nothing went out, whether
// the message could not be built or the bus refused it, and callers treat both alike.
std::uint32_t GlobalShortcuts::Send(DBusMessage* m) { return m ? bus_.Send(m) : 0; }

// --- the calls of the window layer

bool GlobalShortcuts::Grab(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) {
    if (!started_) Start();
    // Grabbing the same window and id again replaces the earlier key, together with its X grab and
    // its hold state.
    Release(window, id);
    // The tag is unique to this grab. The hold tracker refers to keys by tag because positions in
    // keys_ shift as keys come and go.
    Key k{window, id, modifiers, key, ShortcutFor(id, modifiers, key), nextTag_++};
    // Two grabs of one key (other modifiers, another window) are two shortcuts.
    if (ByShortcut(k.shortcut.id)) k.shortcut.id += "-" + std::to_string(k.tag);
    keys_.push_back(std::move(k));
    // The session knows only the shortcuts it was sent. The rebind waits for HandleDue(), so that
    // several grabs in one turn cost one new session.
    if (session_ != Session::None) rebindDue_ = Now();
    Update();
    // X answers at once, so its result can be returned. The portal answers later by signal, so
    // true there means that the key was taken on, not that it is bound yet.
    switch (serving_) {
    case Serving::XGrabs: return keys_.back().xGrabbed;
    case Serving::OtherCopy: return false;
    default: return true;
    }
}

bool GlobalShortcuts::Release(Handle window, std::int32_t id) {
    const auto it =
        std::find_if(keys_.begin(), keys_.end(), [&](const Key& k) { return k.window == window && k.id == id; });
    if (it == keys_.end()) return false;
    // The X grab and the hold state are dropped while the entry still exists, since both are found
    // through its fields.
    if (it->xGrabbed) x_.release(window, id);
    hold_.Forget(it->tag);
    keys_.erase(it);
    // The rest are bound again once the calls of this turn are done: Exit
    // releases one key after the other, and then there is no session to make.
    if (session_ != Session::None && !keys_.empty()) rebindDue_ = Now();
    Update();
    return true;
}

// --- what we ask

void GlobalShortcuts::Start() {
    // The match rules go out before any request, because a signal that comes before its rule is
    // added would not be delivered to us.
    started_ = true;
    const std::string portal = std::string("sender='") + kPortalName + "'";
    for (const std::string& rule : {
             std::string("type='signal',sender='" DBUS_SERVICE_DBUS "',interface='" DBUS_INTERFACE_DBUS
                         "',member='NameOwnerChanged',arg0='") +
                 kPortalName + "'",
             "type='signal'," + portal + ",interface='" + kRequestInterface + "',member='Response',path_namespace='" +
                 kPortalPath + "/request/" + SenderElement(bus_.UniqueName()) + "'",
             "type='signal'," + portal + ",interface='" + kShortcutsInterface + "'",
             "type='signal'," + portal + ",interface='" + kSessionInterface + "',member='Closed'",
         })
        Send(messages_.AddMatch(rule));
    // The bus name serves as a lock between running copies: the first to own it has the hot keys,
    // and OnReply() learns which copy that is.
    nameSerial_ = Send(messages_.RequestName(kBusName));
    if (nameSerial_ == 0) name_ = Name::Ours;  // nothing tells: act as the first copy
    AskVersion();
}

void GlobalShortcuts::AskVersion() {
    // The registry (frontends from 1.19) must hear of us before any other
    // portal call; older ones refuse it, harmlessly.
    Send(messages_.Register(kAppId));
    // The version query also tests whether the portal is there at all. Its reply brings the unique
    // name against which later signals are checked.
    versionSerial_ = Send(messages_.GetVersion());
    offer_ = versionSerial_ ? Offer::Asking : Offer::Lacks;
    versionDue_ = Now() + kVersionWaitMs;
    versionLate_ = false;
}

// Works out the path the portal will give the request before the call is sent, so that a Response
// can be matched even if it overtakes the method reply. The counter keeps paths apart: going from
// 4 to 5, it gives a token ending in 5.
std::string GlobalShortcuts::NextRequest(std::string& token) {
    token = std::string(kSessionToken) + std::to_string(++requests_);
    return std::string(kPortalPath) + "/request/" + SenderElement(bus_.UniqueName()) + "/" + token;
}

std::vector<PortalShortcut> GlobalShortcuts::Shortcuts() const {
    std::vector<PortalShortcut> out;
    for (const Key& k : keys_) out.push_back(k.shortcut);
    return out;
}

void GlobalShortcuts::StartSession() {
    std::string token;
    requestHandle_ = NextRequest(token);
    // Remembers which shortcuts this request carries. SessionKeysChanged() compares them with
    // keys_ later, as keys may come and go while the answer is awaited.
    sessionIds_.clear();
    for (const Key& k : keys_) sessionIds_.push_back(k.shortcut.id);
    requestSerial_ = Send(messages_.CreateSession(token, kSessionToken, Shortcuts()));
    if (requestSerial_ == 0) {
        requestHandle_.clear();
        // session_ stays None here, which is how Update() sees that the request never left and
        // falls back to X in the same call.
        offer_ = Offer::Failed;
        return;
    }
    session_ = Session::Creating;
    answerDue_ = Now() + kAnswerWaitMs;
    answerLate_ = false;
}

void GlobalShortcuts::Bind() {
    std::string token;
    requestHandle_ = NextRequest(token);
    // The list is taken anew: keys grabbed or released since CreateSession are already accounted
    // for in this request.
    sessionIds_.clear();
    for (const Key& k : keys_) sessionIds_.push_back(k.shortcut.id);
    requestSerial_ = Send(messages_.BindShortcuts(sessionHandle_, Shortcuts(), token));
    if (requestSerial_ == 0) {
        FailSession();
        return;
    }
    session_ = Session::Binding;
    answerDue_ = Now() + kAnswerWaitMs;  // still late, if CreateSession was: X keeps the keys until it is bound
}

// A session being bound already has its handle, so the first branch closes it too. With no session
// nothing is sent and the state is merely reset.
void GlobalShortcuts::CloseSession() {
    if (!sessionHandle_.empty())
        Send(messages_.CloseSession(sessionHandle_));
    else if (session_ == Session::Creating)
        closeOnAnswer_ = requestHandle_;  // its session is closed as soon as it is told
    ForgetSession();
}

void GlobalShortcuts::FailSession() {
    CloseSession();
    // Failed keeps Update() from starting another session straight away, which would ask a
    // refusing portal over and over. Only a new owner of the portal's name leads to another try.
    offer_ = Offer::Failed;
}

void GlobalShortcuts::ForgetSession() {
    session_ = Session::None;
    sessionHandle_.clear();
    // With the handle and the serial cleared, a late Response or reply to the old request matches
    // nothing. closeOnAnswer_ is left alone, since it must outlive this reset.
    requestHandle_.clear();
    requestSerial_ = 0;
    answerDue_ = kNever;
    answerLate_ = false;
    sessionIds_.clear();
    hold_.LetGo();
}

bool GlobalShortcuts::SessionKeysChanged() const {
    // With equal sizes and distinct ids, one missing id is enough to show a difference: bound a
    // and b against keys a and c is a change, because c was never sent.
    if (sessionIds_.size() != keys_.size()) return true;
    for (const Key& k : keys_)
        if (!Contains(sessionIds_, k.shortcut.id)) return true;
    return false;
}

// --- which serves

void GlobalShortcuts::Update() {
    // Decides afresh who serves the keys, and runs after each change of state. The tests go from
    // the strongest reason to the weakest: no keys, no bus, another copy, no usable portal, and
    // only then the stage the session has reached. Returning without Serve() leaves the keys where
    // they are until an answer or a timeout comes.
    if (keys_.empty()) {
        CloseSession();
        ReleaseOnX();
        return;
    }
    if (busLost_) return Serve(Serving::XGrabs);
    // This copy gives up the X grabs as well as the session, or one key press would act in both
    // copies.
    if (name_ == Name::Theirs) {
        CloseSession();
        ReleaseOnX();
        return SetServing(Serving::OtherCopy);
    }
    switch (offer_) {
    case Offer::Unknown:
    case Offer::Lacks:
    case Offer::Failed: return Serve(Serving::XGrabs);
    case Offer::Asking:
        if (versionLate_) Serve(Serving::XGrabs);
        return;
    case Offer::Offers: break;
    }
    // The bus answers RequestName before the portal answers anything.
    if (name_ == Name::Asked) return;
    switch (session_) {
    case Session::None:
        // Nothing of ours may hold the keys on X when the desktop grabs them.
        ReleaseOnX();
        StartSession();
        if (session_ == Session::None) Serve(Serving::XGrabs);
        return;
    case Session::Bound: return Serve(Serving::Portal);
    case Session::Creating:
    case Session::Binding:
        // Once the wait is over X serves in the meantime, but the request stays open: a later
        // success still moves the keys to the portal.
        if (answerLate_) Serve(Serving::XGrabs);
        return;
    }
}

void GlobalShortcuts::Serve(Serving s) {
    // Each key is asked of X once while X serves: one that another client
    // holds is not asked again at every message.
    if (s == Serving::XGrabs)
        for (Key& k : keys_)
            if (!std::exchange(k.xTried, true)) k.xGrabbed = x_.grab(k.window, k.id, k.modifiers, k.key);
    // The X grabs end as soon as the portal has bound the keys, so that one press does not count
    // twice.
    if (s == Serving::Portal) ReleaseOnX();
    SetServing(s);
}

void GlobalShortcuts::ReleaseOnX() {
    for (Key& k : keys_) {
        // Forgetting the try as well lets a later return to X ask for each key again, including
        // those refused before. A second call in a row releases nothing more.
        k.xTried = false;
        if (std::exchange(k.xGrabbed, false)) x_.release(k.window, k.id);
    }
}

void GlobalShortcuts::SetServing(Serving s) {
    serving_ = s;
    // Said once each; X's own part says when it serves in a Wayland session.
    if (s == Serving::Portal && !saidPortal_) {
        saidPortal_ = true;
        env_.say("a Wayland session: the hot keys are the desktop's global shortcuts, through its portal");
    }
    if (s == Serving::OtherCopy && !saidOtherCopy_) {
        saidOtherCopy_ = true;
        env_.say("a Wayland session: another copy of Wendrel has the hot keys");
    }
}

// --- what comes

bool GlobalShortcuts::OnMessage(DBusMessage* m) {
    // Replies are told apart by serial, signals by sender and interface. False means that the
    // message was not meant for this object.
    const int type = d_.dbus_message_get_type(m);
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) return OnReply(m);
    if (type != DBUS_MESSAGE_TYPE_SIGNAL) return false;
    // libdbus makes this signal itself when the connection drops; it does not come over the bus,
    // so it is tested before any check of the sender.
    if (d_.dbus_message_is_signal(m, DBUS_INTERFACE_LOCAL, "Disconnected")) {
        OnBusLost();
        return true;
    }
    if (d_.dbus_message_is_signal(m, DBUS_INTERFACE_DBUS, "NameOwnerChanged"))
        return d_.dbus_message_has_sender(m, DBUS_SERVICE_DBUS) && OnOwnerChange(m);
    // The portal's own signals, from whoever answered for it.
    if (portalOwner_.empty() || !d_.dbus_message_has_sender(m, portalOwner_.c_str())) return false;
    if (d_.dbus_message_is_signal(m, kRequestInterface, "Response")) return OnResponse(m);
    if (d_.dbus_message_is_signal(m, kShortcutsInterface, "Activated")) return OnShortcutEvent(m, true);
    if (d_.dbus_message_is_signal(m, kShortcutsInterface, "Deactivated")) return OnShortcutEvent(m, false);
    if (d_.dbus_message_is_signal(m, kSessionInterface, "Closed")) {
        const char* path = d_.dbus_message_get_path(m);
        // After our own CloseSession() the handle is empty, so a Closed signal for a session we
        // gave up does not count against its successor.
        if (sessionHandle_.empty() || !path || sessionHandle_ != path) return false;
        // The desktop ended it (its user took the keys back): X serves.
        ForgetSession();
        offer_ = Offer::Failed;
        Update();
        return true;
    }
    return false;
}

bool GlobalShortcuts::OnReply(DBusMessage* m) {
    const std::uint32_t serial = d_.dbus_message_get_reply_serial(m);
    // The serial fields hold 0 while nothing is awaited, so a serial of 0 must not get as far as
    // the comparisons.
    if (serial == 0) return false;
    const bool failed = d_.dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_ERROR;
    if (serial == nameSerial_) {
        nameSerial_ = 0;
        // A reply of 3 (the name exists) gives Theirs; 1 (we own it), an error or an unreadable
        // body gives Ours.
        const auto answer = failed ? std::nullopt : ReadUInt32(d_, m);
        // A refusal for any other reason tells nothing of other copies.
        name_ = answer && *answer == DBUS_REQUEST_NAME_REPLY_EXISTS ? Name::Theirs : Name::Ours;
        Update();
        return true;
    }
    if (serial == versionSerial_) {
        versionSerial_ = 0;
        const auto version = failed ? std::nullopt : ReadVariantUInt32(d_, m);
        const char* sender = d_.dbus_message_get_sender(m);
        if (version && *version >= 1 && sender) {
            offer_ = Offer::Offers;
            // The bus stamps messages with the sender's unique name, so this is what signals are
            // compared with, not the portal's well-known name.
            portalOwner_ = sender;
        } else {
            offer_ = Offer::Lacks;
        }
        versionDue_ = kNever;
        versionLate_ = false;
        Update();
        return true;
    }
    // A good reply only confirms the request's handle; the outcome comes with the Response signal.
    // An error ends the matter here, as no Response will follow it.
    if (serial == requestSerial_) {
        requestSerial_ = 0;
        if (failed) {
            FailSession();
            Update();
        } else if (auto handle = ReadObjectPath(d_, m)) {
            // Frontends before 0.9 made up a handle of their own.
            requestHandle_ = *handle;
        }
        return true;
    }
    return false;
}

bool GlobalShortcuts::OnResponse(DBusMessage* m) {
    const char* path = d_.dbus_message_get_path(m);
    if (!path) return false;
    const auto response = ReadResponse(d_, m);
    // Answers a request given up while its session was being created. Only now is the session's
    // handle known, so only now can it be closed.
    if (!closeOnAnswer_.empty() && closeOnAnswer_ == path) {
        closeOnAnswer_.clear();
        if (response && !response->sessionHandle.empty()) Send(messages_.CloseSession(response->sessionHandle));
        return true;
    }
    if (requestHandle_.empty() || requestHandle_ != path) return false;
    requestHandle_.clear();
    // The Response may come before the method reply. Clearing the serial keeps that late reply
    // from setting requestHandle_ again.
    requestSerial_ = 0;
    const bool done = response && response->code == 0;
    if (session_ == Session::Creating) {
        if (!done || response->sessionHandle.empty()) {
            FailSession();
        } else {
            sessionHandle_ = response->sessionHandle;
            // KDE before Plasma 6.1 has bound them already from the list in
            // CreateSession's options, and its BindShortcuts would open the
            // desktop's shortcut settings at every start.
            const bool allBound = response->listsShortcuts &&
                                  std::all_of(sessionIds_.begin(), sessionIds_.end(), [&](const std::string& id) {
                                      return Contains(response->shortcutIds, id);
                                  });
            // If a and b were sent and the answer lists both, the session is ready; if it lists
            // only a, or has no list, BindShortcuts follows.
            if (allBound)
                Bound();
            else
                Bind();
        }
    } else if (session_ == Session::Binding) {
        const bool noneOfOurs = response && response->listsShortcuts &&
                                std::none_of(sessionIds_.begin(), sessionIds_.end(), [&](const std::string& id) {
                                    return Contains(response->shortcutIds, id);
                                });
        // One bound shortcut is enough to keep the session. Of a and b sent, an answer listing
        // only b succeeds, an empty list fails, and an answer without any list is taken at its
        // word.
        if (!done || noneOfOurs)
            FailSession();
        else
            Bound();
    }
    Update();
    return true;
}

void GlobalShortcuts::Bound() {
    session_ = Session::Bound;
    answerDue_ = kNever;
    answerLate_ = false;
    // Keys may have changed while the request was out. HandleDue() drops a rebind that falls due
    // before the session is bound, so it has to be scheduled again here.
    if (SessionKeysChanged()) rebindDue_ = Now();
}

bool GlobalShortcuts::OnShortcutEvent(DBusMessage* m, bool activated) {
    const auto event = ReadShortcutEvent(d_, m);
    // Activated goes to every client of the portal: ours are those of our session.
    if (!event || session_ != Session::Bound || event->session != sessionHandle_) return false;
    Key* k = ByShortcut(event->shortcutId);
    if (!k) return false;
    if (activated) {
        hold_.Activated(k->tag, Now(), Rate());
        // The press itself acts at once; the repeats of a held key come later from hold_, through
        // HandleDue().
        Step(*k);
    } else {
        hold_.Deactivated(k->tag, Now(), Rate());
    }
    return true;
}

bool GlobalShortcuts::OnOwnerChange(DBusMessage* m) {
    const auto change = ReadOwnerChange(d_, m);
    if (!change || change->name != kPortalName) return false;
    // This owner is already known from its version reply. Treating it as new would throw away a
    // session that is still good.
    if (!change->newOwner.empty() && change->newOwner == portalOwner_) return true;
    // Our session went with the portal that had it.
    if (!portalOwner_.empty()) {
        portalOwner_.clear();
        // Forgotten rather than closed, since the process that held the session no longer answers
        // to the name.
        ForgetSession();
        hold_.Reset();
        // Lacks rather than Asking, so that the test below puts the version question to a new
        // owner. If there is none, Update() moves the keys to X.
        offer_ = Offer::Lacks;
    }
    // A portal that comes (again) is asked afresh; while it answers, the
    // keys stay where they are.
    if (!change->newOwner.empty() && offer_ != Offer::Asking) AskVersion();
    Update();
    return true;
}

void GlobalShortcuts::OnBusLost() {
    // Nothing resets this flag, so X serves from now on. The session is only forgotten, as no
    // Close could be sent any more.
    busLost_ = true;
    portalOwner_.clear();
    ForgetSession();
    hold_.Reset();
    Update();
}

// --- time

bool GlobalShortcuts::HandleDue() {
    const std::uint64_t now = Now();
    bool did = false;
    if (offer_ == Offer::Asking && !versionLate_ && versionDue_ <= now) {
        // The flag makes the timeout count once. Without it the past due time would stay in
        // Deadline() and the loop would wake without pause.
        versionLate_ = true;
        Update();
        did = true;
    }
    if ((session_ == Session::Creating || session_ == Session::Binding) && !answerLate_ && answerDue_ <= now) {
        answerLate_ = true;
        Update();
        did = true;
    }
    if (rebindDue_ <= now) {
        rebindDue_ = kNever;
        if (session_ == Session::Bound && SessionKeysChanged()) {
            // The portal accepts one BindShortcuts per session, so a changed list needs a new
            // session: Update() finds none and starts it with the present keys.
            CloseSession();
            Update();
        }
        did = true;
    }
    while (const auto tag = hold_.TakeDue(now, Rate())) {
        // The key may have gone since its repeat was scheduled, so the tag is looked up again
        // instead of keeping a pointer.
        if (const Key* k = ByTag(*tag)) Step(*k);
        did = true;
    }
    return did;
}

std::uint64_t GlobalShortcuts::Deadline() const {
    // The conditions here must mirror those in HandleDue(): a time reported here but not handled
    // there would wake the loop for nothing, and one left out would be handled late. kNever means
    // that there is nothing to wait for.
    std::uint64_t next = std::min(rebindDue_, hold_.Deadline());
    if (offer_ == Offer::Asking && !versionLate_) next = std::min(next, versionDue_);
    if ((session_ == Session::Creating || session_ == Session::Binding) && !answerLate_)
        next = std::min(next, answerDue_);
    return next;
}

// --- the keys

RepeatRate GlobalShortcuts::Rate() {
    // Asked on first need and then kept, so a rate changed later is not noticed. Without a source
    // the default RepeatRate applies.
    if (!rate_) rate_ = env_.repeatRate ? env_.repeatRate() : RepeatRate{};
    return *rate_;
}

// The first press and each repeat send the same message, with the id the window gave to Grab().
void GlobalShortcuts::Step(const Key& k) { port_.Post(k.window, kMsgHotKey, static_cast<std::uintptr_t>(k.id), 0); }

// The pointer leads into keys_ and holds only until a key is added or removed.
GlobalShortcuts::Key* GlobalShortcuts::ByShortcut(const std::string& id) {
    const auto it = std::find_if(keys_.begin(), keys_.end(), [&](const Key& k) { return k.shortcut.id == id; });
    return it == keys_.end() ? nullptr : &*it;
}

GlobalShortcuts::Key* GlobalShortcuts::ByTag(int tag) {
    const auto it = std::find_if(keys_.begin(), keys_.end(), [&](const Key& k) { return k.tag == tag; });
    return it == keys_.end() ? nullptr : &*it;
}

}  // namespace wendrel::plat::portal
