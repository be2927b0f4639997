// A held shortcut steps again and again, as a held key does on X, whichever
// way the portal tells of holding.  Every Activated is a step.  Portals do
// one of two things while a key is held:
//   - repeat Activated at the keyboard's rate (KDE's kglobalaccel does,
//     with one Deactivated at the release): each is its step, and we add
//     none;
//   - send one Activated and one Deactivated at the release: the repeats
//     between them are ours, at the keyboard's repeat delay and rate.
// Never both: we repeat only for a portal that has shown it does not, by a
// hold that ended longer after its Activated than a repeating portal takes
// to repeat, with no repeat in between.  Until then a hold gives one step.
// An Activated with no Deactivated to follow (KDE sends one for a shortcut
// invoked from its settings) is only ever one step: a portal that repeats
// is never repeated for, and a repeat of ours ends after kLongestHoldMs.
//
// Times are the caller's clock, in milliseconds.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace wendrel::plat::portal {

struct RepeatRate {
    std::uint32_t delayMs = 660;    // the X server's default
    std::uint32_t intervalMs = 40;  // 25 a second
};

class HoldRepeat {
public:
    static constexpr std::uint64_t kLongestHoldMs = 10000;

    // key: any small number the caller gives each shortcut; rate: asked
    // whenever a hold is measured.
    void Activated(int key, std::uint64_t now, RepeatRate rate);
    void Deactivated(int key, std::uint64_t now, RepeatRate rate);
    // A key whose repeat of ours is due now, once per repeat; none when
    // none is.
    std::optional<int> TakeDue(std::uint64_t now, RepeatRate rate);
    // When the next repeat of ours is due; UINT64_MAX for none.
    std::uint64_t Deadline() const;
    // The key is no longer ours.
    void Forget(int key);
    // The session went: no key is held any more.
    void LetGo() { held_.clear(); }
    // The portal went: what was learnt of it is forgotten too, as the next
    // may differ.
    void Reset();

    bool PortalRepeats() const { return portalRepeats_; }
    bool RepeatsForPortal() const { return portalHolds_ && !portalRepeats_; }

private:
    struct Held {
        int key;
        std::uint64_t since;
        bool repeated;      // the portal sent Activated again meanwhile
        std::uint64_t due;  // our next repeat; UINT64_MAX for none
    };
    Held* Find(int key);

    std::vector<Held> held_;
    bool portalRepeats_ = false;
    bool portalHolds_ = false;  // a hold ended with no repeat from the portal
};

}  // namespace wendrel::plat::portal
