/* Input devices for a headless wlroots compositor, which has none.
 *
 *   WAYLAND_DISPLAY=... vinput pointer
 *       A seat without a pointer tells no client (waybar, XWayland) of the
 *       moves and clicks that "swaymsg seat ... cursor" makes.  This gives
 *       the seat a virtual pointer and keeps it until the compositor goes
 *       away or this process is ended; prints "ready" once it exists.
 *
 *   WAYLAND_DISPLAY=... vinput keyboard KEYMAP.xkb
 *       Gives the seat a virtual keyboard with that keymap, prints "ready",
 *       then for each line of standard input ("56 78": Linux input codes,
 *       KEY_LEFTALT and KEY_KPPLUS) presses the keys in that order, releases
 *       them in the reverse order and prints "typed" once the compositor has
 *       taken them.  The keyboard stays until standard input ends: clients
 *       (XWayland) take a while to pick up a new keyboard, and keys sent
 *       before they have would be lost.
 *
 * The compositor's virtual-pointer and virtual-keyboard interfaces are
 * declared here by hand: the few requests used are all they need.
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

extern const struct wl_interface zwlr_virtual_pointer_v1_interface;
extern const struct wl_interface zwp_virtual_keyboard_v1_interface;

/* Only the request count and signatures of the devices matter to the client
 * library; the pointer's requests are never sent. */
static const struct wl_interface *no_types[5];

static const struct wl_interface *pointer_create_types[] = {&wl_seat_interface, &zwlr_virtual_pointer_v1_interface};
static const struct wl_message pointer_manager_requests[] = {
    {"create_virtual_pointer", "?on", pointer_create_types},
    {"destroy", "", NULL},
};
static const struct wl_interface pointer_manager_interface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, pointer_manager_requests, 0, NULL,
};
static const struct wl_message pointer_requests[] = {
    {"motion", "uff", no_types},   {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},   {"axis", "uuf", no_types},
    {"frame", "", no_types},       {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types}, {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
const struct wl_interface zwlr_virtual_pointer_v1_interface = {
    "zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, NULL,
};

static const struct wl_interface *keyboard_create_types[] = {&wl_seat_interface, &zwp_virtual_keyboard_v1_interface};
static const struct wl_message keyboard_manager_requests[] = {
    {"create_virtual_keyboard", "on", keyboard_create_types},
};
static const struct wl_interface keyboard_manager_interface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, keyboard_manager_requests, 0, NULL,
};
static const struct wl_message keyboard_requests[] = {
    {"keymap", "uhu", no_types},
    {"key", "uuu", no_types},
    {"modifiers", "uuuu", no_types},
    {"destroy", "", no_types},
};
const struct wl_interface zwp_virtual_keyboard_v1_interface = {
    "zwp_virtual_keyboard_v1", 1, 4, keyboard_requests, 0, NULL,
};
enum { KEYMAP, KEY, MODIFIERS, DESTROY };
enum { KEYMAP_FORMAT_XKB_V1 = 1, RELEASED = 0, PRESSED = 1 };

static const struct wl_interface *wanted; /* the manager this run needs */
static struct wl_proxy *manager;
static struct wl_seat *seat;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, wanted->name) == 0)
        manager = wl_registry_bind(registry, name, wanted, 1);
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

/* The keymap as the compositor wants it: a file of its own, ending in a
 * NUL, whose size counts the NUL. */
static int keymap_fd(const char *path, uint32_t *size) {
    FILE *in = fopen(path, "rb");
    if (!in) return -1;
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    char buf[4096];
    size_t n, total = 0;
    while (fd >= 0 && (n = fread(buf, 1, sizeof buf, in)) > 0) {
        if (write(fd, buf, n) != (ssize_t)n) {
            close(fd);
            fd = -1;
        }
        total += n;
    }
    fclose(in);
    if (fd < 0 || write(fd, "", 1) != 1) return -1;
    *size = (uint32_t)(total + 1);
    return fd;
}

static int keep_pointer(struct wl_display *display) {
    struct wl_proxy *pointer = wl_proxy_marshal_constructor(manager, 0, &zwlr_virtual_pointer_v1_interface, seat, NULL);
    if (!pointer || wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "vinput: no virtual pointer\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}

static int keep_keyboard(struct wl_display *display, const char *keymap) {
    uint32_t size = 0;
    int fd = keymap_fd(keymap, &size);
    if (fd < 0) {
        fprintf(stderr, "vinput: cannot read the keymap %s\n", keymap);
        return 1;
    }
    struct wl_proxy *keyboard =
        wl_proxy_marshal_constructor(manager, 0, &zwp_virtual_keyboard_v1_interface, seat, NULL);
    wl_proxy_marshal(keyboard, KEYMAP, KEYMAP_FORMAT_XKB_V1, fd, size);
    close(fd);
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "vinput: no virtual keyboard\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    char line[256];
    uint32_t time = 1;
    while (fgets(line, sizeof line, stdin)) {
        uint32_t codes[16];
        int count = 0;
        for (char *word = strtok(line, " \t\n"); word && count < 16; word = strtok(NULL, " \t\n"))
            codes[count++] = (uint32_t)atoi(word);
        for (int i = 0; i < count; ++i) wl_proxy_marshal(keyboard, KEY, time++, codes[i], PRESSED);
        for (int i = count - 1; i >= 0; --i) wl_proxy_marshal(keyboard, KEY, time++, codes[i], RELEASED);
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "vinput: the compositor went away\n");
            return 1;
        }
        printf("typed\n");
        fflush(stdout);
    }
    wl_proxy_marshal(keyboard, DESTROY);
    wl_proxy_destroy(keyboard);
    wl_display_roundtrip(display);
    return 0;
}

int main(int argc, char **argv) {
    const int pointer = argc == 2 && strcmp(argv[1], "pointer") == 0;
    const int keys = argc == 3 && strcmp(argv[1], "keyboard") == 0;
    if (!pointer && !keys) {
        fprintf(stderr, "usage: vinput pointer | vinput keyboard KEYMAP.xkb\n");
        return 2;
    }
    wanted = pointer ? &pointer_manager_interface : &keyboard_manager_interface;
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "vinput: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!manager || !seat) {
        fprintf(stderr, "vinput: the compositor offers no %s\n", wanted->name);
        return 1;
    }
    const int rc = pointer ? keep_pointer(display) : keep_keyboard(display, argv[2]);
    wl_display_disconnect(display);
    return rc;
}
