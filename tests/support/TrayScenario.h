// What the scenarios around the tray icon share (the icon component's and
// the tray front end's): the program run past its start-up hide, and short
// ways to read what a user would see.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ProgramFixture.h"
#include "tray/TrayPicture.h"

namespace wendrel::testing {

// Both channels of a volume word at the same level.
constexpr std::uint32_t Both(std::uint32_t level) { return level | (level << 16); }

class TrayScenario : public ProgramTest {
protected:
    // The start-up hide is long over by then, and the component timer's
    // first tick has run.
    static constexpr std::uint64_t kSettled = 1000;
    static constexpr std::uint32_t kStep = 1310;

    const sim::SimTrayIcon& Icon() const { return sim.TrayIcons().at(0); }
    // The icon shows that look's picture: its source, and the 16 px picture
    // a one-picture shell takes.
    bool Shows(TrayLook look) const {
        return Icon().icon.source == TrayPicture(look) && Icon().icon.argb == TrayPicture(look)->Pixels(16);
    }
    bool LevelWindowShown() const {
        const sim::SimWindow* w = sim.Window(Form());
        return w != nullptr && w->visible;
    }
    plat::Rect LevelWindowBounds() const { return sim.Window(Form())->bounds; }
    // The component timer runs as id 1 on a hidden window of its own.
    bool ComponentTimerPending() const {
        for (const auto& [key, timer] : sim.Timers())
            if (key.second == 1 && key.first != Form() && key.first != AppWindow()) return true;
        return false;
    }
    std::size_t Count(const std::vector<std::string>& effects, const std::string& what) const {
        std::size_t n = 0;
        for (const auto& e : effects) n += e == what ? 1 : 0;
        return n;
    }
    // A press and release of the left button where the pointer is.
    void Click(std::uint64_t t) {
        sim.At(t, [this] { sim.TrayNotify(plat::kMsgLButtonDown); });
        sim.At(t + 5, [this] { sim.TrayNotify(plat::kMsgLButtonUp); });
    }
    // What the shell sends for a left double-click: down, up, double, up.
    // The last up comes while the menu is open.
    void DoubleClick(std::uint64_t t) {
        Click(t);
        sim.At(t + 20, [this] { sim.TrayNotify(plat::kMsgLButtonDblClk); });
        sim.At(t + 25, [this] { sim.TrayNotify(plat::kMsgLButtonUp); });
    }
};

}  // namespace wendrel::testing
