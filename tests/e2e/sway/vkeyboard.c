/* Types keys into a wlroots compositor's seat as a keyboard would.
 *
 * A headless compositor has no keyboard; this makes one for the moment it
 * needs (the compositor's virtual-keyboard interface, declared here by
 * hand), with the keymap given in a file, presses the keys in the order
 * given, releases them in the reverse order, and ends once the compositor has
 * taken them.  Keys are Linux input codes (KEY_LEFTALT is 56, KEY_KPPLUS 78).
 *
 *   WAYLAND_DISPLAY=... vkeyboard KEYMAP.xkb CODE...
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-client.h>

extern const struct wl_interface zwp_virtual_keyboard_v1_interface;

static const struct wl_interface *create_types[] = {&wl_seat_interface, &zwp_virtual_keyboard_v1_interface};
static const struct wl_message manager_requests[] = {
    {"create_virtual_keyboard", "on", create_types},
};
static const struct wl_interface manager_interface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, manager_requests, 0, NULL,
};

static const struct wl_interface *no_types[4];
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

static struct wl_proxy *manager;
static struct wl_seat *seat;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, manager_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &manager_interface, 1);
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

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: vkeyboard KEYMAP.xkb CODE...\n");
        return 2;
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "vkeyboard: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!manager || !seat) {
        fprintf(stderr, "vkeyboard: the compositor offers no virtual keyboards\n");
        return 1;
    }
    uint32_t size = 0;
    int fd = keymap_fd(argv[1], &size);
    if (fd < 0) {
        fprintf(stderr, "vkeyboard: cannot read the keymap %s\n", argv[1]);
        return 1;
    }
    struct wl_proxy *keyboard =
        wl_proxy_marshal_constructor(manager, 0, &zwp_virtual_keyboard_v1_interface, seat, NULL);
    wl_proxy_marshal(keyboard, KEYMAP, KEYMAP_FORMAT_XKB_V1, fd, size);
    wl_display_roundtrip(display);
    uint32_t time = 1;
    for (int i = 2; i < argc; ++i) wl_proxy_marshal(keyboard, KEY, time++, (uint32_t)atoi(argv[i]), PRESSED);
    for (int i = argc - 1; i >= 2; --i) wl_proxy_marshal(keyboard, KEY, time++, (uint32_t)atoi(argv[i]), RELEASED);
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "vkeyboard: the compositor refused the keys\n");
        return 1;
    }
    wl_proxy_marshal(keyboard, DESTROY);
    wl_proxy_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    close(fd);
    return 0;
}
