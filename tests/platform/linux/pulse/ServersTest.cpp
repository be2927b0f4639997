// Finding the sound server and its cookie: how a server's address is
// written, and which setting wins when several say where the server is.
#include "platform/linux/pulse/Servers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace wendrel::pulse {
namespace {

using Kind = ServerAddress::Kind;

// Each entry is parsed for a machine whose id is 1234abcd. The table pairs forms that must be read
// with forms that must be refused whole, so a bad port or a missing host yields no address instead
// of a partly filled one.
TEST(ServersTest, AddressesAreReadAsClientsWriteThem) {
    struct Case {
        const char* entry;
        // Empty when ParseServer must refuse the entry.
        std::optional<ServerAddress> address;
    };
    // Without a port, the TCP entries get 4713. The prefix decides the kind: tcp: gives Tcp4,
    // while a bare host gives Tcp. Brackets part an IPv6 address from its port, so [::1]:4714
    // splits into ::1 and 4714, while a bare ::1 is all host. Port 70000 is refused because ports
    // end at 65535.
    const Case cases[] = {
        {"/run/user/1000/pulse/native", ServerAddress{Kind::Unix, "/run/user/1000/pulse/native"}},
        {"unix:/tmp/pulse.sock", ServerAddress{Kind::Unix, "/tmp/pulse.sock"}},
        {"tcp:192.168.1.5", ServerAddress{Kind::Tcp4, "192.168.1.5", 4713}},
        {"tcp4:media:4000", ServerAddress{Kind::Tcp4, "media", 4000}},
        {"tcp6:[::1]:4714", ServerAddress{Kind::Tcp6, "::1", 4714}},
        {"tcp6:[fe80::1]", ServerAddress{Kind::Tcp6, "fe80::1", 4713}},
        {"::1", ServerAddress{Kind::Tcp, "::1", 4713}},
        {"media.local", ServerAddress{Kind::Tcp, "media.local", 4713}},
        {"{1234abcd}unix:/run/pulse/native", ServerAddress{Kind::Unix, "/run/pulse/native"}},
        {"{another}unix:/run/pulse/native", std::nullopt},  // meant for another machine
        {"unix:", std::nullopt},
        {"tcp:host:notaport", std::nullopt},
        {"tcp:host:70000", std::nullopt},
        {"tcp6:[::1", std::nullopt},
        {"tcp:", std::nullopt},
    };
    // The second argument is compared with the id in braces: {1234abcd} matches and is stripped,
    // {another} does not and the entry is dropped.
    for (const Case& c : cases) EXPECT_EQ(ParseServer(c.entry, "1234abcd"), c.address) << c.entry;
}

// A system made of a few variables, files and root window properties.
struct FakeSystem {
    // Keyed by variable name, full path and property name. A missing key stands for an unset
    // variable, an absent file or an absent property.
    std::map<std::string, std::string> env, files, root;
    // The callbacks hold a pointer to this object and not copies of the maps, so the FakeSystem
    // must outlive the ServerLookup it hands out.
    ServerLookup Lookup() const {
        ServerLookup l;
        // A variable set to an empty string is returned as such; only an absent one gives nullopt.
        l.env = [this](const char* n) -> std::optional<std::string> {
            const auto it = env.find(n);
            return it == env.end() ? std::nullopt : std::optional(it->second);
        };
        // A file longer than max is cut to its first max bytes and does not fail, so a reader that
        // cares about the exact size has to ask for more than it expects.
        l.readFile = [this](const std::string& p, std::size_t max) -> std::optional<std::string> {
            const auto it = files.find(p);
            return it == files.end() ? std::nullopt : std::optional(it->second.substr(0, max));
        };
        // There are no real folders here: a file belongs to a folder when its path starts with the
        // folder's name and a slash. The names come out in the map's sorted order, 10-y.conf
        // before 50-x.conf, however the case lists them.
        l.listFolder = [this](const std::string& folder) {
            std::vector<std::string> names;
            for (const auto& [path, text] : files)
                if (path.rfind(folder + "/", 0) == 0) names.push_back(path.substr(folder.size() + 1));
            return names;
        };
        l.rootProperty = [this](const char* n) -> std::optional<std::string> {
            const auto it = root.find(n);
            return it == root.end() ? std::nullopt : std::optional(it->second);
        };
        return l;
    }
};

// Keeps the order but drops kind and port, so the cases below compare only paths and hosts.
std::vector<std::string> Where(const ServerChoice& c) {
    std::vector<std::string> out;
    for (const ServerAddress& a : c.servers) out.push_back(a.where);
    return out;
}

TEST(ServersTest, TheServerIsTakenFromTheFirstSettingThatNamesOne) {
    FakeSystem base;
    base.env = {{"HOME", "/home/u"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}};
    struct Case {
        const char* what;
        std::map<std::string, std::string> env, files, root;
        // The expected paths and hosts, in the order they are to be tried.
        std::vector<std::string> servers;
    };
    // Later files override earlier ones: with client.conf naming /srv/a, 10-y.conf /srv/d and
    // 50-x.conf /srv/c, the last read wins and /srv/c is the answer.
    const Case cases[] = {
        {"nothing set: the user's socket, then the system's",
         {},
         {},
         {},
         {"/run/user/1000/pulse/native", "/var/run/pulse/native"}},
        {"PULSE_RUNTIME_PATH moves the user's socket",
         {{"PULSE_RUNTIME_PATH", "/tmp/rt"}},
         {},
         {},
         {"/tmp/rt/native", "/var/run/pulse/native"}},
        {"the system's client.conf",
         {},
         {{"/etc/pulse/client.conf", "; comment\ndefault-server = unix:/srv/a # there\n"}},
         {},
         {"/srv/a"}},
        {"the user's client.conf before the system's",
         {},
         {{"/etc/pulse/client.conf", "default-server = /srv/a"},
          {"/home/u/.config/pulse/client.conf", "default-server = /srv/b"}},
         {},
         {"/srv/b"}},
        {"a client.conf.d file after its client.conf",
         {},
         {{"/etc/pulse/client.conf", "default-server = /srv/a"},
          {"/etc/pulse/client.conf.d/50-x.conf", "default-server = /srv/c"},
          {"/etc/pulse/client.conf.d/10-y.conf", "default-server = /srv/d"}},
         {},
         {"/srv/c"}},
        {"PULSE_CLIENTCONFIG names the only file read",
         {{"PULSE_CLIENTCONFIG", "/my.conf"}},
         {{"/etc/pulse/client.conf", "default-server = /srv/a"}, {"/my.conf", "default-server = /srv/e"}},
         {},
         {"/srv/e"}},
        {"PULSE_SERVER over client.conf, several in a list",
         {{"PULSE_SERVER", "  /srv/f   tcp:10.0.0.2 "}},
         {{"/etc/pulse/client.conf", "default-server = /srv/a"}},
         {},
         {"/srv/f", "10.0.0.2"}},
        {"the root window's server counts only in an SSH session",
         {},
         {},
         {{"PULSE_SERVER", "tcp:10.0.0.3"}},
         {"/run/user/1000/pulse/native", "/var/run/pulse/native"}},
        {"... and there it goes over client.conf",
         {{"SSH_CONNECTION", "10.0.0.9 5 10.0.0.3 22"}},
         {{"/etc/pulse/client.conf", "default-server = /srv/a"}},
         {{"PULSE_SERVER", "tcp:10.0.0.3"}},
         {"10.0.0.3"}},
        {"client.conf may add the local machine's TCP port",
         {},
         {{"/etc/pulse/client.conf", "auto-connect-localhost = yes"}},
         {},
         {"/run/user/1000/pulse/native", "/var/run/pulse/native", "127.0.0.1", "::1"}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so no variable set by one case reaches the next.
        FakeSystem s = base;
        // Assignment by key lets a case replace a base variable as well as add one.
        for (const auto& [k, v] : c.env) s.env[k] = v;
        s.files = c.files;
        s.root = c.root;
        EXPECT_EQ(Where(ChooseServers(s.Lookup())), c.servers) << c.what;
    }
}

TEST(ServersTest, TheCookieIsTakenFromTheFirstPlaceThatHasAWholeOne) {
    // Each cookie repeats a letter of its own, so a single byte of the result tells which file it
    // came from.
    const std::string a(kCookieSize, 'a'), b(kCookieSize, 'b'), c(kCookieSize, 'c'), shortOne(10, 'x');
    std::string hex;
    // Two hex digits make one byte, so this text is twice kCookieSize long and decodes to bytes of
    // 0x0d.
    for (std::size_t i = 0; i < kCookieSize; ++i) hex += "0d";
    struct Case {
        const char* what;
        std::map<std::string, std::string> env, files, root;
        std::uint8_t first;  // the cookie's first byte; 0 for none
    };
    // A relative cookie-file is looked up in the user's settings folder even when the system's
    // client.conf names it: "other" becomes /home/u/.config/pulse/other.
    const Case cases[] = {
        {"none anywhere", {}, {}, {}, 0},
        {"the user's cookie", {}, {{"/home/u/.config/pulse/cookie", a}}, {}, 'a'},
        {"the old place", {}, {{"/home/u/.pulse-cookie", b}}, {}, 'b'},
        {"XDG_CONFIG_HOME moves the user's",
         {{"XDG_CONFIG_HOME", "/cfg"}},
         {{"/cfg/pulse/cookie", c}, {"/home/u/.config/pulse/cookie", a}},
         {},
         'c'},
        {"client.conf's, relative to the settings folder",
         {},
         {{"/etc/pulse/client.conf", "cookie-file = other"},
          {"/home/u/.config/pulse/other", b},
          {"/home/u/.config/pulse/cookie", a}},
         {},
         'b'},
        {"PULSE_COOKIE first", {{"PULSE_COOKIE", "/k"}}, {{"/k", c}, {"/home/u/.config/pulse/cookie", a}}, {}, 'c'},
        {"a cookie of the wrong size is passed over",
         {{"PULSE_COOKIE", "/k"}},
         {{"/k", shortOne}, {"/home/u/.config/pulse/cookie", a}},
         {},
         'a'},
        {"the root window's, in an SSH session",
         {{"SSH_CONNECTION", "x"}},
         {{"/home/u/.config/pulse/cookie", a}},
         {{"PULSE_COOKIE", hex}},
         0x0d},
    };
    for (const Case& cs : cases) {
        FakeSystem s;
        // HOME alone is enough, since only the cookie is looked at here and not the servers.
        s.env = {{"HOME", "/home/u"}};
        for (const auto& [k, v] : cs.env) s.env[k] = v;
        s.files = cs.files;
        s.root = cs.root;
        const Cookie cookie = ChooseServers(s.Lookup()).cookie;
        EXPECT_EQ(cookie[0], cs.first) << cs.what;
        // The last byte shows that the cookie was filled to its end, or, when none was found, left
        // zero there too.
        EXPECT_EQ(cookie[kCookieSize - 1], cs.first) << cs.what;
    }
}

}  // namespace
}  // namespace wendrel::pulse
