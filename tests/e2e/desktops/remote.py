"""What the desktop checks ask of a session over D-Bus.

    remote.py input FIFO       GNOME: a virtual pointer and keyboard through
                               mutter's RemoteDesktop API, driven by the lines
                               written to FIFO (below); prints "ready", then
                               "done N" once the N-th line has been sent on
    remote.py shot FILE        GNOME: a screenshot of the whole screen, from
                               GNOME Shell, into FILE (a PNG)
    remote.py extension on|off UUID
                               GNOME: turns a Shell extension on or off, as
                               the Extensions app does
    remote.py items            the status-notifier items the session's watcher
                               holds, one bus name a line; exits 1 when no
                               watcher runs

The lines "input" takes, one action each:

    to X Y          the pointer to X Y (relative moves from the top-left
                    corner, where it is put at the start: mutter moves a
                    virtual pointer by exactly what it is told)
    press B         button B down (1 left, 2 middle, 3 right)
    release B       button B up
    click B [N]     N clicks (default 1) of button B
    wheel N         N wheel notches, up for N > 0, down for N < 0
    smooth DY N     N smooth-scroll events of DY each (a touchpad's stream:
                    10 is one notch; down positive), then the end of it
    keys CODE...    presses the evdev key codes in turn, then releases them

Runs on Debian's /usr/bin/python3 with python3-dbus.
"""
import os
import sys

import dbus

RD = "org.gnome.Mutter.RemoteDesktop"
BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}  # BTN_LEFT, BTN_MIDDLE, BTN_RIGHT
AXIS_FINISH = 1


def pointer_input(fifo):
    bus = dbus.SessionBus()
    desktop = bus.get_object(RD, "/org/gnome/Mutter/RemoteDesktop")
    path = desktop.CreateSession(dbus_interface=RD)
    s = dbus.Interface(bus.get_object(RD, path), RD + ".Session")
    s.Start()
    x = y = 0
    s.NotifyPointerMotionRelative(-100000.0, -100000.0)
    print("ready", flush=True)
    # Read and write, so that writers may come and go without an end of file.
    lines = os.fdopen(os.open(fifo, os.O_RDWR), "r")
    done = 0
    for line in lines:
        w = line.split()
        if not w:
            continue
        if w[0] == "to":
            nx, ny = int(w[1]), int(w[2])
            s.NotifyPointerMotionRelative(float(nx - x), float(ny - y))
            x, y = nx, ny
        elif w[0] in ("press", "release"):
            s.NotifyPointerButton(BUTTONS[int(w[1])], w[0] == "press")
        elif w[0] == "click":
            for _ in range(int(w[2]) if len(w) > 2 else 1):
                s.NotifyPointerButton(BUTTONS[int(w[1])], True)
                s.NotifyPointerButton(BUTTONS[int(w[1])], False)
        elif w[0] == "wheel":
            # mutter's discrete steps count down positive
            s.NotifyPointerAxisDiscrete(dbus.UInt32(0), -int(w[1]))
        elif w[0] == "smooth":
            for _ in range(int(w[2])):
                s.NotifyPointerAxis(0.0, float(w[1]), dbus.UInt32(0))
            s.NotifyPointerAxis(0.0, 0.0, dbus.UInt32(AXIS_FINISH))
        elif w[0] == "keys":
            codes = [dbus.UInt32(int(k)) for k in w[1:]]
            for k in codes:
                s.NotifyKeyboardKeycode(k, True)
            for k in reversed(codes):
                s.NotifyKeyboardKeycode(k, False)
        done += 1
        print("done", done, flush=True)


def shot(path):
    bus = dbus.SessionBus()
    # GNOME Shell takes screenshots only for the desktop's own screenshot
    # tool: this session's bus is ours, and so is that name on it.
    bus.request_name("org.gnome.Screenshot")
    shell = bus.get_object("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot")
    ok, _ = shell.Screenshot(False, False, os.path.abspath(path), dbus_interface="org.gnome.Shell.Screenshot")
    return 0 if ok else 1


def extension(state, uuid):
    shell = dbus.SessionBus().get_object("org.gnome.Shell", "/org/gnome/Shell")
    call = "EnableExtension" if state == "on" else "DisableExtension"
    ok = getattr(shell, call)(uuid, dbus_interface="org.gnome.Shell.Extensions")
    return 0 if ok else 1


def items():
    try:
        watcher = dbus.SessionBus().get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
        names = watcher.Get("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
                            dbus_interface=dbus.PROPERTIES_IFACE)
    except dbus.exceptions.DBusException:
        return 1
    for name in names:
        print(name)
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "input":
        return pointer_input(argv[2])
    if len(argv) == 3 and argv[1] == "shot":
        return shot(argv[2])
    if len(argv) == 4 and argv[1] == "extension" and argv[2] in ("on", "off"):
        return extension(argv[2], argv[3])
    if len(argv) == 2 and argv[1] == "items":
        return items()
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
