/* Sends a window a ConfigureNotify that claims a size, as any X client may:
 *
 *   sendconfigure WINDOW WIDTH HEIGHT
 *
 * WINDOW in decimal or 0x hex; WIDTH and HEIGHT up to 65535 (the protocol's
 * limit).  Exits 0 once the server has taken the event, 1 on bad arguments,
 * 2 when there is no display. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: sendconfigure WINDOW WIDTH HEIGHT\n");
        return 1;
    }
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "sendconfigure: no display\n");
        return 2;
    }
    const Window w = (Window)strtoul(argv[1], NULL, 0);
    XEvent ev = {0};
    ev.xconfigure.type = ConfigureNotify;
    ev.xconfigure.event = w;
    ev.xconfigure.window = w;
    ev.xconfigure.width = atoi(argv[2]);
    ev.xconfigure.height = atoi(argv[3]);
    XSendEvent(d, w, False, StructureNotifyMask, &ev);
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}
