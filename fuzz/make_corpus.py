#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (fuzz/corpus/<target>/): small valid
inputs, each what a real peer sends, so the fuzzers start past the first
checks.  The bytes are written out here by hand, like the unit tests'
ServerBytes.h, not made by our own writers.  Run it again after changing a
target's input layout; the skin's seeds include res/skin.bmp itself."""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- the sound server's values, tagged as on the wire

def u32(v): return b"L" + struct.pack(">I", v)
def s(text): return b"t" + text.encode() + b"\0"
def sample(): return b"a\x03\x02" + struct.pack(">I", 48000)
def cmap(*positions): return b"m" + bytes([len(positions), *positions])
def volumes(*values): return b"v" + bytes([len(values)]) + b"".join(struct.pack(">I", v) for v in values)
def boolean(v): return b"1" if v else b"0"


REPLY, ERROR, EVENT = 2, 0, 66
EVENT_TAG = 0xFFFFFFFF


def frame(command, tag, body=b"", channel=0xFFFFFFFF):
    payload = u32(command) + u32(tag) + body
    return struct.pack(">IIIII", len(payload), channel, 0, 0, 0) + payload


def server_info(sink="speakers"):
    return s("pulseaudio") + s("16.1") + s("user") + s("host") + sample() + s(sink) + s("mic") + u32(1)


def sink_info(volume=0x8000, positions=(1, 2), name="speakers", mute=False):
    return (u32(4) + s(name) + s("Speakers") + sample() + cmap(*positions) + u32(0xFFFFFFFF) +
            volumes(*[volume] * len(positions)) + boolean(mute))


def chunk(data, control=0):
    return bytes([control]) + struct.pack(">H", len(data)) + data


# Tags go from 0 in the order the client asks: AUTH 0, SET_CLIENT_NAME 1,
# SUBSCRIBE 2, GET_SERVER_INFO 3, then GET_SINK_INFO 4, ...
greeting = frame(REPLY, 0, u32(35)) + frame(REPLY, 1, u32(5))
described = greeting + frame(REPLY, 2) + frame(REPLY, 3, server_info()) + frame(REPLY, 4, sink_info())
put("fuzz_pulse_stream", "session",
    chunk(described) + chunk(frame(EVENT, EVENT_TAG, u32(0x10) + u32(4)), control=2) +
    chunk(frame(REPLY, 5, sink_info(0x9000)) + frame(REPLY, 6) + frame(REPLY, 7, sink_info(0x9000))))
put("fuzz_pulse_stream", "greeting_in_parts", chunk(greeting[:7]) + chunk(greeting[7:30]) + chunk(greeting[30:]))
put("fuzz_pulse_stream", "auth_refused", chunk(frame(ERROR, 0, u32(5))))
put("fuzz_pulse_stream", "old_server", chunk(frame(REPLY, 0, u32(12))))
put("fuzz_pulse_stream", "hang_up_and_back",
    chunk(described, control=0x80) + chunk(b"", control=1) + chunk(described, control=3))
put("fuzz_pulse_stream", "sink_removed",
    chunk(described + frame(EVENT, EVENT_TAG, u32(0x20) + u32(4)) + frame(REPLY, 5, server_info("hdmi")) +
          frame(REPLY, 6, sink_info(0x12000, positions=(0,), name="hdmi"))))
put("fuzz_pulse_stream", "write_refused",
    chunk(described, control=2) + chunk(frame(ERROR, 5, u32(5)) + frame(REPLY, 6, sink_info())))
put("fuzz_pulse_stream", "audio_frame_and_server_event",
    chunk(greeting + frame(REPLY, 2, channel=3) + frame(EVENT, EVENT_TAG, u32(0x17) + u32(0)) + frame(REPLY, 2)))

put("fuzz_pulse_replies", "auth", b"\x00" + u32(35))
put("fuzz_pulse_replies", "server_info", b"\x01" + server_info())
put("fuzz_pulse_replies", "sink_info", b"\x02" + sink_info())
put("fuzz_pulse_replies", "sink_info_surround",
    b"\x02" + sink_info(0x10000, positions=(1, 2, 3, 4, 5, 6, 7, 8)))
put("fuzz_pulse_replies", "event", b"\x03" + u32(0x10) + u32(4))
put("fuzz_pulse_replies", "values", b"\x04" + s("x") + b"N" + u32(1) + cmap(1, 2) + volumes(1, 2) + b"1")

# --- the server list, client.conf, the cookie (fields after a flags byte,
# NUL-separated: PULSE_SERVER, client.conf, drop-in, cookie, root window's
# PULSE_SERVER, root window's PULSE_COOKIE, machine id, DISPLAY)


def config(flags, *fields):
    return bytes([flags]) + b"\0".join(f if isinstance(f, bytes) else f.encode() for f in fields)


cookie = bytes((i * 37 + 11) % 255 + 1 for i in range(256))
client_conf = ("; the user's client.conf\n"
               "default-server = {abcdef0123} unix:/run/user/1000/pulse/native tcp:media.local:4713\n"
               "autospawn = no\n"
               "cookie-file = my-cookie\n"
               "auto-connect-localhost = yes # and the display's\n"
               "auto-connect-display = on\n")
put("fuzz_pulse_config", "client_conf", config(0x40, "", client_conf, "", cookie, "", "", "abcdef0123", "box:0"))
put("fuzz_pulse_config", "pulse_server",
    config(0x05, "/run/pulse/native tcp6:[::1]:4713 tcp4:127.0.0.1 [fe80::1] host:99999 unix:", "", "", cookie,
           "", "", "", ":0"))
put("fuzz_pulse_config", "forwarded",
    config(0x02, "", "", "default-server = 10.0.0.5\n", b"", "tcp:10.0.0.5:4713", cookie.hex(), "", "10.0.0.5:10"))
put("fuzz_pulse_config", "defaults", config(0x88, "", "auto-connect-localhost=1\n", "", cookie[:100], "", "", "", ""))

# --- the bus's calls: wire format (first byte even) and built (odd)


def pad(data, n):
    return data + b"\0" * (-len(data) % n)


def dbus_string(text, sig=False):
    raw = text.encode()
    return (bytes([len(raw)]) if sig else struct.pack("<I", len(raw))) + raw + b"\0"


def dbus_call(path, interface, member, signature="", body=b"", serial=7, kind=1, flags=0, sender=None):
    fields = [(1, "o", path), (3, "s", member)]
    if interface:
        fields.append((2, "s", interface))
    if sender:
        fields.append((7, "s", sender))
    if signature:
        fields.append((8, "g", signature))
    header_fields = b""
    for code, t, value in fields:
        header_fields = pad(header_fields, 8)
        header_fields += bytes([code]) + dbus_string(t, sig=True) + dbus_string(value, sig=(t == "g"))
    head = b"l" + bytes([kind, flags, 1]) + struct.pack("<III", len(body), serial, len(header_fields))
    return pad(head + header_fields, 8) + body


def i32(*values): return b"".join(struct.pack("<i", v) for v in values)


ITEM, MENU = "/StatusNotifierItem", "/MenuBar"
SNI, DBUSMENU, PROPS = "org.kde.StatusNotifierItem", "com.canonical.dbusmenu", "org.freedesktop.DBus.Properties"
wire = {
    "activate": dbus_call(ITEM, SNI, "Activate", "ii", i32(10, 20)),
    "scroll": dbus_call(ITEM, SNI, "Scroll", "is", i32(-120) + dbus_string("vertical")),
    "get_all": dbus_call(ITEM, PROPS, "GetAll", "s", dbus_string(SNI)),
    "get_tooltip": dbus_call(ITEM, PROPS, "Get", "ss", pad(dbus_string(SNI), 4) + dbus_string("ToolTip")),
    "introspect": dbus_call(MENU, "org.freedesktop.DBus.Introspectable", "Introspect"),
    "get_layout": dbus_call(MENU, DBUSMENU, "GetLayout", "iias", i32(0, -1) + struct.pack("<I", 0)),
    "event_clicked": dbus_call(MENU, DBUSMENU, "Event", "isvu",
                               i32(3) + dbus_string("clicked") + b"\x01i\0\0" + i32(0) + struct.pack("<I", 0)),
    "name_owner_changed": dbus_call("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged", "sss",
                                    pad(dbus_string("org.kde.StatusNotifierWatcher"), 4) + pad(dbus_string(""), 4) +
                                    dbus_string(":1.42"), kind=4, sender="org.freedesktop.DBus"),
}
for name, message in wire.items():
    put("fuzz_sni_dispatch", "wire_" + name, b"\x00" + message)
# Built: how (bit 0 the menu's path, bits 1-3 the interface, 0x20 no reply
# or the bus's sender, 0x40 a signal), the member, then typed arguments.
built = {
    "context_menu": bytes([0x01, 0x00, 1, 0, 3, 1, 5]),
    "scroll_vertical": bytes([0x01, 0x00, 3, 0, 0, 2, 1]),
    "menu_event_group": bytes([0x01, 0x03, 9, 7, 2, 3, 3, 1, 0, 0, 0, 0, 1, 4, 3, 4, 1, 0, 0, 0, 0]),
    "menu_get_layout": bytes([0x01, 0x03, 5, 0, 2, 0, 1, 6, 2, 5, 7]),
    "menu_about_to_show_group": bytes([0x01, 0x03, 11, 5, 3, 2, 3, 4]),
    "properties_get": bytes([0x01, 0x04, 12, 2, 14, 2, 11]),
}
for name, message in built.items():
    put("fuzz_sni_dispatch", "built_" + name, message)

# --- the desktop's settings, as a settings manager writes its property


def xsettings(settings, big=False):
    e = ">" if big else "<"

    def padded(b):
        return b + b"\0" * (-len(b) % 4)
    body = b""
    for kind, name, value in settings:
        body += struct.pack(e + "BxH", kind, len(name)) + padded(name.encode()) + struct.pack(e + "I", 1)
        if kind == 0:
            body += struct.pack(e + "i", value)
        elif kind == 1:
            body += struct.pack(e + "I", len(value)) + padded(value.encode())
        else:
            body += struct.pack(e + "HHHH", *value)
    return struct.pack(e + "B3xII", 1 if big else 0, 5, len(settings)) + body


put("fuzz_xsettings", "font_only", xsettings([(1, "Gtk/FontName", "DejaVu Serif 14")]))
put("fuzz_xsettings", "desktop_msb", xsettings([(0, "Xft/DPI", 98304), (1, "Net/ThemeName", "Adwaita"),
                                                (2, "Gtk/Color", (1, 2, 3, 65535)),
                                                (1, "Gtk/FontName", "Noto Sans Semi-Bold Italic 10.5")], big=True))
put("fuzz_xsettings", "description_px", b"Cantarell, Monospace Bold 12px")

# --- skins: the real one, and small bitmaps of the other kinds a file can be


def bmp(width, height, bpp, pixels, palette=b"", compression=0, core=False):
    if core:
        info = struct.pack("<IHHHH", 12, width, height, 1, bpp)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, compression, len(pixels), 2835, 2835,
                           len(palette) // 4, 0)
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


put("fuzz_skin", "rgb24_2x2", bmp(2, 2, 24, bytes([192, 192, 192, 0, 0, 255, 0, 0] * 2)))
put("fuzz_skin", "top_down_32", bmp(3, -2, 32, bytes(range(24))))
put("fuzz_skin", "palette_1bit", bmp(8, 2, 1, bytes([0xAA, 0, 0, 0, 0x55, 0, 0, 0]),
                                     palette=bytes([0, 0, 0, 0, 192, 192, 192, 0])))
put("fuzz_skin", "rle8", bmp(4, 2, 8, bytes([4, 1, 0, 0, 2, 0, 2, 1, 0, 1]),
                             palette=bytes([0, 0, 0, 0, 192, 192, 192, 0]), compression=1))
put("fuzz_skin", "core_header", bmp(2, 1, 24, bytes([192, 192, 192, 1, 2, 3, 0, 0]), core=True))
shutil.copy(os.path.join(HERE, "..", "res", "skin.bmp"), os.path.join(CORPUS, "fuzz_skin", "skin.bmp"))
