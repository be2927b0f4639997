// Plays the sound server: the fuzzer's bytes are what the server writes
// down the socket, fed through the client's whole state machine (Link under
// MasterVolume) from the greeting on: replies to the greeting, errors,
// subscription events, descriptions of sinks, frames of other channels,
// frames cut short, a server that hangs up and one that comes back.
//
// Only the public face is used (the constructor, Read, Write, Flush and the
// loop's PollFd, PollEvents, OnPoll), so the target does not care how the
// connection is built inside.  The client connects to a Unix socket this
// process listens on, made once; nothing sleeps: poll() with no wait, as
// the peer's bytes are in the socket before the client is asked to read.
//
// The input is a run of chunks:
//   control byte, length (2 bytes, big-endian), that many bytes
// The bytes are written as the server's; then the client runs until quiet.
// The control byte's low bits ask the program for a read (1), a write (2)
// or both (3) after that; bit 7 hangs up the server's end.  A length past
// the end takes what is left.
#include "platform/linux/pulse/MasterVolume.h"

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace wendrel::pulse;
using wendrel::plat::Fd;

// The listening socket, in a folder of its own, for the process's life.
struct Listener {
    std::string folder, path;
    Fd fd;
    Listener() {
        char dir[] = "/tmp/wendrel-fuzz-pulse-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        folder = dir;
        path = folder + "/native";
        fd = Fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path.c_str());
        if (bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd.get(), 16) != 0) std::abort();
    }
    ~Listener() {
        fd.Reset();
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
};

Listener& TheListener() {
    static Listener listener;
    return listener;
}

// The server's end of the client's newest connection.
class Server {
public:
    // Takes a connection the client has made since, in place of the old one.
    void Accept() {
        for (;;) {
            const int fd = accept4(TheListener().fd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            conn_ = Fd(fd);
        }
    }
    // What the client wrote is read and dropped: the requests' tags are
    // known (numbered from 0 in the order sent), the bytes are not needed.
    void Drain() {
        std::uint8_t sink[8192];
        while (conn_.get() >= 0 && recv(conn_.get(), sink, sizeof sink, MSG_DONTWAIT) > 0) {
        }
    }
    // Writes what the socket takes now; false when it is full or gone.
    std::size_t WriteSome(const std::uint8_t* data, std::size_t size) {
        if (conn_.get() < 0) return 0;
        const ssize_t n = send(conn_.get(), data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    void HangUp() { conn_.Reset(); }
    bool Open() const { return conn_.get() >= 0; }

private:
    Fd conn_;
};

// Runs the client until it has nothing more to do (bounded: a client that
// kept finding work would be a fault of its own, shown as a timeout).
void RunUntilQuiet(MasterVolume& volume, Server& server, std::uint64_t& nowMs) {
    for (int round = 0; round < 1000; ++round) {
        volume.Flush();
        server.Accept();
        server.Drain();
        volume.AnswerWaitMs(nowMs);
        nowMs += 7;  // virtual time for the answers' wait, nothing waited for
        const int fd = volume.PollFd();
        if (fd < 0) return;
        pollfd p{fd, volume.PollEvents(), 0};
        if (poll(&p, 1, 0) <= 0 || p.revents == 0) return;
        volume.OnPoll(p.revents);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = TheListener().path;
    std::uint64_t nowMs = 0;
    Server server;
    {
        MasterVolume volume([] {}, [&path] { return ServerChoice{{{ServerAddress::Kind::Unix, path}}, {}}; });
        wendrel::plat::VolumeLevel level;
        volume.Read(level);  // connects, and sends the greeting
        RunUntilQuiet(volume, server, nowMs);

        std::size_t at = 0;
        while (at < size) {
            const std::uint8_t control = data[at++];
            std::size_t length = 0;
            for (int i = 0; i < 2 && at < size; ++i) length = length << 8 | data[at++];
            length = std::min(length, size - at);
            const std::uint8_t* chunk = data + at;
            at += length;
            // Written as far as the client reads it: a chunk larger than
            // the socket holds goes in parts.
            for (std::size_t sent = 0; sent < length && server.Open();) {
                const std::size_t n = server.WriteSome(chunk + sent, length - sent);
                sent += n;
                RunUntilQuiet(volume, server, nowMs);
                if (n == 0 && volume.PollFd() < 0) break;  // the client is gone: the rest is unread
            }
            RunUntilQuiet(volume, server, nowMs);
            if (control & 1) volume.Read(level);
            if (control & 2) volume.Write(0x01000100u * (control >> 2 & 0x1F) + control);
            if (control & 0x80) server.HangUp();
            RunUntilQuiet(volume, server, nowMs);
        }
    }
    server.Accept();  // a connection the last read made, left unanswered
    return 0;
}
