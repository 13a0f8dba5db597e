/* keytime - times hotkeys from outside, through the X server (XTEST presses,
 * DAMAGE and structure events), so that every program is measured the same
 * way.
 *
 *   keytime ready FIFO COMBO PERIOD_MS TIMEOUT_MS -- COMMAND [ARGS...]
 *       Starts COMMAND and presses COMBO every PERIOD_MS from just before the
 *       exec until the launched target (bench/tools/stamp) writes its time
 *       to FIFO. Prints the ms from the exec to that time stamp and the
 *       number of presses sent, then ends COMMAND (SIGTERM) and waits for it.
 *
 *   keytime launch FIFO COMBO COUNT GAP_MS
 *       COUNT presses of COMBO, each timed from the press to the stamp
 *       written to FIFO; one figure (ms) a line, "missed" for none in 3 s.
 *
 *   keytime toggle COMBO COUNT GAP_MS PID
 *       The top-level window of process PID is hidden first (one press, when
 *       it is shown). Then COUNT rounds: a press until the window's first
 *       frame reaches the X server (its MapNotify, then a DamageNotify on
 *       it: what firstpaint calls "paint"), GAP_MS, a press until it is
 *       unmapped, GAP_MS. One line a round: "SHOW_MS HIDE_MS".
 *
 * COMBO is "ctrl+alt+" followed by 0, 5, KP_0 or KP_5: the combinations the
 * benchmarks use. The FIFO is opened for reading and writing, so that it
 * stays open between launches. */
#define _GNU_SOURCE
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
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include "keycode.h"
#include <xcb/xtest.h>

#define MAX_WINDOWS 512

static xcb_connection_t *c;
static xcb_window_t root;
static uint8_t damage_notify;
static xcb_keycode_t combo_keys[3];

static long long realtime_us(void)
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (long long)t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

static int parse_combo(const char *combo)
{
    const char *key = strrchr(combo, '+');
    if (strncmp(combo, "ctrl+alt+", 9) != 0 || !key)
        return 0;
    ++key;
    xcb_keysym_t sym;
    if (strcmp(key, "KP_0") == 0 || strcmp(key, "KP_5") == 0)
        sym = 0xffb0 + (xcb_keysym_t)(key[3] - '0');
    else if (key[0] >= '0' && key[0] <= '9' && key[1] == '\0')
        sym = (xcb_keysym_t)key[0];
    else
        return 0;
    combo_keys[0] = keycode_for(c, 0xffe3); /* Control_L */
    combo_keys[1] = keycode_for(c, 0xffe9); /* Alt_L */
    combo_keys[2] = keycode_for(c, sym);
    return combo_keys[0] && combo_keys[1] && combo_keys[2];
}

static void press_combo(void)
{
    for (int i = 0; i < 3; ++i)
        xcb_test_fake_input(c, XCB_KEY_PRESS, combo_keys[i], XCB_CURRENT_TIME, root, 0, 0, 0);
    for (int i = 2; i >= 0; --i)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, combo_keys[i], XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(c);
}

/* Waits at most MS for a line on FD; returns its number (a stamp) or -1. */
static long long read_stamp(int fd, int ms)
{
    static char buf[256];
    static size_t len;
    const long long end = realtime_us() + (long long)ms * 1000;
    for (;;) {
        char *nl = memchr(buf, '\n', len);
        if (nl) {
            *nl = '\0';
            long long v = atoll(buf);
            len -= (size_t)(nl + 1 - buf);
            memmove(buf, nl + 1, len);
            return v;
        }
        const long long left = end - realtime_us();
        if (left <= 0)
            return -1;
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, (int)(left / 1000) + 1) > 0) {
            ssize_t n = read(fd, buf + len, sizeof buf - 1 - len);
            if (n > 0)
                len += (size_t)n;
        }
    }
}

static void drain(int fd)
{
    while (read_stamp(fd, 300) >= 0) {
    }
}

static int open_fifo(const char *path)
{
    int fd = open(path, O_RDWR | O_NONBLOCK);
    if (fd < 0)
        perror(path);
    return fd;
}

static int ready(int argc, char **argv)
{
    if (argc < 8 || strcmp(argv[6], "--") != 0)
        return 1;
    const int fd = open_fifo(argv[2]);
    const int period = atoi(argv[4]), timeout = atoi(argv[5]);
    if (fd < 0 || !parse_combo(argv[3]))
        return 1;
    drain(fd);
    const long long start = realtime_us();
    pid_t child = fork();
    if (child == 0) {
        close(xcb_get_file_descriptor(c));
        close(fd);
        execvp(argv[7], argv + 7);
        _exit(127);
    }
    int presses = 0;
    long long stamp = -1;
    while (stamp < 0 && realtime_us() - start < (long long)timeout * 1000) {
        press_combo();
        ++presses;
        stamp = read_stamp(fd, period);
        if (waitpid(child, NULL, WNOHANG) == child) {
            fprintf(stderr, "keytime: %s ended\n", argv[7]);
            return 1;
        }
    }
    kill(child, SIGTERM);
    while (waitpid(child, NULL, 0) < 0 && errno == EINTR) {
    }
    if (stamp < 0) {
        fprintf(stderr, "keytime: no launch within %d ms\n", timeout);
        return 2;
    }
    printf("%.3f %d\n", (stamp - start) / 1000.0, presses);
    return 0;
}

static int launch(int argc, char **argv)
{
    if (argc < 6)
        return 1;
    const int fd = open_fifo(argv[2]);
    const int count = atoi(argv[4]), gap = atoi(argv[5]);
    if (fd < 0 || !parse_combo(argv[3]))
        return 1;
    drain(fd);
    for (int i = 0; i < count; ++i) {
        const long long t0 = realtime_us();
        press_combo();
        const long long stamp = read_stamp(fd, 3000);
        if (stamp < 0) {
            printf("missed\n");
            drain(fd);
        } else {
            printf("%.3f\n", (stamp - t0) / 1000.0);
        }
        fflush(stdout);
        usleep((useconds_t)gap * 1000);
    }
    return 0;
}

/* The windows on the root and the damage object on each. */
static xcb_window_t windows[MAX_WINDOWS];
static xcb_damage_damage_t damages[MAX_WINDOWS];
static int window_count;

static void watch(xcb_window_t w)
{
    if (window_count >= MAX_WINDOWS)
        return;
    windows[window_count] = w;
    damages[window_count] = xcb_generate_id(c);
    xcb_damage_create(c, damages[window_count], w, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    ++window_count;
}

static int watched(xcb_window_t w)
{
    for (int i = 0; i < window_count; ++i)
        if (windows[i] == w)
            return i;
    return -1;
}

static pid_t window_pid(xcb_window_t w)
{
    static xcb_atom_t atom;
    if (!atom) {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 11, "_NET_WM_PID"), NULL);
        atom = r ? r->atom : 0;
        free(r);
    }
    xcb_get_property_reply_t *p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom, XCB_ATOM_CARDINAL, 0, 1), NULL);
    pid_t pid = 0;
    if (p && xcb_get_property_value_length(p) >= 4)
        pid = (pid_t) * (uint32_t *)xcb_get_property_value(p);
    free(p);
    return pid;
}

enum Wait { WaitPaint, WaitUnmap };

/* Waits at most 5 s for the process's window to be painted after a map, or
 * to be unmapped; returns the ms since T0 (realtime us) or -1. */
static double wait_window(enum Wait what, pid_t pid, xcb_window_t *window, long long t0)
{
    int mapped = 0;
    const long long end = t0 + 5000000;
    while (realtime_us() < end) {
        xcb_generic_event_t *ev;
        while ((ev = xcb_poll_for_event(c))) {
            const uint8_t type = ev->response_type & 0x7f;
            double result = -1;
            if (type == XCB_CREATE_NOTIFY) {
                watch(((xcb_create_notify_event_t *)ev)->window);
                xcb_flush(c);
            } else if (type == XCB_MAP_NOTIFY && what == WaitPaint) {
                xcb_window_t w = ((xcb_map_notify_event_t *)ev)->window;
                if (window_pid(w) == pid) {
                    mapped = 1;
                    *window = w;
                }
            } else if (type == XCB_UNMAP_NOTIFY && what == WaitUnmap) {
                if (((xcb_unmap_notify_event_t *)ev)->window == *window)
                    result = (realtime_us() - t0) / 1000.0;
            } else if (type == damage_notify) {
                xcb_damage_notify_event_t *e = (xcb_damage_notify_event_t *)ev;
                const int i = watched(e->drawable);
                if (i >= 0) {
                    /* Reported again only once it is taken off. */
                    xcb_damage_subtract(c, damages[i], XCB_NONE, XCB_NONE);
                    xcb_flush(c);
                }
                if (what == WaitPaint && mapped && e->drawable == *window)
                    result = (realtime_us() - t0) / 1000.0;
            }
            free(ev);
            if (result >= 0)
                return result;
        }
        struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, 20);
    }
    return -1;
}

static int toggle(int argc, char **argv)
{
    if (argc < 6 || !parse_combo(argv[2]))
        return 1;
    const int count = atoi(argv[3]), gap = atoi(argv[4]);
    const pid_t pid = (pid_t)atoi(argv[5]);
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_window_t shown = XCB_NONE;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), NULL);
    if (tree) {
        xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            watch(children[i]);
            xcb_get_window_attributes_reply_t *a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), NULL);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && window_pid(children[i]) == pid)
                shown = children[i];
            free(a);
        }
        free(tree);
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    if (shown != XCB_NONE) {
        press_combo();
        if (wait_window(WaitUnmap, pid, &shown, realtime_us()) < 0) {
            fprintf(stderr, "keytime: the window was not hidden\n");
            return 2;
        }
        usleep((useconds_t)gap * 1000);
    }
    for (int i = 0; i < count; ++i) {
        xcb_window_t window = XCB_NONE;
        long long t0 = realtime_us();
        press_combo();
        const double show = wait_window(WaitPaint, pid, &window, t0);
        usleep((useconds_t)gap * 1000);
        double hide = -1;
        if (show >= 0) {
            t0 = realtime_us();
            press_combo();
            hide = wait_window(WaitUnmap, pid, &window, t0);
        }
        if (show < 0 || hide < 0) {
            fprintf(stderr, "keytime: no %s\n", show < 0 ? "show" : "hide");
            return 2;
        }
        printf("%.3f %.3f\n", show, hide);
        fflush(stdout);
        usleep((useconds_t)gap * 1000);
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: keytime ready|launch|toggle ...\n");
        return 1;
    }
    c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "keytime: cannot open display\n");
        return 1;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present)
        return 1;
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
    damage_notify = ext->first_event + XCB_DAMAGE_NOTIFY;
    int status = 1;
    if (strcmp(argv[1], "ready") == 0)
        status = ready(argc, argv);
    else if (strcmp(argv[1], "launch") == 0)
        status = launch(argc, argv);
    else if (strcmp(argv[1], "toggle") == 0)
        status = toggle(argc, argv);
    xcb_disconnect(c);
    return status;
}
