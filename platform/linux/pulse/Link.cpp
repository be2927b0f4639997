// The connection to the sound server (see Link.h).
#include "platform/linux/pulse/Link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace wendrel::pulse {

namespace {

constexpr std::uint32_t kEventTag = 0xFFFFFFFF;  // the tag of what the server sends unasked

// Sends as much as the socket takes now; -1 when the connection is gone.
// Never SIGPIPE: a server that went away is a state, not a reason to end.
ssize_t SendSome(int fd, const std::uint8_t* data, std::size_t size, bool withCredentials) {
    iovec iov{const_cast<std::uint8_t*>(data), size};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
    if (withCredentials) {
        // The server takes a client of its own user on these alone.
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_CREDENTIALS;
        c->cmsg_len = CMSG_LEN(sizeof(ucred));
        const ucred creds{getpid(), getuid(), getgid()};
        std::memcpy(CMSG_DATA(c), &creds, sizeof creds);
    }
    for (;;) {
        const ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

}  // namespace

Link::Link(Events events, Clock clock, Resolver resolve)
    : events_(std::move(events)), clock_(std::move(clock)), resolve_(std::move(resolve)) {
    if (!clock_) clock_ = plat::MonotonicMs;
}

Link::~Link() = default;

void Link::Connect(ServerChoice choice) {
    choice_ = std::move(choice);
    next_ = 0;
    state_ = State::Connecting;
    TryNext();
}

void Link::TryNext() {
    while (next_ < choice_.servers.size()) {
        DropAttempt();
        const ServerAddress a = choice_.servers[next_++];
        due_ = clock_() + kAttemptMs;
        if (StartConnect(a)) return;
    }
    End();
}

// Whatever the attempt before had begun goes: its socket, its lookup (whose
// thread finishes alone), the greeting and what it awaited.
void Link::DropAttempt() {
    socket_.Reset();
    lookup_.reset();
    connectPending_ = false;
    credentialsSent_ = false;
    awaited_.clear();
    out_.Clear();
    in_.clear();
    nextTag_ = 0;
    state_ = State::Connecting;
    due_ = plat::kNoDeadline;
}

// True when the attempt is made: connected already, or under way.
bool Link::StartConnect(const ServerAddress& a) {
    local_ = a.kind == ServerAddress::Kind::Unix;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (local_) {
        auto* un = reinterpret_cast<sockaddr_un*>(&address);
        if (a.where.size() >= sizeof un->sun_path) return false;
        un->sun_family = AF_UNIX;
        std::memcpy(un->sun_path, a.where.c_str(), a.where.size() + 1);
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + a.where.size() + 1);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        const std::string host =
            a.where == "localhost" ? (a.kind == ServerAddress::Kind::Tcp6 ? "::1" : "127.0.0.1") : a.where;
        if (a.kind != ServerAddress::Kind::Tcp6 && inet_pton(AF_INET, host.c_str(), &in4->sin_addr) == 1) {
            in4->sin_family = AF_INET;
            in4->sin_port = htons(a.port);
            length = sizeof(sockaddr_in);
        } else if (a.kind != ServerAddress::Kind::Tcp4 && inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) == 1) {
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(a.port);
            length = sizeof(sockaddr_in6);
        } else {
            // A name: looked up off the loop; the addresses it gives are tried next.
            lookup_ = HostLookup::Start(a, resolve_);
            return lookup_ != nullptr;
        }
    }
    socket_ = plat::Fd(socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket_.get() < 0) return false;
    if (connect(socket_.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        Connected();
        return true;
    }
    // A Unix socket whose server has a full backlog says EAGAIN: that
    // attempt is over, not under way.
    if (errno == EINPROGRESS && !local_) {
        connectPending_ = true;
        return true;
    }
    socket_.Reset();
    return false;
}

void Link::Connected() {
    state_ = State::Greeting;
    Greet();
}

// Our protocol version (with no shared memory: we send no audio), the
// cookie, then our name; the connection is ready once both are answered.
void Link::Greet() {
    PacketWriter auth(kCommandAuth);
    auth.U32(kProtocolVersion).Arbitrary(choice_.cookie.data(), choice_.cookie.size());
    Queue(
        auth, [this](bool ok, PacketReader& body) { OnAuthorized(ok, body); }, false);
}

void Link::OnAuthorized(bool ok, PacketReader& body) {
    AuthReply server;
    if (!ok || !Parse(body, server) || server.Version() < kMinServerVersion) {
        End();
        return;
    }
    // What mixers show of us, as every client tells it.
    const std::string pid = std::to_string(getpid());
    PacketWriter name(kCommandSetClientName);
    name.Properties({{"application.name", "Wendrel"},
                     {"application.icon_name", "audio-volume-high"},
                     {"application.process.id", pid.c_str()},
                     {"application.process.binary", "wendrel"}});
    // Its answer (our client's index) tells us nothing we need.
    Queue(
        name,
        [this](bool named, PacketReader&) {
            if (!named) {
                End();
                return;
            }
            state_ = State::Ready;
            due_ = plat::kNoDeadline;
            if (events_.ready) events_.ready();
        },
        false);
}

void Link::Send(PacketWriter& request, Reply reply) {
    if (state_ == State::Ready) Queue(request, std::move(reply), false);
}

void Link::SendAhead(PacketWriter& request, Reply reply) {
    if (state_ == State::Ready) Queue(request, std::move(reply), true);
}

void Link::Queue(PacketWriter& request, Reply reply, bool ahead) {
    // Past a limit the server is not taking what we send: it is left, and
    // holds nothing more of ours.
    if (awaited_.size() >= kMaxAwaited) {
        End();
        return;
    }
    const std::uint32_t tag = nextTag_++;
    if (nextTag_ == kEventTag) nextTag_ = 0;
    request.SetTag(tag);
    if (!(ahead ? out_.PutAhead(request.Bytes()) : out_.Append(request.Bytes()))) {
        End();
        return;
    }
    awaited_.emplace_back(tag, std::move(reply));
    // The greeting goes at once; other requests wait for a flush (the
    // step's own, or the loop's before it sleeps), so that those of one
    // step go out in one write.
    if (state_ != State::Ready) Flush();
}

void Link::Flush() {
    if (state_ == State::Ended || state_ == State::Connecting) return;
    while (!out_.Empty()) {
        // The first bytes on a Unix socket carry our credentials.
        const ssize_t n = SendSome(socket_.get(), out_.Unsent(), out_.UnsentSize(), local_ && !credentialsSent_);
        if (n < 0) {
            End();
            return;
        }
        if (n == 0) return;  // the socket is full: the rest goes when poll says it may
        credentialsSent_ = true;
        out_.Sent(static_cast<std::size_t>(n));
    }
}

int Link::PollFd() const { return lookup_ ? lookup_->PollFd() : socket_.get(); }

short Link::PollEvents() const {
    if (lookup_) return POLLIN;
    if (socket_.get() < 0) return 0;
    if (connectPending_) return POLLOUT;
    return static_cast<short>(POLLIN | (out_.Empty() ? 0 : POLLOUT));
}

std::uint64_t Link::Deadline() const { return due_; }

bool Link::HandleDue() {
    if (due_ == plat::kNoDeadline || clock_() < due_) return false;
    // This server did not become ready in time: the next one is tried.
    TryNext();
    return true;
}

void Link::OnPoll(short revents) {
    if (lookup_) {
        OnLookupDone();
        return;
    }
    if (socket_.get() < 0) return;
    if (connectPending_) {
        if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
        int error = 0;
        socklen_t size = sizeof error;
        connectPending_ = false;
        if (getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            TryNext();
            return;
        }
        Connected();
        return;
    }
    if (revents & POLLOUT) Flush();
    if (state_ != State::Ended && (revents & (POLLIN | POLLHUP | POLLERR))) Receive();
}

void Link::OnLookupDone() {
    std::optional<std::vector<ServerAddress>> found = lookup_->Result();
    if (!found) return;
    lookup_.reset();
    // The addresses found go before the servers still to try.
    choice_.servers.insert(choice_.servers.begin() + static_cast<std::ptrdiff_t>(next_), found->begin(), found->end());
    TryNext();
}

void Link::Receive() {
    std::uint8_t chunk[4096];
    // A server that sends faster than we read is read a piece at a time:
    // what is left stays in the socket, and poll says so again.
    for (std::size_t taken = 0; taken < kMaxReadPerPoll;) {
        const ssize_t n = recv(socket_.get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            in_.insert(in_.end(), chunk, chunk + n);
            taken += static_cast<std::size_t>(n);
            if (static_cast<std::size_t>(n) < sizeof chunk) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        End();  // closed by the server, or broken
        return;
    }
    std::size_t at = 0;
    while (state_ != State::Ended && in_.size() - at >= kFrameHeaderSize) {
        FrameHeader header;
        if (!ReadFrameHeader(in_.data() + at, header)) {
            End();
            return;
        }
        if (in_.size() - at - kFrameHeaderSize < header.length) break;
        const std::uint8_t* payload = in_.data() + at + kFrameHeaderSize;
        at += kFrameHeaderSize + header.length;
        // Audio frames belong to streams, and we open none.
        if (header.channel == kPacketChannel) Dispatch(payload, header.length);
    }
    if (state_ != State::Ended) in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(at));
}

void Link::Dispatch(const std::uint8_t* data, std::size_t size) {
    PacketReader r(data, size);
    std::uint32_t command = 0, tag = 0;
    if (!r.U32(command) || !r.U32(tag)) {
        End();
        return;
    }
    if (command == kCommandSubscribeEvent && tag == kEventTag) {
        SubscribeEvent event;
        if (!Parse(r, event)) {
            End();
            return;
        }
        if (events_.event) events_.event(event);
        return;
    }
    if (command != kCommandReply && command != kCommandError) return;  // nothing else concerns us
    const auto it = std::find_if(awaited_.begin(), awaited_.end(), [tag](const auto& a) { return a.first == tag; });
    if (it == awaited_.end()) return;
    Reply reply = std::move(it->second);
    awaited_.erase(it);
    if (reply) reply(command == kCommandReply, r);
}

void Link::End() {
    if (state_ == State::Ended) return;
    DropAttempt();
    state_ = State::Ended;
    if (events_.ended) events_.ended();
}

}  // namespace wendrel::pulse
