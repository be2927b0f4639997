// What the backend knows of the default sink's level, so that a step never
// has to ask the sound server, and the rules that keep it true while input
// comes faster than the server answers.  It also says when the program is to
// be told that the level changed: whenever it changed in a way the program
// has not seen, and never for the program's own write or the server's echo
// of it (the program already shows the level it wrote).
//
// Kept apart from the connection so that the rules can be tried on their
// own: MasterVolume tells it what it sends and what comes back.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <optional>
#include <string>

namespace wendrel::pulse {

class LevelCache {
public:
    // The level now; false while it is not known (no server, no default
    // sink, or its first answer still on the way).  What the program reads
    // it has seen.
    bool Read(plat::VolumeLevel& level);

    // The tag a query of the sink's level carries when it goes out now.
    std::uint64_t QueryTag() const { return writes_; }
    // Whether the answer to a query with that tag still tells the truth.
    // The server answers one connection's requests in order, so an answer
    // to a query sent before our newest write shows the level from before
    // it; the write's own change event brings a fresh query.
    bool Fresh(std::uint64_t tag) const { return tag == writes_; }

    // A fresh answer: the named sink stands at this level.  True when the
    // program is to be told: the level becomes known, or differs from what
    // the program last saw (read, was told of, or wrote itself).
    bool Learn(const std::string& sink, plat::VolumeLevel level);
    // The program has just written this word to the named sink, which will
    // show it as level (a sink without a left/right pair folds it): a
    // second step before the server's echo goes on from that.  Never news
    // to the program; a server answer that differs from the word is.
    void Wrote(const std::string& sink, std::uint32_t word, plat::VolumeLevel level);
    // The program has just turned the known sink's mute switch: as with a
    // word, never news, and answers to queries sent before it are old.
    void WroteMute(bool muted);
    // The server went away or the default sink changed: the level is not
    // known until it is learnt again.  A held word stays.
    void Forget();

    // A word that cannot go out yet (no connection, or the default sink not
    // known yet).  Only the newest is kept.  connecting: the program's first
    // round of the server list is under way, so the step is not a failed
    // write but one made before the server could answer.
    void Hold(std::uint32_t word, bool connecting);
    // The held word, when it may go to the named sink, which is known now;
    // the hold is over either way.  A word goes only to the sink whose
    // level it was stepped from: stepped from another sink's level, or
    // from no level at all by a program that started before its server
    // (its copy is 0 then), it would make the new sink jump.  The one
    // exception is a step made while the program's first round was under
    // way, a server slow to take the connection: the step was no failed
    // write, only an early one, so the first sink reached takes it, as a
    // step from a read that failed would have written it.
    std::optional<std::uint32_t> TakeHeld(const std::string& sink);

private:
    bool known_ = false;
    plat::VolumeLevel level_;
    plat::VolumeLevel seen_;  // what the program last saw: read, was told of, or wrote
    std::string sink_;        // whose level was known last; kept when forgotten
    std::uint64_t writes_ = 0;
    std::optional<std::uint32_t> held_;
    std::string heldFrom_;       // the sink the held word was stepped from, "" for none
    bool heldForFirst_ = false;  // stepped while the first attempt was under way
};

}  // namespace wendrel::pulse
