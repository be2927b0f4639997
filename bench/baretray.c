/* The least a tray icon can be, as the floor of the footprint benchmark: an
 * Xlib client that docks one plain 16 x 16 window in the notification area
 * (freedesktop system-tray protocol, XEmbed) and then only waits.  It asks
 * for the wheel and the buttons, and does nothing with them, so that its
 * figures for input are those of an icon that merely receives it.
 *
 *   baretray      exits 1 when no tray host owns the selection, 2 without
 *                 a display; else runs until it is killed */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>

int main(void) {
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "baretray: cannot open the display\n");
        return 2;
    }
    const int screen = DefaultScreen(d);
    char selection[32];
    snprintf(selection, sizeof selection, "_NET_SYSTEM_TRAY_S%d", screen);
    char *names[3] = {selection, "_NET_SYSTEM_TRAY_OPCODE", "_XEMBED_INFO"};
    Atom atoms[3];
    XInternAtoms(d, names, 3, False, atoms);
    const Window tray = XGetSelectionOwner(d, atoms[0]);
    if (!tray) {
        fprintf(stderr, "baretray: no tray host on screen %d\n", screen);
        return 1;
    }

    XSetWindowAttributes a = {0};
    a.background_pixel = 0x2060c0;
    a.event_mask = ButtonPressMask | ButtonReleaseMask;
    const Window w = XCreateWindow(d, RootWindow(d, screen), 0, 0, 16, 16, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWBackPixel | CWEventMask, &a);
    const long info[2] = {0, 1}; /* XEmbed version 0, mapped */
    XChangeProperty(d, w, atoms[2], atoms[2], 32, PropModeReplace, (const unsigned char *)info, 2);
    XSizeHints hints = {0}; /* without them some trays make an icon 1 pixel wide */
    hints.flags = PMinSize | PBaseSize;
    hints.min_width = hints.base_width = hints.min_height = hints.base_height = 16;
    XSetWMNormalHints(d, w, &hints);

    XEvent ev = {0};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = tray;
    ev.xclient.message_type = atoms[1];
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = 0; /* SYSTEM_TRAY_REQUEST_DOCK */
    ev.xclient.data.l[2] = (long)w;
    XSendEvent(d, tray, False, NoEventMask, &ev);
    XFlush(d);
    for (;;) XNextEvent(d, &ev);
}
