/* Prints the window that owns an X selection, as 0x..., and exits 0; exits
 * 1 when no one owns it, 2 when there is no display.  The tests ask it
 * whether a panel's tray is up (_NET_SYSTEM_TRAY_S0) or gone.
 *
 *   selection NAME */
#include <X11/Xlib.h>
#include <stdio.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s SELECTION\n", argv[0]);
        return 2;
    }
    Display *d = XOpenDisplay(NULL);
    if (!d) return 2;
    Window owner = XGetSelectionOwner(d, XInternAtom(d, argv[1], False));
    XCloseDisplay(d);
    if (owner == None) return 1;
    printf("0x%lx\n", owner);
    return 0;
}
