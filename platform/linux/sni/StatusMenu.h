// The item's menu for hosts that draw their own: com.canonical.dbusmenu,
// version 3, at /MenuBar.  The tray menu's entries as the host shows them
// (MenuLayout.h), and a click on one handed back as its command.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/Clock.h"
#include "platform/linux/sni/DBusObject.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace wendrel::plat::sni {

class StatusMenu {
public:
    static constexpr const char* kPath = "/MenuBar";
    static constexpr const char* kInterface = "com.canonical.dbusmenu";

    // choose gets the command of an entry a host's user clicked; now reads
    // the clock (MonotonicMs) for the gap between two choices.
    StatusMenu(const DBusCalls& d, std::function<void(std::uint32_t command)> choose,
               std::function<std::uint64_t()> now = MonotonicMs);

    // A user opens the menu before each choice, so two choices closer than
    // this are a peer's, not a user's: only the first acts.  Else a flood of
    // clicks on Help would start a viewer for each.
    static constexpr std::uint64_t kMinChoiceGapMs = 250;
    StatusMenu(const StatusMenu&) = delete;
    StatusMenu& operator=(const StatusMenu&) = delete;

    bool Register(DBusConnection* conn) { return object_.Register(conn, kPath); }
    // The method calls, answered (the tests' way in, with no bus).
    DBusMessage* Answer(DBusMessage* call) { return object_.Answer(call); }

    // Takes the entries; true when they differ from the last (a new
    // revision, for LayoutUpdated to tell of).
    bool Set(const std::vector<MenuEntry>& entries);
    // The LayoutUpdated signal of the current revision, for the caller to
    // send; null where libdbus could make none.
    DBusMessage* LayoutUpdated() const;

private:
    // The methods, one function each.
    void GetLayout(DBusCall& call);
    void GetGroupProperties(DBusCall& call);
    void GetProperty(DBusCall& call);
    void Event(DBusCall& call);
    void EventGroup(DBusCall& call);
    void AboutToShow(DBusCall& call);
    void AboutToShowGroup(DBusCall& call);
    // The properties.
    void Version(DBusWriter& out) const;
    void TextDirection(DBusWriter& out) const;
    void Status(DBusWriter& out) const;
    void IconThemePath(DBusWriter& out) const;

    void WriteProperties(DBusWriter& out, std::int32_t id, const std::vector<std::string>& names) const;
    void WriteLayout(DBusWriter& out, std::int32_t id, std::int32_t depth, const std::vector<std::string>& names) const;
    void Choose(std::int32_t id);
    void Chosen(std::uint32_t command);

    static const DBusObject::Method kMethods[];
    static const DBusObject::Property kProperties[];

    const DBusCalls& d_;
    std::function<void(std::uint32_t)> choose_;
    std::function<std::uint64_t()> now_;
    bool choseBefore_ = false;
    std::uint64_t lastChoice_ = 0;
    std::vector<MenuEntry> entries_;
    std::uint32_t revision_ = 1;
    DBusObject object_;
};

}  // namespace wendrel::plat::sni
