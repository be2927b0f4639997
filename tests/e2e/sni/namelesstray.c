/* A tray of the test's own that says nothing of itself: it owns
 * _NET_SYSTEM_TRAY_S<screen> through a bare window (no name, no class, no
 * _NET_WM_PID), as KDE Plasma's xembedsniproxy does, and announces itself
 * with the MANAGER message as every tray does.  Only the X server can tell
 * which process made that window, and /proc/PID/comm then reads the name
 * this binary was given: built as "xembedsniproxy" it stands in for the
 * proxy, copied to another name it is an ordinary tray.
 *
 *   namelesstray     prints "ready 0xWINDOW" once it owns the selection
 *                    and has said so, then "dock 0xICON" for every
 *                    SYSTEM_TRAY_REQUEST_DOCK, and embeds that icon (a
 *                    real tray's reparenting, so the icon shows docked);
 *                    "mark" when a property of its window changes (the
 *                    test sets one with xprop: the X server hands a client
 *                    its events in order, so once "mark" is printed every
 *                    request sent to the window before that is printed too)
 *
 * Exits 1 when there is no display or the selection is not to be had; runs
 * until it is stopped. */
#include <X11/Xlib.h>
#include <stdio.h>

static int ignore_error(Display *d, XErrorEvent *e) {
    /* An icon may be gone before we embed it: that ends nothing. */
    (void)d;
    (void)e;
    return 0;
}

int main(void) {
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "namelesstray: no display\n");
        return 1;
    }
    XSetErrorHandler(ignore_error);
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    char name[32];
    snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", screen);
    const Atom selection = XInternAtom(d, name, False);
    const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    const Atom manager = XInternAtom(d, "MANAGER", False);

    /* XCreateSimpleWindow sets no property at all.  Mapped at the bottom
     * left, so that an icon embedded in it is viewable. */
    const Window w =
        XCreateSimpleWindow(d, root, 0, DisplayHeight(d, screen) - 24, 64, 24, 0, 0, WhitePixel(d, screen));
    XSelectInput(d, w, PropertyChangeMask);
    XMapWindow(d, w);
    XSetSelectionOwner(d, selection, w, CurrentTime);
    if (XGetSelectionOwner(d, selection) != w) {
        fprintf(stderr, "namelesstray: %s is not to be had\n", name);
        return 1;
    }
    XEvent ev = {0};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = root;
    ev.xclient.message_type = manager;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = (long)selection;
    ev.xclient.data.l[2] = (long)w;
    XSendEvent(d, root, False, StructureNotifyMask, &ev);
    XSync(d, False);
    printf("ready 0x%lx\n", w);
    fflush(stdout);

    for (;;) {
        XNextEvent(d, &ev);
        if (ev.type == PropertyNotify) {
            puts("mark");
            fflush(stdout);
            continue;
        }
        /* Sent straight to our window: its client gets it whatever it
         * selected. */
        if (ev.type != ClientMessage || ev.xclient.message_type != opcode || ev.xclient.data.l[1] != 0) continue;
        const Window icon = (Window)ev.xclient.data.l[2];
        printf("dock 0x%lx\n", icon);
        fflush(stdout);
        XAddToSaveSet(d, icon);
        XReparentWindow(d, icon, w, 4, 4);
        XMapWindow(d, icon);
        XSync(d, False);
    }
}
