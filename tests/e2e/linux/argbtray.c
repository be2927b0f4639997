/* A small XEmbed tray that shows its icons as the GTK 3 trays do
 * (xfce4-panel's, mate-panel's):
 *
 *   argbtray
 *
 * It owns the screen's tray selection and offers a 32-bit visual for icons
 * (_NET_SYSTEM_TRAY_VISUAL).  An icon is embedded in a socket made in the
 * icon's own visual and given no background, as GTK gives its windows none;
 * a 32-bit socket is redirected and composited over the panel (Render's
 * Over) each time its contents change (Damage), a socket in the screen's
 * visual is shown as the server draws it.  Before an icon docks, the panel
 * has drawn a patch of #FF00FF where its socket goes.  The panel, 40 x 32
 * at the screen's bottom right, is #C0C0C0 and is named ("panel",
 * "argbtray"); the socket is 24 x 24 at (8, 4) in it.  One icon at a time.
 * Runs until it is killed. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrender.h>
#include <stdio.h>
#include <string.h>

enum { PANEL_W = 40, PANEL_H = 32, SOCKET_X = 8, SOCKET_Y = 4, SOCKET_SIDE = 24 };

static Display *d;
static Window panel, sock, icon;
static Picture panelPicture, socketPicture;
static Damage damage;
static unsigned long grey, magenta;

/* An icon may go at any moment; what it refuses then is of no interest. */
static int IgnoreErrors(Display *dpy, XErrorEvent *e) {
    (void)dpy;
    (void)e;
    return 0;
}

static void Repaint(void) {
    if (!socketPicture) return;
    const XRenderColor back = {0xC0C0, 0xC0C0, 0xC0C0, 0xFFFF};
    XRenderFillRectangle(d, PictOpSrc, panelPicture, &back, SOCKET_X, SOCKET_Y, SOCKET_SIDE, SOCKET_SIDE);
    XRenderComposite(d, PictOpOver, socketPicture, None, panelPicture, 0, 0, 0, 0, SOCKET_X, SOCKET_Y, SOCKET_SIDE,
                     SOCKET_SIDE);
}

static void DrawPatch(void) {
    XGCValues v = {.foreground = magenta};
    GC gc = XCreateGC(d, panel, GCForeground, &v);
    XFillRectangle(d, panel, gc, SOCKET_X, SOCKET_Y, SOCKET_SIDE, SOCKET_SIDE);
    XFreeGC(d, gc);
}

static void DropSocket(void) {
    if (damage) XDamageDestroy(d, damage);
    if (socketPicture) XRenderFreePicture(d, socketPicture);
    if (sock) XDestroyWindow(d, sock);
    damage = 0;
    socketPicture = 0;
    sock = 0;
    icon = 0;
}

static void Embed(Window w) {
    XWindowAttributes wa;
    if (icon || !XGetWindowAttributes(d, w, &wa)) return;
    const int screen = DefaultScreen(d);
    XSetWindowAttributes a = {.border_pixel = 0};
    unsigned long mask = CWBorderPixel;
    if (wa.visual != DefaultVisual(d, screen)) {
        a.colormap = XCreateColormap(d, RootWindow(d, screen), wa.visual, AllocNone);
        mask |= CWColormap;
    }
    sock = XCreateWindow(d, panel, SOCKET_X, SOCKET_Y, SOCKET_SIDE, SOCKET_SIDE, 0, wa.depth, InputOutput, wa.visual,
                         mask, &a);
    if (wa.depth == 32) {
        XCompositeRedirectWindow(d, sock, CompositeRedirectManual);
        XRenderPictureAttributes pa = {.subwindow_mode = IncludeInferiors};
        socketPicture = XRenderCreatePicture(d, sock, XRenderFindVisualFormat(d, wa.visual), CPSubwindowMode, &pa);
        damage = XDamageCreate(d, sock, XDamageReportNonEmpty);
    }
    icon = w;
    XSelectInput(d, icon, StructureNotifyMask);
    XAddToSaveSet(d, icon);
    XReparentWindow(d, icon, sock, 0, 0);
    XResizeWindow(d, icon, SOCKET_SIDE, SOCKET_SIDE);
    XMapWindow(d, sock);
    XMapWindow(d, icon);
    XEvent ev = {0};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = icon;
    ev.xclient.message_type = XInternAtom(d, "_XEMBED", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = 0; /* XEMBED_EMBEDDED_NOTIFY */
    ev.xclient.data.l[3] = (long)sock;
    XSendEvent(d, icon, False, NoEventMask, &ev);
}

int main(void) {
    d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "argbtray: no display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    int eventBase = 0, errorBase = 0, major = 0, minor = 2;
    XVisualInfo argb;
    if (!XCompositeQueryExtension(d, &eventBase, &errorBase) || !XCompositeQueryVersion(d, &major, &minor) ||
        !XRenderQueryExtension(d, &eventBase, &errorBase) || !XDamageQueryExtension(d, &eventBase, &errorBase) ||
        !XMatchVisualInfo(d, screen, 32, TrueColor, &argb)) {
        fprintf(stderr, "argbtray: the server lacks Composite, Render, Damage or a 32-bit visual\n");
        return 2;
    }
    const int damageNotify = eventBase + XDamageNotify;

    XColor c;
    XAllocNamedColor(d, DefaultColormap(d, screen), "#C0C0C0", &c, &c);
    grey = c.pixel;
    XAllocNamedColor(d, DefaultColormap(d, screen), "#FF00FF", &c, &c);
    magenta = c.pixel;
    XSetWindowAttributes a = {.background_pixel = grey, .event_mask = ExposureMask};
    panel = XCreateWindow(d, root, DisplayWidth(d, screen) - PANEL_W, DisplayHeight(d, screen) - PANEL_H, PANEL_W,
                          PANEL_H, 0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
    XClassHint cls = {"panel", "argbtray"};
    XSetClassHint(d, panel, &cls);
    XStoreName(d, panel, "argbtray");
    panelPicture = XRenderCreatePicture(d, panel, XRenderFindVisualFormat(d, DefaultVisual(d, screen)), 0, NULL);
    XMapWindow(d, panel);

    char name[32];
    snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", screen);
    const Atom selection = XInternAtom(d, name, False);
    const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    const long visual = (long)argb.visualid, orientation = 0;
    XChangeProperty(d, panel, XInternAtom(d, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID, 32, PropModeReplace,
                    (const unsigned char *)&visual, 1);
    XChangeProperty(d, panel, XInternAtom(d, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32,
                    PropModeReplace, (const unsigned char *)&orientation, 1);
    XSetSelectionOwner(d, selection, panel, CurrentTime);
    if (XGetSelectionOwner(d, selection) != panel) {
        fprintf(stderr, "argbtray: another tray owns %s\n", name);
        return 1;
    }
    XEvent ev = {0};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = root;
    ev.xclient.message_type = XInternAtom(d, "MANAGER", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = (long)selection;
    ev.xclient.data.l[2] = (long)panel;
    XSendEvent(d, root, False, StructureNotifyMask, &ev);

    for (;;) {
        XNextEvent(d, &ev);
        if (ev.type == damageNotify) {
            XDamageSubtract(d, ((XDamageNotifyEvent *)&ev)->damage, None, None);
            Repaint();
        } else if (ev.type == Expose && ev.xexpose.window == panel && ev.xexpose.count == 0) {
            if (sock)
                Repaint();
            else
                DrawPatch();
        } else if (ev.type == ClientMessage && ev.xclient.message_type == opcode && ev.xclient.data.l[1] == 0) {
            Embed((Window)ev.xclient.data.l[2]);
        } else if ((ev.type == DestroyNotify && ev.xdestroywindow.window == icon && icon) ||
                   (ev.type == ReparentNotify && ev.xreparent.window == icon && icon && ev.xreparent.parent != sock)) {
            DropSocket();  /* the panel, exposed where the socket was, draws the patch again */
        }
    }
}
