// Finding the sound server and its cookie (see Servers.h).
#include "platform/linux/pulse/Servers.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace wendrel::pulse {

namespace {

// Works out which servers to try, in what order, and which cookie to present. ChooseServers drives
// it: it loads the configuration once into a list of pairs, then either splits a named server list
// into entries for ParseServer or builds the default list, and last goes through the cookie
// sources until one yields a full cookie. It reaches the system through the ServerLookup it is
// given, which SystemLookup fills with calls on the running process. An entry, file or cookie that
// cannot be used is skipped in favour of the next one, and no error is reported.
constexpr std::string_view kSpace = " \t\n\r";

// The result is a view into the caller's text and must not outlive it. Blank input has to leave
// early, because substr throws when its start is npos.
std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Five digits at most keep v below 100000, so the sum cannot overflow; the range check then
// refuses 0 and values such as 65536. Leading zeros are accepted within the five digits: "00080"
// is 80.
std::optional<std::uint16_t> Port(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    unsigned v = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v == 0 || v > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(v);
}

// "host", "host:port", "[v6 address]" or "[v6 address]:port"; an IPv6
// address without brackets is all host.
bool ParseHost(std::string_view s, ServerAddress& a) {
    // More than one colon can only be an unbracketed IPv6 address here, so "::1" becomes the host
    // as a whole and the port keeps its default.
    if (std::count(s.begin(), s.end(), ':') > 1 && !StartsWith(s, "[")) {
        a.where = std::string(s);
        return true;
    }
    if (StartsWith(s, "[")) {
        // For "[::1]:4713" the bracket closes at index 4, the host is the three characters "::1"
        // and the rest is ":4713". Anything but a colon after the bracket makes the entry
        // malformed.
        const auto close = s.find(']');
        if (close == std::string_view::npos) return false;
        a.where = std::string(s.substr(1, close - 1));
        const std::string_view rest = s.substr(close + 1);
        if (rest.empty()) return !a.where.empty();
        if (rest[0] != ':') return false;
        const auto port = Port(rest.substr(1));
        if (!port) return false;
        a.port = *port;
        return !a.where.empty();
    }
    // At most one colon is left by now. "host:" fails because Port refuses empty digits, and
    // ":4713" fails on the empty host below.
    const auto colon = s.rfind(':');
    if (colon != std::string_view::npos) {
        const auto port = Port(s.substr(colon + 1));
        if (!port) return false;
        a.port = *port;
        s = s.substr(0, colon);
    }
    a.where = std::string(s);
    return !a.where.empty();
}

// The lines "key = value" of a configuration file; '#' and ';' start a
// comment anywhere on a line.  Later files and lines win.
void ReadConf(std::string_view text, std::vector<std::pair<std::string, std::string>>& into) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        // On a last line without a newline, end is npos: substr then takes all that remains, and
        // the next statement empties text, which ends the loop.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        line = line.substr(0, line.find_first_of("#;"));
        // The split is at the first '=', so a value may contain more of them. Lines without one,
        // blank lines among them, are skipped.
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        into.emplace_back(std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1))));
    }
}

std::optional<std::string> ConfValue(const std::vector<std::pair<std::string, std::string>>& conf,
                                     std::string_view key) {
    // ReadConf appends duplicates instead of replacing them, so searching from the back is what
    // makes the last setting win. A key set to nothing gives an empty string, not nullopt.
    for (auto it = conf.rbegin(); it != conf.rend(); ++it)
        if (it->first == key) return it->second;
    return std::nullopt;
}

bool ConfTrue(const std::vector<std::pair<std::string, std::string>>& conf, std::string_view key) {
    std::string v = ConfValue(conf, key).value_or("");
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char above 127 could become.
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return v == "1" || v == "y" || v == "t" || v == "yes" || v == "true" || v == "on";
}

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

bool ParseHexCookie(std::string_view hex, Cookie& cookie) {
    hex = Trim(hex);
    // Two digits for each byte: 2 * 256 = 512 characters once the surrounding whitespace is gone.
    if (hex.size() != 2 * kCookieSize) return false;
    for (std::size_t i = 0; i < kCookieSize; ++i) {
        const auto hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
        // A bad digit late in the text leaves the bytes before it already written to cookie, so
        // after a false the caller must overwrite or clear it.
        if (!hi || !lo) return false;
        cookie[i] = static_cast<std::uint8_t>(*hi * 16 + *lo);
    }
    return true;
}

// Folds unset and empty into one. Where the difference matters, as for PULSE_SERVER, lookup.env is
// called directly.
std::string Env(const ServerLookup& lookup, const char* name) { return lookup.env(name).value_or(""); }

std::string Home(const ServerLookup& lookup) { return Env(lookup, "HOME"); }

// Where the server keeps the user's settings: ~/.config/pulse, or the same
// under XDG_CONFIG_HOME.
std::string ConfigHome(const ServerLookup& lookup) {
    // Returns an empty string when neither variable gives a folder; inConfigHome in ChooseServers
    // then leaves paths as they are.
    const std::string xdg = Env(lookup, "XDG_CONFIG_HOME");
    if (!xdg.empty()) return xdg + "/pulse";
    const std::string home = Home(lookup);
    return home.empty() ? std::string() : home + "/.config/pulse";
}

// client.conf: the one PULSE_CLIENTCONFIG names, else the user's, else the
// system's; then the .conf files of the folder beside it named like it with
// ".d", in the order of their names.
std::vector<std::pair<std::string, std::string>> LoadConf(const ServerLookup& lookup) {
    constexpr std::size_t kMaxConf = 64 * 1024;
    std::vector<std::pair<std::string, std::string>> conf;
    std::vector<std::string> candidates;
    // A file named this way is the only candidate: if it cannot be read, the configuration stays
    // empty. PULSE_CONFIG_PATH replaces only the folders under the home and still falls back to
    // /etc.
    if (const std::string named = Env(lookup, "PULSE_CLIENTCONFIG"); !named.empty()) {
        candidates.push_back(named);
    } else {
        if (const std::string path = Env(lookup, "PULSE_CONFIG_PATH"); !path.empty()) {
            candidates.push_back(path + "/client.conf");
        } else if (const std::string home = Home(lookup); !home.empty()) {
            candidates.push_back(home + "/.pulse/client.conf");
            candidates.push_back(home + "/.config/pulse/client.conf");
        }
        candidates.push_back("/etc/pulse/client.conf");
    }
    // The first file that can be read ends the search, even an empty one, so the user's file hides
    // the system's instead of adding to it.
    for (const std::string& file : candidates) {
        const auto text = lookup.readFile(file, kMaxConf);
        if (!text) continue;
        ReadConf(*text, conf);
        std::vector<std::string> parts = lookup.listFolder(file + ".d");
        // listFolder promises no order, and a later pair wins in ConfValue, so sorting decides
        // which part overrides: "20-b.conf" is read after "10-a.conf" and beats it.
        std::sort(parts.begin(), parts.end());
        for (const std::string& part : parts)
            if (part.size() > 5 && part.ends_with(".conf"))
                if (const auto more = lookup.readFile(file + ".d/" + part, kMaxConf)) ReadConf(*more, conf);
        break;
    }
    return conf;
}

std::string MachineId(const ServerLookup& lookup) {
    // A file that is missing or blank passes the turn to the next. Trimming removes the newline at
    // the end, which would otherwise make the comparison in ParseServer fail.
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
        if (const auto id = lookup.readFile(file, 256)) {
            const std::string_view trimmed = Trim(*id);
            if (!trimmed.empty()) return std::string(trimmed);
        }
    return {};
}

bool ReadCookieFile(const ServerLookup& lookup, const std::string& path, Cookie& cookie) {
    if (path.empty()) return false;
    // Asking for one byte more than a cookie exposes files that are too long: they come back with
    // 257 bytes and are refused, where a limit of 256 would make them look right. The cookie is
    // written only after this check.
    const auto bytes = lookup.readFile(path, kCookieSize + 1);
    if (!bytes || bytes->size() != kCookieSize) return false;
    std::copy(bytes->begin(), bytes->end(), cookie.begin());
    return true;
}

}  // namespace

std::optional<ServerAddress> ParseServer(std::string_view entry, std::string_view machineId) {
    if (StartsWith(entry, "{")) {
        const auto close = entry.find('}');
        // With machine id "abc", "{abc}/run/x" goes on as "/run/x". An unknown id of our own
        // refuses every entry in braces, as it cannot be shown to be meant for this machine.
        if (close == std::string_view::npos || machineId.empty() || entry.substr(1, close - 1) != machineId)
            return std::nullopt;
        entry = entry.substr(close + 1);
    }
    ServerAddress a;
    if (StartsWith(entry, "/") || StartsWith(entry, "unix:")) {
        // The 5 is the length of "unix:". The kind needs no setting here, since a ServerAddress
        // starts out as Unix.
        a.where = std::string(StartsWith(entry, "/") ? entry : entry.substr(5));
        if (a.where.empty()) return std::nullopt;
        return a;
    }
    a.kind = ServerAddress::Kind::Tcp;
    // The prefix has to go before ParseHost counts colons: "tcp:host:4713" has two and would pass
    // for an IPv6 address. An entry without a prefix keeps the kind Tcp.
    for (const auto& [prefix, kind] :
         {std::pair{"tcp:", ServerAddress::Kind::Tcp4}, std::pair{"tcp4:", ServerAddress::Kind::Tcp4},
          std::pair{"tcp6:", ServerAddress::Kind::Tcp6}}) {
        if (StartsWith(entry, prefix)) {
            a.kind = kind;
            entry.remove_prefix(std::string_view(prefix).size());
            break;
        }
    }
    if (!ParseHost(entry, a)) return std::nullopt;
    return a;
}

ServerChoice ChooseServers(const ServerLookup& lookup) {
    ServerChoice choice;
    const auto conf = LoadConf(lookup);
    // A session forwarded over SSH finds the server of the machine the
    // display is on in the root window's properties.
    const bool forwarded = !Env(lookup, "SSH_CONNECTION").empty();

    // Each source overwrites the one before, so the order runs from weakest to strongest:
    // client.conf, the root window, the environment.
    std::string named = ConfValue(conf, "default-server").value_or("");
    if (forwarded)
        if (const auto published = lookup.rootProperty("PULSE_SERVER"); published && !published->empty())
            named = *published;
    // A variable that is set but empty counts too: it clears the name and leads to the default
    // servers, while an empty root window property is ignored.
    if (const auto env = lookup.env("PULSE_SERVER")) named = *env;

    if (!Trim(named).empty()) {
        const std::string id = MachineId(lookup);
        std::string_view rest = named;
        // Trimming first guarantees that the next space found is not at index 0, so each pass
        // takes at least one character and the loop ends.
        while (!(rest = Trim(rest)).empty()) {
            const auto end = rest.find_first_of(kSpace);
            // Entries that do not parse are dropped without a word, so the list may end up empty;
            // the defaults below are not added to a named list.
            if (const auto a = ParseServer(rest.substr(0, end), id)) choice.servers.push_back(*a);
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        }
    } else {
        // The user's own server, the system-wide one, and where client.conf
        // asks for them, the local machine's and the display's over TCP.
        if (const std::string runtime = Env(lookup, "PULSE_RUNTIME_PATH"); !runtime.empty())
            choice.servers.push_back({ServerAddress::Kind::Unix, runtime + "/native"});
        else if (const std::string xdg = Env(lookup, "XDG_RUNTIME_DIR"); !xdg.empty())
            choice.servers.push_back({ServerAddress::Kind::Unix, xdg + "/pulse/native"});
        choice.servers.push_back({ServerAddress::Kind::Unix, "/var/run/pulse/native"});
        if (ConfTrue(conf, "auto-connect-localhost")) {
            choice.servers.push_back({ServerAddress::Kind::Tcp4, "127.0.0.1"});
            choice.servers.push_back({ServerAddress::Kind::Tcp6, "::1"});
        }
        if (ConfTrue(conf, "auto-connect-display")) {
            // "somehost:0" gives "somehost", while ":0" is a local display with no host and adds
            // nothing.
            const std::string display = Env(lookup, "DISPLAY");
            const std::string host = display.substr(0, display.find(':'));
            if (!host.empty()) choice.servers.push_back({ServerAddress::Kind::Tcp, host});
        }
    }

    // The cookie: the file PULSE_COOKIE names, the root window's in a
    // forwarded session, client.conf's, then the user's usual two places.
    // A server of our own user takes us without one (it sees our
    // credentials on its socket); zeros then do no harm.
    const std::string configHome = ConfigHome(lookup);
    // A relative path counts from the configuration folder: "cookie" becomes
    // "/h/.config/pulse/cookie" when the home is "/h". An empty path stays empty, so that
    // ReadCookieFile refuses it instead of trying the folder itself.
    auto inConfigHome = [&](const std::string& path) {
        return path.empty() || path[0] == '/' || configHome.empty() ? path : configHome + "/" + path;
    };
    if (ReadCookieFile(lookup, Env(lookup, "PULSE_COOKIE"), choice.cookie)) return choice;
    if (forwarded)
        if (const auto hex = lookup.rootProperty("PULSE_COOKIE"); hex && ParseHexCookie(*hex, choice.cookie))
            return choice;
    if (ReadCookieFile(lookup, inConfigHome(ConfValue(conf, "cookie-file").value_or("")), choice.cookie)) return choice;
    if (ReadCookieFile(lookup, inConfigHome("cookie"), choice.cookie)) return choice;
    const std::string home = Home(lookup);
    if (!home.empty() && ReadCookieFile(lookup, home + "/.pulse-cookie", choice.cookie)) return choice;
    // The fill is needed although the cookie starts as zeros, because a malformed hex property may
    // have left its first bytes in it.
    choice.cookie.fill(0);
    return choice;
}

// ChooseServers calls rootProperty without testing it when SSH_CONNECTION is set, so it must hold
// a callable function; an empty one would throw.
ServerLookup SystemLookup(std::function<std::optional<std::string>(const char* name)> rootProperty) {
    ServerLookup lookup;
    lookup.env = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (v) return std::string(v);
        // Without HOME, the password database knows the home folder.
        if (std::string_view(name) == "HOME")
            if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return std::string(pw->pw_dir);
        return std::nullopt;
    };
    lookup.readFile = [](const std::string& path, std::size_t max) -> std::optional<std::string> {
        // O_NONBLOCK keeps the open from hanging when the path is a FIFO that nobody writes to,
        // and O_CLOEXEC keeps the descriptor out of programs started by exec.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return std::nullopt;
        std::string bytes;
        char chunk[4096];
        ssize_t n = 0;
        // A read may return less than asked, so the loop goes on to the end of the file, an error
        // or max bytes. With max 257, a first read of 4096 bytes adds only 257.
        while (bytes.size() < max && (n = read(fd, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, std::min(static_cast<std::size_t>(n), max - bytes.size()));
        close(fd);
        // An error part way discards what was read, so a caller does not mistake a fragment for
        // the whole file.
        if (n < 0) return std::nullopt;
        return bytes;
    };
    lookup.listFolder = [](const std::string& folder) {
        std::vector<std::string> names;
        // A folder that cannot be opened gives an empty list. "." and ".." are included; the
        // ".conf" test in LoadConf drops them.
        if (DIR* dir = opendir(folder.c_str())) {
            while (const dirent* e = readdir(dir)) names.emplace_back(e->d_name);
            closedir(dir);
        }
        return names;
    };
    lookup.rootProperty = std::move(rootProperty);
    return lookup;
}

}  // namespace wendrel::pulse
