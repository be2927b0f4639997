// The messages we send to the desktop portal and the bus, and what we read
// from theirs.  Building goes through the lazily loaded libdbus's table
// (sni/DBusLib.h); reading checks each value's type as it goes, so a
// message of another shape reads as nothing rather than as garbage.
#pragma once

#include "platform/linux/portal/Shortcuts.h"
#include "platform/linux/sni/DBusLib.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wendrel::plat::portal {

inline constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
inline constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
inline constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";
inline constexpr const char* kRegistryInterface = "org.freedesktop.host.portal.Registry";

// Each returns a new message (null where libdbus could make none).
class PortalMessages {
public:
    explicit PortalMessages(const sni::DBusCalls& d) : d_(d) {}

    // Registry.Register(app_id, {}): asks for no answer; a portal without
    // the registry refuses it, which changes nothing.
    DBusMessage* Register(const char* appId) const;
    // Properties.Get of GlobalShortcuts' version.
    DBusMessage* GetVersion() const;
    DBusMessage* CreateSession(const std::string& handleToken, const char* sessionToken,
                               const std::vector<PortalShortcut>& shortcuts) const;
    DBusMessage* BindShortcuts(const std::string& session, const std::vector<PortalShortcut>& shortcuts,
                               const std::string& handleToken) const;
    // Session.Close, asking for no answer.
    DBusMessage* CloseSession(const std::string& session) const;
    // The bus's own: RequestName(name, DO_NOT_QUEUE); AddMatch(rule), asking
    // for no answer.
    DBusMessage* RequestName(const char* name) const;
    DBusMessage* AddMatch(const std::string& rule) const;

private:
    const sni::DBusCalls& d_;
};

// A Request's Response: its code (0 done, 1 cancelled by the user, 2 any
// other end) and the results we use.
struct PortalResponse {
    std::uint32_t code = 2;
    std::string sessionHandle;  // of CreateSession; the 1.16 frontend sends it as a string
    bool listsShortcuts = false;
    std::vector<std::string> shortcutIds;  // those the results list, bound in the session
};

std::optional<PortalResponse> ReadResponse(const sni::DBusCalls& d, DBusMessage* m);
// Activated and Deactivated: (session handle, shortcut id, timestamp, options).
struct ShortcutEvent {
    std::string session;
    std::string shortcutId;
};
std::optional<ShortcutEvent> ReadShortcutEvent(const sni::DBusCalls& d, DBusMessage* m);
// A method return's first value: an unsigned in a variant (the version), an
// object path (a request's handle), an unsigned (RequestName's answer).
std::optional<std::uint32_t> ReadVariantUInt32(const sni::DBusCalls& d, DBusMessage* m);
std::optional<std::string> ReadObjectPath(const sni::DBusCalls& d, DBusMessage* m);
std::optional<std::uint32_t> ReadUInt32(const sni::DBusCalls& d, DBusMessage* m);
// NameOwnerChanged: (name, old owner, new owner).
struct OwnerChange {
    std::string name, oldOwner, newOwner;
};
std::optional<OwnerChange> ReadOwnerChange(const sni::DBusCalls& d, DBusMessage* m);

// The element of request and session handles that stands for a unique bus
// name: ":1.42" is "1_42".
std::string SenderElement(const std::string& uniqueName);

}  // namespace wendrel::plat::portal
