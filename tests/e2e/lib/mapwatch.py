#!/usr/bin/python3
"""Tells which top-level windows of an X display are mapped and unmapped.

  mapwatch.py LOG

Selects SubstructureNotify on the root of $DISPLAY, writes "ready" to LOG
once the X server has taken that, then one line an event:

  map 0xID NAME      a child of the root was mapped (NAME: its WM_NAME, or -)
  unmap 0xID NAME    it was unmapped again

The program's level window is named WendrelForm: its start-up show is a map
of it, its start-up hide the unmap that follows (tests/e2e/lib/startup.sh).
Ends by itself when the display goes.  Debian's python3-xlib.
"""
import sys

from Xlib import X, display, error


def main():
    log = open(sys.argv[1], "a", buffering=1)
    d = display.Display()
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    log.write("ready\n")
    names = {}
    while True:
        e = d.next_event()
        if e.type == X.MapNotify:
            try:
                name = e.window.get_wm_name()
            except error.XError:
                name = None  # gone again already
            if isinstance(name, bytes):
                name = name.decode("latin-1")
            names[e.window.id] = (name or "-").replace(" ", "_")
            log.write("map 0x%x %s\n" % (e.window.id, names[e.window.id]))
        elif e.type == X.UnmapNotify:
            log.write("unmap 0x%x %s\n" % (e.window.id, names.get(e.window.id, "-")))
        elif e.type == X.DestroyNotify:
            names.pop(e.window.id, None)


if __name__ == "__main__":
    try:
        main()
    except (error.ConnectionClosedError, BrokenPipeError, KeyboardInterrupt):
        pass
