"""A minimal StatusNotifierItem: a plain magenta square registered with the
session's StatusNotifierWatcher, with a menu of About, Help, a separator and
Exit.  It shows that the host under test (waybar's tray) takes items, passes
the wheel on and shows and drives a menu, whatever the program under test
does.  Prints "scroll DELTA ORIENTATION" for each Scroll call and "clicked
LABEL" for each menu entry chosen.

Runs on Debian's /usr/bin/python3 with python3-dbus and python3-gi.
"""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

ITEM = "org.kde.StatusNotifierItem"
PATH = "/StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
MENU_PATH = "/MenuBar"
SIZE = 22
ENTRIES = {1: {"label": "About"}, 2: {"label": "Help"}, 3: {"type": "separator"}, 4: {"label": "Exit"}}


class Menu(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, MENU_PATH)

    @staticmethod
    def node(id_):
        if id_ == 0:
            props = {"children-display": "submenu"}
            children = [Menu.node(i) for i in ENTRIES]
        else:
            props = dict(ENTRIES[id_])
            children = []
        return dbus.Struct((dbus.Int32(id_), dbus.Dictionary(props, signature="sv"),
                            dbus.Array(children, signature="v")), signature="ia{sv}av")

    @dbus.service.method(MENU, in_signature="iias", out_signature="u(ia{sv}av)")
    def GetLayout(self, parent, depth, names):
        return dbus.UInt32(1), Menu.node(parent)

    @dbus.service.method(MENU, in_signature="aias", out_signature="a(ia{sv})")
    def GetGroupProperties(self, ids, names):
        return dbus.Array([dbus.Struct((dbus.Int32(i), dbus.Dictionary(ENTRIES[i], signature="sv")))
                           for i in ids if i in ENTRIES], signature="(ia{sv})")

    @dbus.service.method(MENU, in_signature="isvu")
    def Event(self, id_, event, data, timestamp):
        if event == "clicked" and id_ in ENTRIES:
            print("clicked", ENTRIES[id_].get("label"), flush=True)

    @dbus.service.method(MENU, in_signature="a(isvu)", out_signature="ai")
    def EventGroup(self, events):
        for id_, event, data, timestamp in events:
            self.Event(id_, event, data, timestamp)
        return dbus.Array([i for i, _, _, _ in events if i not in ENTRIES], signature="i")

    @dbus.service.method(MENU, in_signature="i", out_signature="b")
    def AboutToShow(self, id_):
        return False

    @dbus.service.method(MENU, in_signature="ai", out_signature="aiai")
    def AboutToShowGroup(self, ids):
        return dbus.Array([], signature="i"), dbus.Array([], signature="i")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Version": dbus.UInt32(3), "TextDirection": "ltr", "Status": "normal",
                "IconThemePath": dbus.Array([], signature="s")}

    @dbus.service.signal(MENU, signature="ui")
    def LayoutUpdated(self, revision, parent):
        pass


class Item(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        pixels = bytes([255, 255, 0, 255]) * (SIZE * SIZE)  # ARGB, network order
        self.props = {
            "Category": "ApplicationStatus",
            "Id": "wendrel-sni-probe",
            "Title": "probe",
            "Status": "Active",
            "IconName": "",
            "IconPixmap": dbus.Array([dbus.Struct((SIZE, SIZE, dbus.ByteArray(pixels)))], signature="(iiay)"),
            "ItemIsMenu": False,
            "Menu": dbus.ObjectPath(MENU_PATH),
        }

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if name not in self.props:
            raise dbus.exceptions.DBusException("no property " + name, name="org.freedesktop.DBus.Error.InvalidArgs")
        return self.props[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props

    @dbus.service.method(ITEM, in_signature="is")
    def Scroll(self, delta, orientation):
        print("scroll", delta, orientation, flush=True)

    @dbus.service.method(ITEM, in_signature="ii")
    def Activate(self, x, y):
        print("activate", flush=True)

    @dbus.service.method(ITEM, in_signature="ii")
    def SecondaryActivate(self, x, y):
        print("secondary", flush=True)

    @dbus.service.method(ITEM, in_signature="ii")
    def ContextMenu(self, x, y):
        print("context-menu", flush=True)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = "org.kde.StatusNotifierItem-%d-1" % os.getpid()
    keep = dbus.service.BusName(name, bus)
    item = Item(bus)
    menu = Menu(bus)
    watcher = bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
    watcher.RegisterStatusNotifierItem(name, dbus_interface="org.kde.StatusNotifierWatcher")
    print("registered", name, flush=True)
    GLib.MainLoop().run()
    del keep, item, menu


if __name__ == "__main__":
    sys.exit(main())
