// A sound server played by a test over a real Unix socket in the same
// process: one listening socket and the one connection it takes, the
// requests it reads and the replies and events it sends.  Nothing waits:
// every read and write is on non-blocking sockets.
#pragma once

#include "platform/linux/Fd.h"
#include "platform/linux/pulse/Servers.h"
#include "platform/linux/pulse/Wire.h"
#include "tests/platform/linux/pulse/ServerBytes.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace wendrel::pulse::test {

using plat::Fd;

constexpr std::uint32_t kSink = 4;

struct Request {
    std::uint32_t command = 0, tag = 0;
    Bytes body;  // the values after the tag
};

// One listening socket and the one connection it takes.
class FakeServer {
public:
    // backlog: how many connections the kernel completes before one is taken.
    explicit FakeServer(int backlog = 4) {
        char dir[] = "/tmp/wendrel-pulse-XXXXXX";
        folder_ = mkdtemp(dir);
        path_ = folder_ + "/native";
        listener_ = Fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path_.c_str());
        if (bind(listener_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(listener_.get(), backlog) != 0)
            ADD_FAILURE() << "cannot listen on " << path_;
    }
    ~FakeServer() {
        unlink(path_.c_str());
        rmdir(folder_.c_str());
    }
    ServerChoice Choice() const { return {{{ServerAddress::Kind::Unix, path_}}, {}}; }

    bool Accept() {
        client_ = Fd(accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        in_.clear();
        const int on = 1;
        setsockopt(client_.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
        return client_.get() >= 0;
    }
    void Close() { client_.Reset(); }

    // The next whole request the client has sent, if any.
    std::optional<Request> Next() {
        for (;;) {
            std::uint8_t chunk[4096];
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            iovec iov{chunk, sizeof chunk};
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = recvmsg(client_.get(), &msg, MSG_DONTWAIT);
            if (n <= 0) break;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && !credentials) {
                    ucred u;
                    std::memcpy(&u, CMSG_DATA(c), sizeof u);
                    credentials = u;
                }
            in_.insert(in_.end(), chunk, chunk + n);
        }
        FrameHeader h;
        if (in_.size() < kFrameHeaderSize || !ReadFrameHeader(in_.data(), h) ||
            in_.size() < kFrameHeaderSize + h.length)
            return std::nullopt;
        Bytes payload(in_.begin() + kFrameHeaderSize, in_.begin() + kFrameHeaderSize + h.length);
        in_.erase(in_.begin(), in_.begin() + kFrameHeaderSize + h.length);
        Request r;
        PacketReader reader(payload.data(), payload.size());
        reader.U32(r.command);
        reader.U32(r.tag);
        r.body.assign(payload.begin() + 10, payload.end());
        return r;
    }
    // The next request, which must be of this command.
    Request Expect(std::uint32_t command) {
        const auto r = Next();
        if (!r) {
            ADD_FAILURE() << "no request, expected command " << command;
            return {};
        }
        EXPECT_EQ(r->command, command);
        return *r;
    }

    void Reply(std::uint32_t tag, const Body& values = {}) { Send(kCommandReply, tag, values); }
    void Refuse(std::uint32_t tag) { Send(kCommandError, tag, Body().U32(5)); }  // no such entity
    void Event(std::uint32_t type, std::uint32_t index) {
        Send(kCommandSubscribeEvent, 0xFFFFFFFF, Body().U32(type).U32(index));
    }
    // Events of each of these kinds, in turn, count times, in one write.
    void Flood(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> events, int count) {
        Bytes all;
        for (int i = 0; i < count; ++i)
            for (const auto& [type, index] : events) {
                const Bytes one = Frame(kCommandSubscribeEvent, 0xFFFFFFFF, Body().U32(type).U32(index));
                all.insert(all.end(), one.begin(), one.end());
            }
        SendRaw(all);
    }
    void SendRaw(const Bytes& b) {
        ASSERT_EQ(send(client_.get(), b.data(), b.size(), MSG_NOSIGNAL), static_cast<ssize_t>(b.size()));
    }

    // Describes the sink: index, name, description, sample format, then its
    // channels (map, owner module, volumes) and the mute flag.
    void Describe(std::uint32_t tag, const Body& channels, const char* name = "speakers", bool muted = false) {
        Reply(tag, Body().U32(kSink).Str(name).Str("Speakers").SampleFormat().Append(channels).Boolean(muted));
    }
    // A stereo sink with both channels at the volume.
    void Describe(std::uint32_t tag, std::uint32_t volume) { Describe(tag, Stereo(volume)); }
    static Body Stereo(std::uint32_t volume) {
        return Body().Map({kPositionFrontLeft, kPositionFrontRight}).U32(kInvalidIndex).Volumes({volume, volume});
    }
    static Body Mono(std::uint32_t volume) { return Body().Map({kPositionMono}).U32(kInvalidIndex).Volumes({volume}); }
    // The server info naming the default sink.
    static Body ServerInfo(const char* defaultSink) {
        return Body().Str("pulseaudio").Str("16.1").Str("u").Str("h").SampleFormat().Str(defaultSink).Str("mic").U32(1);
    }

    std::optional<ucred> credentials;

private:
    static Bytes Frame(std::uint32_t command, std::uint32_t tag, const Body& values) {
        Body frame;
        const std::size_t length = 10 + values.b.size();
        frame.Put32(static_cast<std::uint32_t>(length)).Put32(0xFFFFFFFF).Put32(0).Put32(0).Put32(0);
        frame.U32(command).U32(tag);
        frame.b.insert(frame.b.end(), values.b.begin(), values.b.end());
        return frame.b;
    }
    void Send(std::uint32_t command, std::uint32_t tag, const Body& values) { SendRaw(Frame(command, tag, values)); }

    std::string folder_, path_;
    Fd listener_, client_;
    Bytes in_;
};

}  // namespace wendrel::pulse::test
