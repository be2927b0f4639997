#!/usr/bin/python3
"""The D-Bus side of the status-notifier tests: a small watcher, and a host's
calls on the item it knows of.

  sni.py watcher LOG [nohost]
                            own org.kde.StatusNotifierWatcher until killed;
                            every registration and every item that goes is
                            a line in LOG ("registered NAME SECONDS" /
                            "gone NAME SECONDS", seconds since the epoch),
                            so is every answer to a Get of
                            IsStatusNotifierHostRegistered, once it has gone
                            to the bus ("answered SENDER VALUE"), and every
                            host that registers ("host NAME SECONDS"); with
                            nohost no host is registered until one does
  sni.py host               registers a host with the watcher
  sni.py ping NAME          a call on NAME's /StatusNotifierItem, answered
                            whether or not it shows: once it returns, NAME
                            has handled every message that reached it
                            before
  sni.py items              the registered items, one a line
  sni.py props              checks the item's properties (exit 1 if wrong)
  sni.py activate X Y | context X Y | scroll DELTA [ORIENTATION]
  sni.py secondary X Y      SecondaryActivate (a host's middle click); then
                            waits (at most 5 s) for the item's NewToolTip and
                            prints its ToolTip's title and text, "TITLE|TEXT"
  sni.py tip                the ToolTip's "TITLE|TEXT" now
  sni.py iconnews SECONDS CMD...
                            runs CMD, counts the item's NewIcon signals for
                            SECONDS, then prints "COUNT DIGEST": the count,
                            and a digest of every IconPixmap picture as the
                            item gives them now
  sni.py layout             the menu's labels as the host sees them
  sni.py click LABEL        a "clicked" event on the menu item with LABEL
  sni.py abuse              malformed calls: each must get a D-Bus error
  sni.py flood METHOD SECONDS RATE [answers]
                            calls METHOD (Scroll, Activate, ContextMenu,
                            SecondaryActivate, Get, GetAll, GetLayout, Event,
                            AboutToShow) RATE times a second for SECONDS,
                            asking no answers (or asking them and never
                            reading one), as a hostile peer may; then prints
                            "sent N answer MS": how long the item took to
                            answer the next call

Runs with Debian's python3 and python3-dbus / python3-gi, on the bus that
DBUS_SESSION_BUS_ADDRESS names.
"""
import re
import sys
import time

import dbus
import dbus.service

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPS = "org.freedesktop.DBus.Properties"


def run_watcher(log_path, hosts_needed=False):
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    log = open(log_path, "a", buffering=1)

    class Watcher(dbus.service.Object):
        def __init__(self):
            super().__init__(bus, "/StatusNotifierWatcher")
            self.items = {}  # service string -> owning bus name
            self.hosts = set()

        def host_registered(self):
            return bool(self.hosts) or not hosts_needed

        @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
        def RegisterStatusNotifierItem(self, service, sender=None):
            name = service if not service.startswith("/") else sender
            self.items[str(service)] = str(name)
            log.write("registered %s %.3f\n" % (service, time.time()))
            self.StatusNotifierItemRegistered(service)

        @dbus.service.method(WATCHER, in_signature="s", out_signature="")
        def RegisterStatusNotifierHost(self, service):
            self.hosts.add(str(service))
            log.write("host %s %.3f\n" % (service, time.time()))
            self.StatusNotifierHostRegistered()

        @dbus.service.signal(WATCHER, signature="")
        def StatusNotifierHostRegistered(self):
            pass

        @dbus.service.signal(WATCHER, signature="s")
        def StatusNotifierItemRegistered(self, service):
            pass

        @dbus.service.signal(WATCHER, signature="s")
        def StatusNotifierItemUnregistered(self, service):
            pass

        @dbus.service.method(PROPS, in_signature="ss", out_signature="v", sender_keyword="sender",
                             async_callbacks=("reply", "error"))
        def Get(self, interface, prop, sender=None, reply=None, error=None):
            value = self.GetAll(interface)[prop]
            reply(value)
            if prop == "IsStatusNotifierHostRegistered":
                bus.flush()  # on its way before the log says so
                log.write("answered %s %s\n" % (sender, bool(value)))

        @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):
            return {
                "RegisteredStatusNotifierItems": dbus.Array(list(self.items), signature="s"),
                "IsStatusNotifierHostRegistered": dbus.Boolean(self.host_registered()),
                "ProtocolVersion": dbus.Int32(0),
            }

    watcher = Watcher()

    def owner_changed(name, old, new):
        if new:
            return
        for service, owner in list(watcher.items.items()):
            if owner == name:
                del watcher.items[service]
                log.write("gone %s %.3f\n" % (service, time.time()))
                watcher.StatusNotifierItemUnregistered(service)

    bus.add_signal_receiver(owner_changed, "NameOwnerChanged", "org.freedesktop.DBus")
    bus.request_name(WATCHER, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    log.write("watcher %.3f\n" % time.time())
    GLib.MainLoop().run()


def registered(bus):
    w = bus.get_object(WATCHER, "/StatusNotifierWatcher")
    return [str(s) for s in w.Get(WATCHER, "RegisteredStatusNotifierItems", dbus_interface=PROPS)]


def item_object(bus):
    items = registered(bus)
    if len(items) != 1:
        sys.exit("expected one registered item, the watcher knows %r" % items)
    return bus.get_object(items[0], "/StatusNotifierItem")


def menu_object(bus):
    item = item_object(bus)
    path = item.Get(ITEM, "Menu", dbus_interface=PROPS)
    return bus.get_object(item.bus_name, path)


def check_props(bus):
    item = item_object(bus)
    p = item.GetAll(ITEM, dbus_interface=PROPS)
    bad = []

    def want(name, value):
        if p.get(name) != value:
            bad.append("%s is %r, not %r" % (name, p.get(name), value))

    want("Id", "wendrel")
    want("Category", "Hardware")
    want("Title", "Wendrel")
    want("Status", "Active")
    want("ItemIsMenu", False)
    sizes = []
    for w, h, data in p.get("IconPixmap", []):
        sizes.append((int(w), int(h)))
        if len(data) != w * h * 4:
            bad.append("a %dx%d pixmap has %d bytes" % (w, h, len(data)))
        elif not any(data[i] for i in range(0, len(data), 4)):
            bad.append("the %dx%d pixmap is wholly transparent" % (w, h))
        elif all(data[i] == 255 for i in range(0, len(data), 4)):
            bad.append("the %dx%d pixmap has no transparent pixel" % (w, h))
    if sizes != [(16, 16), (22, 22), (24, 24), (32, 32), (48, 48), (64, 64)]:
        bad.append("IconPixmap sizes are %r" % sizes)
    tip = p.get("ToolTip")
    if not tip or len(tip) != 4 or str(tip[2]) != "Wendrel" or not re.fullmatch(r"\d+ %|Muted \(\d+ %\)", str(tip[3])):
        bad.append("ToolTip is %r" % (tip,))
    menu = bus.get_object(item.bus_name, p.get("Menu", "/"))
    if int(menu.Get(MENU, "Version", dbus_interface=PROPS)) < 2:
        bad.append("dbusmenu Version too low")
    if labels(bus) != ["About", "Help", "-", "Exit"]:
        bad.append("the menu is %r" % labels(bus))
    if bad:
        sys.exit("; ".join(bad))
    print("properties as expected; pixmaps %s" % sizes)


def tip_text(item):
    tip = item.Get(ITEM, "ToolTip", dbus_interface=PROPS)
    return "%s|%s" % (tip[2], tip[3])


def secondary(x, y):
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    item = item_object(bus)
    loop = GLib.MainLoop()
    told = []
    bus.add_signal_receiver(lambda: (told.append(1), loop.quit()), "NewToolTip", ITEM,
                            bus_name=item.bus_name, path="/StatusNotifierItem")
    item.SecondaryActivate(dbus.Int32(x), dbus.Int32(y), dbus_interface=ITEM)
    GLib.timeout_add(5000, loop.quit)
    loop.run()
    if not told:
        sys.exit("no NewToolTip within 5 s")
    print(tip_text(item))


def pixmap_digest(item):
    import hashlib
    digest = hashlib.sha1()
    for w, h, data in item.Get(ITEM, "IconPixmap", dbus_interface=PROPS):
        digest.update(b"%dx%d:" % (w, h))
        digest.update(bytes(data))
    return digest.hexdigest()[:16]


def iconnews(seconds, command):
    import subprocess
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    item = item_object(bus)
    told = []
    bus.add_signal_receiver(lambda: told.append(1), "NewIcon", ITEM, bus_name=item.bus_name,
                            path="/StatusNotifierItem")
    loop = GLib.MainLoop()
    # Listening before the command runs: its NewIcon cannot come too early.
    subprocess.run(command, check=True)
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()
    print("%d %s" % (len(told), pixmap_digest(item)))


def layout(bus):
    menu = menu_object(bus)
    _, root = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU)
    return [(int(c[0]), c[1]) for c in root[2]]


def labels(bus):
    out = []
    for _, props in layout(bus):
        out.append("-" if props.get("type") == "separator" else str(props.get("label")))
    return out


def click(bus, label):
    for ident, props in layout(bus):
        if props.get("label") == label:
            menu_object(bus).Event(ident, "clicked", dbus.String("", variant_level=1), dbus.UInt32(0),
                                   dbus_interface=MENU)
            return
    sys.exit("no menu item %r" % label)


def abuse(bus):
    """Calls a careless or hostile peer could make; each must be refused with
    an error, and the item must still answer afterwards."""
    item = item_object(bus)
    menu = menu_object(bus)
    name = item.bus_name

    def raw(path, iface, method, signature, *args):
        # Sent as given, whatever the object's introspection says.
        return lambda: bus.call_blocking(name, path, iface, method, signature, args, timeout=10)

    nothing = dbus.String("", variant_level=1)
    cases = [
        ("Scroll with a string delta", raw("/StatusNotifierItem", ITEM, "Scroll", "ss", "up", "vertical")),
        ("Activate with one argument", raw("/StatusNotifierItem", ITEM, "Activate", "i", 1)),
        ("ContextMenu with no arguments", raw("/StatusNotifierItem", ITEM, "ContextMenu", "")),
        ("an unknown method", raw("/StatusNotifierItem", ITEM, "Explode", "")),
        ("an unknown interface", raw("/StatusNotifierItem", "org.example.Nothing", "Activate", "ii", 1, 2)),
        ("an unknown object", raw("/Elsewhere", ITEM, "Activate", "ii", 1, 2)),
        ("an unknown property", raw("/StatusNotifierItem", PROPS, "Get", "ss", ITEM, "Nonsense")),
        ("Get with one argument", raw("/StatusNotifierItem", PROPS, "Get", "s", ITEM)),
        ("setting a property", raw("/StatusNotifierItem", PROPS, "Set", "ssv", ITEM, "Id", dbus.String("x"))),
        ("a menu event on an unknown id", raw("/MenuBar", MENU, "Event", "isvu", 9999, "clicked", nothing, 0)),
        ("a menu event on a negative id", raw("/MenuBar", MENU, "Event", "isvu", -5, "clicked", nothing, 0)),
        ("a menu event without its data", raw("/MenuBar", MENU, "Event", "is", 4, "clicked")),
        ("a layout of an unknown id", raw("/MenuBar", MENU, "GetLayout", "iias", 77, -1, [])),
        ("GetLayout with wrong types", raw("/MenuBar", MENU, "GetLayout", "sss", "0", "x", "y")),
        ("a property of an unknown id", raw("/MenuBar", MENU, "GetProperty", "is", 77, "label")),
        ("an unknown property of an item", raw("/MenuBar", MENU, "GetProperty", "is", 1, "icon-data")),
        ("AboutToShow of an unknown id", raw("/MenuBar", MENU, "AboutToShow", "i", 31337)),
    ]
    failed = []
    for what, call in cases:
        try:
            call()
            failed.append(what + " was accepted")
        except dbus.exceptions.DBusException as e:
            if e.get_dbus_name() in ("org.freedesktop.DBus.Error.NoReply",
                                     "org.freedesktop.DBus.Error.ServiceUnknown",
                                     "org.freedesktop.DBus.Error.NameHasNoOwner"):
                failed.append("%s: %s" % (what, e.get_dbus_name()))
    # An EventGroup names the unknown ids and acts on none.
    errs = menu.EventGroup(dbus.Array([(dbus.Int32(4242), "clicked", dbus.String("", variant_level=1),
                                        dbus.UInt32(0))], signature="(isvu)"), dbus_interface=MENU)
    if [int(e) for e in errs] != [4242]:
        failed.append("EventGroup's errors are %r" % errs)
    if item.Get(ITEM, "Id", dbus_interface=PROPS) != "wendrel":
        failed.append("the item no longer answers")
    if failed:
        sys.exit("; ".join(failed))
    print("%d malformed calls refused, the item still answers" % len(cases))


def flood(bus, method, seconds, rate, answers=False):
    import dbus.lowlevel

    item = item_object(bus)
    name = item.bus_name
    menu = str(item.Get(ITEM, "Menu", dbus_interface=PROPS))
    calls = {
        "Scroll": ("/StatusNotifierItem", ITEM, "is", lambda i: (dbus.Int32(2**31 - 1 if i % 2 else -2**31), "vertical")),
        "Activate": ("/StatusNotifierItem", ITEM, "ii", lambda i: (dbus.Int32(5), dbus.Int32(5))),
        "ContextMenu": ("/StatusNotifierItem", ITEM, "ii", lambda i: (dbus.Int32(5), dbus.Int32(5))),
        "SecondaryActivate": ("/StatusNotifierItem", ITEM, "ii", lambda i: (dbus.Int32(5), dbus.Int32(5))),
        "Get": ("/StatusNotifierItem", PROPS, "ss", lambda i: (ITEM, "IconPixmap")),
        "GetAll": ("/StatusNotifierItem", PROPS, "s", lambda i: (ITEM,)),
        "GetLayout": (menu, MENU, "iias", lambda i: (dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"))),
        "Event": (menu, MENU, "isvu", lambda i: (dbus.Int32(1), "hovered", dbus.String("", variant_level=1),
                                                 dbus.UInt32(0))),
        "AboutToShow": (menu, MENU, "i", lambda i: (dbus.Int32(0),)),
    }
    path, iface, signature, args = calls[method]
    member = method
    sent = 0
    start = time.monotonic()
    while True:
        elapsed = time.monotonic() - start
        if elapsed >= seconds:
            break
        due = int(elapsed * rate) + 1
        while sent < due:
            m = dbus.lowlevel.MethodCallMessage(name, path, iface, member)
            m.append(*args(sent), signature=signature)
            m.set_no_reply(not answers)
            bus.send_message(m)
            sent += 1
        bus.flush()
        time.sleep(0.001)
    asked = time.monotonic()
    item.Get(ITEM, "Id", dbus_interface=PROPS, timeout=60)
    print("sent %d answer %d" % (sent, (time.monotonic() - asked) * 1000))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "watcher":
        return run_watcher(args[0], args[1:] == ["nohost"])
    if cmd == "secondary":
        return secondary(int(args[0]), int(args[1]))
    if cmd == "iconnews":
        return iconnews(float(args[0]), args[1:])
    bus = dbus.SessionBus()
    if cmd == "items":
        print("\n".join(registered(bus)))
    elif cmd == "props":
        check_props(bus)
    elif cmd in ("activate", "context"):
        getattr(item_object(bus), "Activate" if cmd == "activate" else "ContextMenu")(
            dbus.Int32(int(args[0])), dbus.Int32(int(args[1])), dbus_interface=ITEM)
    elif cmd == "scroll":
        item_object(bus).Scroll(dbus.Int32(int(args[0])), args[1] if len(args) > 1 else "vertical",
                                dbus_interface=ITEM)
    elif cmd == "host":
        w = bus.get_object(WATCHER, "/StatusNotifierWatcher")
        w.RegisterStatusNotifierHost("org.kde.StatusNotifierHost-test", dbus_interface=WATCHER)
    elif cmd == "ping":
        bus.get_object(args[0], "/StatusNotifierItem").Get(ITEM, "Id", dbus_interface=PROPS)
    elif cmd == "tip":
        print(tip_text(item_object(bus)))
    elif cmd == "layout":
        print("\n".join(labels(bus)))
    elif cmd == "click":
        click(bus, args[0])
    elif cmd == "abuse":
        abuse(bus)
    elif cmd == "flood":
        flood(bus, args[0], float(args[1]), float(args[2]), args[3:] == ["answers"])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
