/* Times what a tray program does from X events, each figure taken in this
 * one process on CLOCK_MONOTONIC, so that no polling of the benchmark's own
 * is counted in it.
 *
 *   traywatch dock TRAY [--stop] [--timeout MS] -- PROGRAM [ARG...]
 *       Starts PROGRAM and waits until a window of another client has been
 *       taken into the tree of the tray host's window TRAY and is viewable
 *       there: the icon as a user sees it.  A tray host reparents the icon
 *       into a socket window it creates for it, so the watcher follows the
 *       tray window and every window created inside it down to the icon's
 *       MapNotify.  Prints "PID MS ICON": MS from just before the fork to
 *       the event that showed the icon.  With --stop the program is ended
 *       at once (SIGTERM, SIGKILL after 3 s); without it the watcher stays
 *       its parent until it ends, so that whoever kills it by PID leaves no
 *       zombie behind.  The program's output goes to the watcher's stderr.
 *
 *   traywatch hover ICON          the pointer onto the icon
 *                                 -> a top-level window maps
 *   traywatch hotkey ICON KEYS    the hot key KEYS (e.g. alt+KP_Add), then
 *                                 the pointer onto the icon -> a top-level
 *                                 window maps; a program handles its input
 *                                 in order, so a hot key that waits delays
 *                                 the window
 *   traywatch tip ICON            the pointer onto the icon and resting
 *                                 there -> a second top-level window maps
 *                                 after the first (the level window), as
 *                                 the tip does 500 ms into the rest
 *   traywatch wheel ICON N        the pointer onto the icon and, once a
 *                                 window has mapped, N notches of the wheel
 *                                 up and the pointer onto that window
 *                                 -> it unmaps (moved onto, it hides)
 *       Each prints "MS WINDOW": the milliseconds from its first timed
 *       input to the event, and the window that showed; it then takes the
 *       pointer away and waits for the window to go.
 *       Input is made with XTest, as xdotool makes it.
 *
 * Exits 1 when what it waits for does not come within the timeout (10 s
 * for docking, 5 s for the others), 2 on bad arguments or no display. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XTest.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static double ms_since(long long t0) { return (double)(now_ns() - t0) / 1e6; }

/* Windows come and go under us (a socket destroyed as we look at it): such
 * errors only mean "not there any more". */
static int ignore_error(Display *d, XErrorEvent *e) {
    (void)d;
    (void)e;
    return 0;
}

static int child_ended = 0;

/* The next event, or 0 once the deadline has passed.  With a pid, also 0 as
 * soon as that child has ended (it will never dock then). */
static int next_event(Display *d, XEvent *ev, long long deadline, pid_t child) {
    for (;;) {
        if (XPending(d)) {
            XNextEvent(d, ev);
            return 1;
        }
        const long long left = deadline - now_ns();
        if (left <= 0) return 0;
        if (child > 0 && waitpid(child, NULL, WNOHANG) == child) {
            child_ended = 1;
            return 0;
        }
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        /* a short slice while a child may end unseen, else the whole wait */
        const int slice = child > 0 ? 20 : (int)(left / 1000000 + 1);
        if (poll(&p, 1, slice) < 0 && errno != EINTR) return 0;
    }
}

/* ---- docking ------------------------------------------------------------ */

#define MAX_WINDOWS 4096

struct tray_tree {
    Window tray;
    unsigned long client_mask; /* the bits of an XID that name its client */
    Window own[MAX_WINDOWS];   /* the tray host's windows we listen to */
    int own_count;
    Window old[MAX_WINDOWS]; /* other clients' windows already docked before the launch */
    int old_count;
    /* Newcomers: a program may dock a window and replace it with another
     * before anything shows (some GTK programs do), so each one counts. */
    Window icons[MAX_WINDOWS];
    int icon_count;
};

static int contains(const Window *set, int n, Window w) {
    for (int i = 0; i < n; ++i)
        if (set[i] == w) return 1;
    return 0;
}

static int foreign(const struct tray_tree *t, Window w) { return (w & t->client_mask) != (t->tray & t->client_mask); }

/* Listens to w and everything below it.  A window of another client found
 * inside is an icon: from before the launch while starting, else the new one. */
static void follow(Display *d, struct tray_tree *t, Window w, int starting) {
    if (foreign(t, w)) {
        if (starting) {
            if (t->old_count < MAX_WINDOWS) t->old[t->old_count++] = w;
        } else if (!contains(t->old, t->old_count, w) && !contains(t->icons, t->icon_count, w) &&
                   t->icon_count < MAX_WINDOWS) {
            t->icons[t->icon_count++] = w;
        }
        return;
    }
    if (contains(t->own, t->own_count, w) || t->own_count == MAX_WINDOWS) return;
    t->own[t->own_count++] = w;
    XSelectInput(d, w, SubstructureNotifyMask);
    /* Children made before the selection took effect send us nothing:
     * look at them once. */
    Window root, parent, *kids = NULL;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return;
    for (unsigned i = 0; i < n; ++i) follow(d, t, kids[i], starting);
    if (kids) XFree(kids);
}

static int viewable(Display *d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

static void stop_child(pid_t pid) {
    if (child_ended) return;
    kill(pid, SIGTERM);
    const long long deadline = now_ns() + 3000000000LL;
    while (now_ns() < deadline) {
        if (waitpid(pid, NULL, WNOHANG) == pid) return;
        struct timespec t = {0, 10000000};
        nanosleep(&t, NULL);
    }
    fprintf(stderr, "traywatch: pid %d did not end within 3 s of SIGTERM; killed\n", (int)pid);
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
}

static int dock(Display *d, Window tray, int stop, int timeout_ms, char **argv) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, tray, &a)) {
        fprintf(stderr, "traywatch: no window 0x%lx for the tray\n", tray);
        return 2;
    }
    static struct tray_tree t;
    t.tray = tray;
    t.client_mask = ~((struct _XDisplay *)d)->resource_mask;
    follow(d, &t, tray, 1);
    XSync(d, False);

    fflush(stdout);
    const long long t0 = now_ns();
    const pid_t pid = fork();
    if (pid < 0) {
        perror("traywatch: fork");
        return 2;
    }
    if (pid == 0) {
        close(ConnectionNumber(d));
        dup2(2, 1); /* our stdout carries the result only */
        execvp(argv[0], argv);
        fprintf(stderr, "traywatch: cannot run %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }

    const long long deadline = t0 + (long long)timeout_ms * 1000000LL;
    double ms = -1;
    Window icon = None;
    XEvent ev;
    while (ms < 0 && next_event(d, &ev, deadline, pid)) {
        switch (ev.type) {
        case CreateNotify: follow(d, &t, ev.xcreatewindow.window, 0); break;
        case ReparentNotify:
            /* reported to the old parent too: only taking in counts */
            if (ev.xreparent.event == ev.xreparent.parent) follow(d, &t, ev.xreparent.window, 0);
            break;
        default: break;
        }
        /* any map in the tree may be the last one the icon waited for */
        for (int i = 0; i < t.icon_count && ms < 0; ++i)
            if (viewable(d, t.icons[i])) {
                ms = ms_since(t0);
                icon = t.icons[i];
            }
    }
    if (ms < 0) {
        if (child_ended)
            fprintf(stderr, "traywatch: %s ended before its icon showed in the tray\n", argv[0]);
        else
            fprintf(stderr, "traywatch: %s showed no icon in the tray within %d ms\n", argv[0], timeout_ms);
        stop_child(pid);
        return 1;
    }
    printf("%d %.2f 0x%lx\n", (int)pid, ms, icon);
    fflush(stdout);
    if (stop) {
        stop_child(pid);
        return 0;
    }
    XCloseDisplay(d);
    fclose(stdout);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

/* ---- input probes ----------------------------------------------------- */

static void centre(Display *d, Window w, int *x, int *y) {
    Window root = DefaultRootWindow(d), child;
    int wx, wy;
    unsigned ww, wh, border, depth;
    *x = *y = 0;
    if (!XGetGeometry(d, w, &root, &wx, &wy, &ww, &wh, &border, &depth)) return;
    XTranslateCoordinates(d, w, root, (int)ww / 2, (int)wh / 2, x, y, &child);
}

static void move_to(Display *d, int x, int y) { XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime); }

/* Waits for a top-level window to map (any, when w is None) or for w to
 * unmap; returns the window, or None at the deadline. */
static Window wait_top(Display *d, int type, Window w, long long deadline) {
    XEvent ev;
    while (next_event(d, &ev, deadline, 0)) {
        if (type == MapNotify && ev.type == MapNotify && (w == None || ev.xmap.window == w)) return ev.xmap.window;
        if (type == UnmapNotify && ev.type == UnmapNotify && ev.xunmap.window == w) return w;
    }
    return None;
}

/* The pointer far from the tray, and the window gone. */
static void away(Display *d, Window shown) {
    move_to(d, 100, 100);
    XFlush(d);
    if (shown != None) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, shown, &a) && a.map_state != IsUnmapped)
            wait_top(d, UnmapNotify, shown, now_ns() + 2000000000LL);
    }
}

static int key_codes(Display *d, const char *combo, KeyCode *codes, int max) {
    char buf[128];
    int n = 0;
    snprintf(buf, sizeof buf, "%s", combo);
    for (char *save = NULL, *part = strtok_r(buf, "+", &save); part; part = strtok_r(NULL, "+", &save)) {
        const char *name = strcmp(part, "alt") == 0     ? "Alt_L"
                           : strcmp(part, "ctrl") == 0  ? "Control_L"
                           : strcmp(part, "shift") == 0 ? "Shift_L"
                           : strcmp(part, "super") == 0 ? "Super_L"
                                                        : part;
        const KeySym sym = XStringToKeysym(name);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
        if (!code || n == max) {
            fprintf(stderr, "traywatch: no key for \"%s\"\n", part);
            return -1;
        }
        codes[n++] = code;
    }
    return n;
}

static int probe(Display *d, const char *kind, Window icon, const char *arg) {
    const long long limit = 5000000000LL;
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    int ix, iy;
    centre(d, icon, &ix, &iy);
    if (ix == 0 && iy == 0) {
        fprintf(stderr, "traywatch: no icon window 0x%lx\n", icon);
        return 2;
    }
    away(d, None);
    XSync(d, True);

    long long t0;
    Window shown;
    if (strcmp(kind, "wheel") == 0) {
        const int notches = atoi(arg);
        if (notches < 1 || notches > 1000) {
            fprintf(stderr, "traywatch: wheel wants 1 to 1000 notches, not \"%s\"\n", arg);
            return 2;
        }
        move_to(d, ix, iy);
        XFlush(d);
        shown = wait_top(d, MapNotify, None, now_ns() + limit);
        if (shown == None) {
            fprintf(stderr, "traywatch: no window showed on hover\n");
            return 1;
        }
        int wx, wy;
        centre(d, shown, &wx, &wy);
        t0 = now_ns();
        for (int i = 0; i < notches; ++i) {
            XTestFakeButtonEvent(d, 4, True, CurrentTime);
            XTestFakeButtonEvent(d, 4, False, CurrentTime);
        }
        move_to(d, wx, wy);
        XFlush(d);
        if (wait_top(d, UnmapNotify, shown, now_ns() + limit) == None) {
            fprintf(stderr, "traywatch: the window did not hide when the pointer went onto it\n");
            away(d, shown);
            return 1;
        }
    } else if (strcmp(kind, "tip") == 0) {
        t0 = now_ns();
        move_to(d, ix, iy);
        XFlush(d);
        const Window level = wait_top(d, MapNotify, None, t0 + limit);
        Window next = None;
        while (level != None && (next = wait_top(d, MapNotify, None, t0 + limit)) == level) {}
        if (next == None) {
            fprintf(stderr, "traywatch: no tip showed as the pointer rested\n");
            away(d, level);
            return 1;
        }
        printf("%.2f 0x%lx\n", ms_since(t0), next);
        fflush(stdout);
        away(d, level);
        return 0;
    } else {
        KeyCode codes[8];
        int n = 0;
        if (strcmp(kind, "hotkey") == 0 && (n = key_codes(d, arg, codes, 8)) < 0) return 2;
        t0 = now_ns();
        for (int i = 0; i < n; ++i) XTestFakeKeyEvent(d, codes[i], True, CurrentTime);
        for (int i = n - 1; i >= 0; --i) XTestFakeKeyEvent(d, codes[i], False, CurrentTime);
        move_to(d, ix, iy);
        XFlush(d);
        shown = wait_top(d, MapNotify, None, t0 + limit);
        if (shown == None) {
            fprintf(stderr, "traywatch: no window showed on hover\n");
            away(d, None);
            return 1;
        }
    }
    printf("%.2f 0x%lx\n", ms_since(t0), shown);
    fflush(stdout);
    away(d, shown);
    return 0;
}

static int usage(void) {
    fprintf(stderr,
            "usage: traywatch dock TRAY [--stop] [--timeout MS] -- PROGRAM [ARG...]\n"
            "       traywatch hover ICON | tip ICON | hotkey ICON KEYS | wheel ICON NOTCHES\n");
    return 2;
}

static Window window_arg(const char *s) {
    char *end;
    const unsigned long w = strtoul(s, &end, 0);
    return *s && !*end ? (Window)w : None;
}

int main(int argc, char **argv) {
    if (argc < 3) return usage();
    const Window w = window_arg(argv[2]);
    if (w == None) {
        fprintf(stderr, "traywatch: \"%s\" is no window id\n", argv[2]);
        return 2;
    }
    int stop = 0, timeout_ms = 10000, i = 3;
    const int docking = strcmp(argv[1], "dock") == 0;
    if (docking) {
        for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
            if (strcmp(argv[i], "--stop") == 0)
                stop = 1;
            else if (strcmp(argv[i], "--timeout") == 0 && i + 1 < argc && atoi(argv[i + 1]) > 0)
                timeout_ms = atoi(argv[++i]);
            else
                return usage();
        }
        if (i + 1 >= argc) return usage();
    } else if (strcmp(argv[1], "hover") == 0 || strcmp(argv[1], "tip") == 0      ? argc != 3
               : strcmp(argv[1], "hotkey") == 0 || strcmp(argv[1], "wheel") == 0 ? argc != 4
                                                                                 : 1) {
        return usage();
    }
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "traywatch: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_error);
    if (docking) return dock(d, w, stop, timeout_ms, argv + i + 1);
    int event, error, major, minor;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        fprintf(stderr, "traywatch: the X server has no XTest\n");
        return 2;
    }
    return probe(d, argv[1], w, argc > 3 ? argv[3] : NULL);
}
