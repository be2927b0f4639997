#!/usr/bin/python3
"""A sound server that misbehaves on purpose, for the hostile-server tests.

It speaks as much of the sound server's native protocol as the program uses:
the handshake (AUTH, SET_CLIENT_NAME), SUBSCRIBE, GET_SERVER_INFO, the info
of its one stereo sink, and SET_SINK_VOLUME, after which it tells its
subscribers that the sink changed, as a real server does.  Then, as asked:

  fakepulse.py (--unix PATH | --tcp PORT) [--log FILE] [--level-file FILE]
               [--volume PULSE] [mode...]
    --tcp 0                      any free port of 127.0.0.1; the log says which
    --level-file FILE            "WRITES LEFT RIGHT" after every SET_SINK_VOLUME
                                 (the count, and the last level in pulse units)
    --volume PULSE               the sink's level at start (default 32768)
    --flood-server-events RATE   once a client has the sink's info, RATE
    --flood-sink-events RATE       change events a second of facility
                                 "server" (or "sink"), for as long as it stays
    --stop-reading-after SECONDS after that long, a connection is no longer
                                 read (it stays open, and floods go on);
                                 SIGUSR1 does the same at once, for every
                                 connection open then
    --drop-connections           accept nothing: the listen backlog is 0 and
                                 our own connection fills it.  On TCP every
                                 further connect() then hangs (the SYN is
                                 dropped); on a Unix socket a non-blocking
                                 connect() fails at once with EAGAIN
    --malformed KIND             every connection goes wrong in one way:
      truncated        the AUTH reply's frame is cut short, then silence
      oversized        a frame header claiming 2 GiB
      wrong-tag        the server info with a number where a string goes
      unknown-tag      an event whose value has a type no server knows
      auth-error       an ERROR reply to AUTH (access denied)
      version-0        AUTH answered with protocol version 0
      version-1000     AUTH answered with protocol version 1000
      close-mid-packet half of the sink info's frame, then the socket closes
      channels-0       a sink of 0 channels
      channels-33      a sink of 33 channels (the protocol allows 32)
      volume-max       a sink at volume 0xFFFFFFFF

The log (stdout unless --log) has one line an event: "listening ADDRESS",
"connection N", "ready N", "flood N", "flooded N EVENTS" (each time another
100,000 events of the flood have gone to connection N), "stopped reading
N", "write N L R", "info N" (the sink's info sent to N; not while
flooding, when that comes too often to tell) and "closed N".  SIGTERM ends
it cleanly.  Python's standard library only.
"""
import argparse
import os
import selectors
import signal
import socket
import struct
import sys
import time

# Commands and the other numbers of the protocol.
ERROR, REPLY, AUTH, SET_CLIENT_NAME = 0, 2, 8, 9
GET_SERVER_INFO, GET_SINK_INFO, SUBSCRIBE, SET_SINK_VOLUME, SUBSCRIBE_EVENT = 20, 21, 35, 36, 66
EVENT_TAG = INVALID = 0xFFFFFFFF
CHANGE, FACILITY_SINK, FACILITY_SERVER = 0x10, 0, 7
ERR_ACCESS, ERR_COMMAND, ERR_NOENTITY = 1, 2, 5
PACKET_CHANNEL = 0xFFFFFFFF
SINK_NAME, SINK_INDEX = "fake_sink", 0
FRONT_LEFT, FRONT_RIGHT = 1, 2

OUT_CAP = 4 << 20  # what we queue for one client before we stop reading it, like a real server
FLOOD_TICK = 0.01
EVENT_SIZE = 40  # one subscription event on the wire: a 20-byte frame header and four tagged numbers


# ---- values as they go on the wire -------------------------------------

def u32(v):
    return b"L" + struct.pack(">I", v)


def string(s):
    return b"N" if s is None else b"t" + s.encode() + b"\0"


def sample(channels):
    return b"a" + struct.pack(">BBI", 3, channels & 0xFF, 48000)


def channel_map(positions):
    return b"m" + bytes([len(positions)]) + bytes(positions)


def volumes(values):
    return b"v" + bytes([len(values)]) + b"".join(struct.pack(">I", v) for v in values)


def frame(payload):
    return struct.pack(">IIIII", len(payload), PACKET_CHANNEL, 0, 0, 0) + payload


def packet(command, tag, body=b""):
    return frame(u32(command) + u32(tag) + body)


class Reader:
    """The values of a request, read in order; None once one is not there."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("short")
        chunk = self.data[self.at:self.at + n]
        self.at += n
        return chunk

    def u32(self):
        if self.take(1) != b"L":
            raise ValueError("not a number")
        return struct.unpack(">I", self.take(4))[0]

    def string(self):
        t = self.take(1)
        if t == b"N":
            return None
        if t != b"t":
            raise ValueError("not a string")
        end = self.data.index(b"\0", self.at)
        s = self.data[self.at:end].decode(errors="replace")
        self.at = end + 1
        return s

    def volumes(self):
        if self.take(1) != b"v":
            raise ValueError("not volumes")
        n = self.take(1)[0]
        return list(struct.unpack(">%dI" % n, self.take(4 * n)))


# ---- the server --------------------------------------------------------

class Client:
    """One connection: what came in and is not read yet, what waits to go
    out, and how it is being mistreated."""

    def __init__(self, sock, number):
        self.sock, self.number = sock, number
        self.inbox = bytearray()
        self.out = bytearray()
        self.born = time.monotonic()
        self.reading = True
        self.flooding = False
        self.flood_last = 0.0
        self.flood_credit = 0.0
        self.flood_queued = 0  # flood events put in out
        self.flood_told = 0  # the last hundred thousand logged
        self.events = 0  # what the selector waits for on its socket


class Server:
    def __init__(self, args):
        self.args = args
        self.log_file = open(args.log, "a", buffering=1) if args.log else sys.stdout
        self.selector = selectors.DefaultSelector()
        self.clients = {}
        self.count = 0
        self.writes = 0
        self.level = [args.volume, args.volume]
        self.running = True
        self.stop_now = False
        self.keep = []  # our own connection that fills the backlog

    def log(self, text):
        self.log_file.write(text + "\n")
        self.log_file.flush()

    # -- listening

    def listen(self):
        a = self.args
        if a.unix:
            try:
                os.unlink(a.unix)
            except FileNotFoundError:
                pass
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sock.bind(a.unix)
            where = "unix:" + a.unix
        else:
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            sock.bind(("127.0.0.1", a.tcp))
            where = "tcp:127.0.0.1:%d" % sock.getsockname()[1]
        self.listener = sock
        if a.drop_connections:
            # A backlog of 0 still queues one connection: ours takes it, and
            # nobody ever accepts it.
            sock.listen(0)
            filler = socket.socket(sock.family, socket.SOCK_STREAM)
            filler.connect(sock.getsockname())
            self.keep.append(filler)
        else:
            sock.listen(16)
            sock.setblocking(False)
            self.selector.register(sock, selectors.EVENT_READ, None)
        self.log("listening " + where)

    def accept(self):
        try:
            sock, _ = self.listener.accept()
        except BlockingIOError:
            return
        sock.setblocking(False)
        self.count += 1
        c = Client(sock, self.count)
        self.clients[sock] = c
        self.selector.register(sock, selectors.EVENT_READ, c)
        c.events = selectors.EVENT_READ
        self.log("connection %d" % c.number)

    def close(self, c):
        if c.sock not in self.clients:
            return
        if c.events:
            self.selector.unregister(c.sock)
        del self.clients[c.sock]
        c.sock.close()
        self.log("closed %d" % c.number)

    # -- input and output

    def send(self, c, data):
        c.out += data
        self.flush(c)

    def flush(self, c):
        if c.out:
            try:
                n = c.sock.send(c.out)
                del c.out[:n]
            except BlockingIOError:
                pass
            except OSError:
                self.close(c)
                return
        self.watch(c)

    def watch(self, c):
        """What the selector waits for on the client: input while we read
        it and our output is not piling up, room while output waits."""
        if c.sock not in self.clients:
            return
        events = (selectors.EVENT_READ if c.reading and len(c.out) < OUT_CAP else 0) | \
                 (selectors.EVENT_WRITE if c.out else 0)
        if events == c.events:
            return
        if not events:
            self.selector.unregister(c.sock)
        elif not c.events:
            self.selector.register(c.sock, events, c)
        else:
            self.selector.modify(c.sock, events, c)
        c.events = events

    def receive(self, c):
        try:
            data = c.sock.recv(65536)
        except BlockingIOError:
            return
        except OSError:
            data = b""
        if not data:
            self.close(c)
            return
        c.inbox += data
        at = 0
        while len(c.inbox) - at >= 20 and c.sock in self.clients:
            length, channel = struct.unpack_from(">II", c.inbox, at)
            if len(c.inbox) - at - 20 < length:
                break
            payload = bytes(c.inbox[at + 20:at + 20 + length])
            at += 20 + length
            if channel == PACKET_CHANNEL:
                self.request(c, payload)
        del c.inbox[:at]

    # -- requests

    def request(self, c, payload):
        r = Reader(payload)
        try:
            command, tag = r.u32(), r.u32()
        except ValueError:
            self.close(c)
            return
        bad = self.args.malformed
        if command == AUTH:
            self.auth(c, tag, bad)
        elif command == SET_CLIENT_NAME:
            self.send(c, packet(REPLY, tag, u32(c.number)))
        elif command == SUBSCRIBE:
            self.send(c, packet(REPLY, tag))
            self.log("ready %d" % c.number)
            if bad == "unknown-tag":
                self.send(c, frame(u32(SUBSCRIBE_EVENT) + u32(EVENT_TAG) + b"?" + struct.pack(">I", 0x17)))
        elif command == GET_SERVER_INFO:
            self.send(c, packet(REPLY, tag, self.server_info(bad)))
        elif command == GET_SINK_INFO:
            self.sink_info(c, tag, r, bad)
        elif command == SET_SINK_VOLUME:
            self.set_volume(c, tag, r)
        else:
            self.send(c, packet(ERROR, tag, u32(ERR_COMMAND)))

    def auth(self, c, tag, bad):
        if bad == "auth-error":
            self.send(c, packet(ERROR, tag, u32(ERR_ACCESS)))
        elif bad == "truncated":
            whole = packet(REPLY, tag, u32(35))
            self.send(c, whole[:len(whole) - 3])
        elif bad == "oversized":
            self.send(c, struct.pack(">IIIII", 0x7FFFFFF0, PACKET_CHANNEL, 0, 0, 0) + u32(REPLY) + u32(tag))
        else:
            version = {"version-0": 0, "version-1000": 1000}.get(bad, 35)
            self.send(c, packet(REPLY, tag, u32(version)))

    def server_info(self, bad):
        sink = u32(7) if bad == "wrong-tag" else string(SINK_NAME)
        return (string("pulseaudio") + string("16.1") + string("fake") + string("localhost") + sample(2) +
                sink + string(None) + u32(0x12345678) + channel_map([FRONT_LEFT, FRONT_RIGHT]))

    def sink_info(self, c, tag, r, bad):
        try:
            index, name = r.u32(), r.string()
        except ValueError:
            self.send(c, packet(ERROR, tag, u32(ERR_COMMAND)))
            return
        if index != SINK_INDEX and name != SINK_NAME:
            self.send(c, packet(ERROR, tag, u32(ERR_NOENTITY)))
            return
        positions, levels = [FRONT_LEFT, FRONT_RIGHT], list(self.level)
        if bad == "channels-0":
            positions, levels = [], []
        elif bad == "channels-33":
            positions, levels = [FRONT_LEFT, FRONT_RIGHT] + [3] * 31, levels + [levels[1]] * 31
        elif bad == "volume-max":
            levels = [0xFFFFFFFF, 0xFFFFFFFF]
        body = (u32(SINK_INDEX) + string(SINK_NAME) + string("A sink that misbehaves") + sample(len(positions)) +
                channel_map(positions) + u32(INVALID) + volumes(levels) + b"0" + u32(1) +
                string(SINK_NAME + ".monitor"))
        whole = packet(REPLY, tag, body)
        if bad == "close-mid-packet":
            self.send(c, whole[:len(whole) // 2])
            self.close(c)
            return
        self.send(c, whole)
        if not (self.args.flood_server_events or self.args.flood_sink_events):
            self.log("info %d" % c.number)
        elif not c.flooding:
            # The flood starts once the client knows the level, so that a
            # test knows what its steps go on from.
            c.flooding = True
            c.flood_last = time.monotonic()
            self.log("flood %d" % c.number)

    def set_volume(self, c, tag, r):
        try:
            r.u32()
            r.string()
            values = r.volumes()
        except ValueError:
            self.send(c, packet(ERROR, tag, u32(ERR_COMMAND)))
            return
        if not values:
            self.send(c, packet(ERROR, tag, u32(ERR_COMMAND)))
            return
        self.level = [values[0], values[1 if len(values) > 1 else 0]]
        self.writes += 1
        self.log("write %d %d %d" % (c.number, self.level[0], self.level[1]))
        if self.args.level_file:
            part = self.args.level_file + ".part"
            with open(part, "w") as f:
                f.write("%d %d %d\n" % (self.writes, self.level[0], self.level[1]))
            os.replace(part, self.args.level_file)
        self.send(c, packet(REPLY, tag))
        change = packet(SUBSCRIBE_EVENT, EVENT_TAG, u32(CHANGE | FACILITY_SINK) + u32(SINK_INDEX))
        for other in list(self.clients.values()):
            self.send(other, change)

    # -- floods and stops, on a tick

    def tick(self):
        now = time.monotonic()
        a = self.args
        stop_now, self.stop_now = self.stop_now, False
        for c in list(self.clients.values()):
            due = a.stop_reading_after is not None and now - c.born >= a.stop_reading_after
            if c.reading and (due or stop_now):
                c.reading = False
                self.log("stopped reading %d" % c.number)
                self.watch(c)
        for c in list(self.clients.values()):
            if not c.flooding:
                continue
            c.flood_credit += (now - c.flood_last) * ((a.flood_server_events or 0) + (a.flood_sink_events or 0))
            c.flood_last = now
            n = int(c.flood_credit)
            c.flood_credit -= n
            # What the client does not take in time is dropped, not kept:
            # the flood measures the client, not our memory.
            if n and len(c.out) < OUT_CAP:
                self.send(c, self.flood_events(n))
                c.flood_queued += n
            # What has left for the client: what was queued, less what waits
            # in out (nearly all of it flood events).
            gone = (c.flood_queued - len(c.out) // EVENT_SIZE) // 100000
            if gone > c.flood_told:
                c.flood_told = gone
                self.log("flooded %d %d" % (c.number, gone * 100000))

    def flood_events(self, n):
        a = self.args
        server = packet(SUBSCRIBE_EVENT, EVENT_TAG, u32(CHANGE | FACILITY_SERVER) + u32(INVALID))
        sink = packet(SUBSCRIBE_EVENT, EVENT_TAG, u32(CHANGE | FACILITY_SINK) + u32(SINK_INDEX))
        if a.flood_server_events and a.flood_sink_events:
            half = n // 2
            return server * half + sink * (n - half)
        return (server if a.flood_server_events else sink) * n

    def run(self):
        self.listen()
        while self.running:
            for key, events in self.selector.select(FLOOD_TICK):
                c = key.data
                if c is None:
                    self.accept()
                    continue
                if events & selectors.EVENT_WRITE:
                    self.flush(c)
                if events & selectors.EVENT_READ and c.sock in self.clients and c.reading:
                    self.receive(c)
            self.tick()


def main():
    p = argparse.ArgumentParser(description="A sound server that misbehaves on purpose.")
    where = p.add_mutually_exclusive_group(required=True)
    where.add_argument("--unix")
    where.add_argument("--tcp", type=int)
    p.add_argument("--log")
    p.add_argument("--level-file")
    p.add_argument("--volume", type=int, default=32768)
    p.add_argument("--flood-server-events", type=int)
    p.add_argument("--flood-sink-events", type=int)
    p.add_argument("--stop-reading-after", type=float)
    p.add_argument("--drop-connections", action="store_true")
    p.add_argument("--malformed", choices=["truncated", "oversized", "wrong-tag", "unknown-tag", "auth-error",
                                           "version-0", "version-1000", "close-mid-packet", "channels-0",
                                           "channels-33", "volume-max"])
    args = p.parse_args()
    server = Server(args)
    signal.signal(signal.SIGTERM, lambda *_: setattr(server, "running", False))
    signal.signal(signal.SIGINT, lambda *_: setattr(server, "running", False))
    signal.signal(signal.SIGUSR1, lambda *_: setattr(server, "stop_now", True))
    try:
        server.run()
    finally:
        if args.unix:
            try:
                os.unlink(args.unix)
            except OSError:
                pass


if __name__ == "__main__":
    main()
