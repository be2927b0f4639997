/* Tells whether input another program wants is free, trying to grab it on
 * the root window as any other program would:
 *
 *   grabcheck        Alt + keypad plus and Alt + keypad minus: prints "free"
 *                    and exits 0 when both passive key grabs succeed (and
 *                    releases them), prints "taken" and exits 1 when the
 *                    server refuses one (someone holds it).
 *   grabcheck input  the pointer and the keyboard: prints "free" and exits 0
 *                    when both active grabs succeed (and releases them at
 *                    once), else says which one someone holds ("pointer
 *                    held", "keyboard held", "pointer and keyboard held")
 *                    and exits 1.
 *
 * Exits 2 when there is no display. */
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <string.h>

static int refused = 0;

static int on_error(Display *d, XErrorEvent *e) {
    (void)d;
    if (e->error_code == BadAccess) refused = 1;
    return 0;
}

static int hot_keys(Display *d, Window root) {
    KeySym syms[2] = {XK_KP_Add, XK_KP_Subtract};
    for (int i = 0; i < 2; ++i)
        XGrabKey(d, XKeysymToKeycode(d, syms[i]), Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    for (int i = 0; i < 2; ++i) XUngrabKey(d, XKeysymToKeycode(d, syms[i]), Mod1Mask, root);
    XSync(d, False);
    printf("%s\n", refused ? "taken" : "free");
    return refused ? 1 : 0;
}

static int input(Display *d, Window root) {
    const int pointer = XGrabPointer(d, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                     CurrentTime) == GrabSuccess;
    if (pointer) XUngrabPointer(d, CurrentTime);
    const int keyboard = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    if (keyboard) XUngrabKeyboard(d, CurrentTime);
    XSync(d, False);
    if (pointer && keyboard)
        printf("free\n");
    else if (!pointer && !keyboard)
        printf("pointer and keyboard held\n");
    else
        printf("%s held\n", pointer ? "keyboard" : "pointer");
    return pointer && keyboard ? 0 : 1;
}

int main(int argc, char **argv) {
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "grabcheck: no display\n");
        return 2;
    }
    XSetErrorHandler(on_error);
    Window root = DefaultRootWindow(d);
    const int rc = argc > 1 && strcmp(argv[1], "input") == 0 ? input(d, root) : hot_keys(d, root);
    XCloseDisplay(d);
    return rc;
}
