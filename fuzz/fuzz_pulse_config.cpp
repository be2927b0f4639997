// Plays the files and variables other programs leave for the sound
// server's clients: the server list (PULSE_SERVER, client.conf's
// default-server, the root window's PULSE_SERVER in a forwarded session),
// client.conf and a drop-in beside it, the cookie file and the root
// window's hex cookie, and the machine id entries are matched against.
//
// The input: a byte of flags (which variables are set), then the values,
// separated by NUL bytes, in this order:
//   PULSE_SERVER, client.conf, client.conf.d/50-x.conf, the cookie file,
//   the root window's PULSE_SERVER, the root window's PULSE_COOKIE,
//   /etc/machine-id, DISPLAY
#include "platform/linux/pulse/Servers.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace wendrel::pulse;

enum Flag : std::uint8_t {
    kServerSet = 1,
    kForwarded = 2,    // SSH_CONNECTION: the root window's properties are read
    kCookieNamed = 4,  // PULSE_COOKIE names the cookie file
    kXdgConfig = 8,    // XDG_CONFIG_HOME, else HOME's .config
    kNoHome = 16,
    kConfigNamed = 32,   // PULSE_CLIENTCONFIG names client.conf
    kCookieInConf = 64,  // the cookie file is the one client.conf names
    kRuntimePath = 128,  // PULSE_RUNTIME_PATH, else XDG_RUNTIME_DIR
};

std::vector<std::string> Fields(std::string_view rest) {
    std::vector<std::string> fields;
    while (fields.size() < 7) {
        const auto nul = rest.find('\0');
        fields.emplace_back(rest.substr(0, nul));
        rest = nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);
    }
    fields.emplace_back(rest);
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const std::vector<std::string> f = Fields(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const std::string& serverList = f[0];
    const std::string& conf = f[1];
    const std::string& dropIn = f[2];
    const std::string& cookie = f[3];
    const std::string& rootServer = f[4];
    const std::string& rootCookie = f[5];
    const std::string& machineId = f[6];
    const std::string& display = f[7];

    std::map<std::string, std::string> env{{"DISPLAY", display}};
    if (flags & kServerSet) env["PULSE_SERVER"] = serverList;
    if (flags & kForwarded) env["SSH_CONNECTION"] = "10.0.0.1 5000 10.0.0.2 22";
    if (flags & kCookieNamed) env["PULSE_COOKIE"] = "/c/cookie";
    if (flags & kXdgConfig) env["XDG_CONFIG_HOME"] = "/h/.config";
    if (!(flags & kNoHome)) env["HOME"] = "/h";
    if (flags & kConfigNamed) env["PULSE_CLIENTCONFIG"] = "/c/client.conf";
    if (flags & kRuntimePath)
        env["PULSE_RUNTIME_PATH"] = "/r/pulse";
    else
        env["XDG_RUNTIME_DIR"] = "/r";

    // Every place client.conf may be read from holds it, and every place a
    // cookie may be read from holds the cookie.
    auto isConf = [](const std::string& p) { return p.ends_with("/client.conf"); };
    ServerLookup lookup;
    lookup.env = [&](const char* name) -> std::optional<std::string> {
        const auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    };
    lookup.readFile = [&](const std::string& path, std::size_t max) -> std::optional<std::string> {
        const std::string* text = nullptr;
        if (isConf(path))
            text = &conf;
        else if (path.ends_with(".d/50-x.conf"))
            text = &dropIn;
        else if (path == "/etc/machine-id")
            text = &machineId;
        else if (path.find("cookie") != std::string::npos && (!(flags & kCookieInConf) || path.ends_with("cookie")))
            text = &cookie;
        if (!text) return std::nullopt;
        return text->substr(0, max);  // as the real reader: at most max bytes
    };
    lookup.listFolder = [&](const std::string& folder) -> std::vector<std::string> {
        if (folder.ends_with("client.conf.d")) return {"50-x.conf", "x.conf.bak", ".", "..", ".conf"};
        return {};
    };
    lookup.rootProperty = [&](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "PULSE_SERVER") return rootServer;
        if (std::string_view(name) == "PULSE_COOKIE") return rootCookie;
        return std::nullopt;
    };

    const ServerChoice choice = ChooseServers(lookup);
    for (const ServerAddress& a : choice.servers)
        if (a.where.empty() || (a.kind != ServerAddress::Kind::Unix && a.port == 0)) std::abort();

    // Each entry of the list alone, as written, with and without a machine id.
    std::string_view rest = serverList;
    for (int i = 0; i < 16 && !rest.empty(); ++i) {
        const auto space = rest.find(' ');
        ParseServer(rest.substr(0, space), machineId);
        ParseServer(rest.substr(0, space), {});
        rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    }
    return 0;
}
