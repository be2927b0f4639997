#!/usr/bin/python3
"""Clicks a mouse button where the pointer is, as XTest input.

  clicks.py BUTTON [COUNT [GAP_MS]]

Each press goes to the X server in one write with its release, so no client
can see the button held between them, however busy the machine is: a
program that steps while a button is held on its icon steps nothing for a
click.  (xdotool sends the two apart, and a busy machine may run the
program's timer in between.)  COUNT clicks, GAP_MS apart (default one click;
80 ms).  Debian's python3-xlib.
"""
import sys
import time

from Xlib import X, display
from Xlib.ext import xtest


def main():
    button = int(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    gap = int(sys.argv[3]) / 1000 if len(sys.argv) > 3 else 0.08
    d = display.Display()
    for i in range(count):
        if i:
            time.sleep(gap)
        xtest.fake_input(d, X.ButtonPress, button)
        xtest.fake_input(d, X.ButtonRelease, button)
        d.flush()
    d.sync()


if __name__ == "__main__":
    main()
