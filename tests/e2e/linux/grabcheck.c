/* Tells whether Alt + keypad plus and Alt + keypad minus are free: tries to
 * grab both on the root window as any other program would, and exits 0 when
 * both grabs succeed (and releases them), 1 when the server refuses one
 * (someone holds it), 2 when there is no display. */
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <stdio.h>

static int refused = 0;

static int on_error(Display *d, XErrorEvent *e) {
    (void)d;
    if (e->error_code == BadAccess) refused = 1;
    return 0;
}

int main(void) {
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "grabcheck: no display\n");
        return 2;
    }
    XSetErrorHandler(on_error);
    Window root = DefaultRootWindow(d);
    KeySym syms[2] = {XK_KP_Add, XK_KP_Subtract};
    for (int i = 0; i < 2; ++i)
        XGrabKey(d, XKeysymToKeycode(d, syms[i]), Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    for (int i = 0; i < 2; ++i) XUngrabKey(d, XKeysymToKeycode(d, syms[i]), Mod1Mask, root);
    XSync(d, False);
    XCloseDisplay(d);
    printf("%s\n", refused ? "taken" : "free");
    return refused ? 1 : 0;
}
