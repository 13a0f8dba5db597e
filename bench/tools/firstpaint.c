/* firstpaint [-l LINGER_MS] [-t TIMEOUT_MS] -- COMMAND [ARGS...]
 *
 * Starts COMMAND on $DISPLAY and prints, in milliseconds since just before the
 * exec, when its first top-level window was mapped and when the first pixels
 * were drawn into a mapped window, then the process id that owns the window
 * ("MAP PAINT PID"). Then it waits LINGER_MS
 * (default 1000), sends SIGTERM to the process that owns the window (its
 * _NET_WM_PID, so that a wrapper such as /usr/bin/time can still report) and
 * waits for COMMAND to end. With a negative LINGER_MS it only waits for
 * COMMAND to end (someone else ends it).
 *
 * "Drawn" is seen from outside through the DAMAGE extension: a damage object
 * is put on every window created on the root window as soon as it is created
 * (long before the program maps and paints it), and the first DamageNotify on
 * a mapped window is the first frame that reached the screen. The X server
 * does not clear Qt's windows on map (their background is None), so that
 * event is the program's own drawing. The display must have no other clients
 * creating windows. Exit status: 0 when a paint was seen, 2 on time-out, 1 on
 * error. */
#define _GNU_SOURCE
#include <errno.h>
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

#define MAX_WINDOWS 256

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static xcb_window_t mapped[MAX_WINDOWS];
static int mapped_count;

static int is_mapped(xcb_window_t w)
{
    for (int i = 0; i < mapped_count; ++i)
        if (mapped[i] == w)
            return 1;
    return 0;
}

static pid_t window_pid(xcb_connection_t *c, xcb_window_t w)
{
    const char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), NULL);
    if (!atom || atom->atom == XCB_NONE) {
        free(atom);
        return 0;
    }
    xcb_get_property_reply_t *prop = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, atom->atom, XCB_ATOM_CARDINAL, 0, 1), NULL);
    pid_t pid = 0;
    if (prop && xcb_get_property_value_length(prop) >= 4)
        pid = (pid_t) * (uint32_t *)xcb_get_property_value(prop);
    free(prop);
    free(atom);
    return pid;
}

int main(int argc, char **argv)
{
    int linger = 1000, timeout = 20000, opt;
    while ((opt = getopt(argc, argv, "+l:t:")) != -1) {
        if (opt == 'l')
            linger = atoi(optarg);
        else if (opt == 't')
            timeout = atoi(optarg);
        else
            return 1;
    }
    if (optind >= argc) {
        fprintf(stderr, "usage: firstpaint [-l linger_ms] [-t timeout_ms] -- command [args...]\n");
        return 1;
    }

    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "firstpaint: cannot open display\n");
        return 1;
    }
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present) {
        fprintf(stderr, "firstpaint: no DAMAGE extension\n");
        return 1;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
    const uint8_t damage_notify = ext->first_event + XCB_DAMAGE_NOTIFY;

    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    /* A round trip: the selection is in force before the program starts. */
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));

    const double start = now_ms();
    pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        close(xcb_get_file_descriptor(c));
        execvp(argv[optind], argv + optind);
        _exit(127);
    }

    double map_at = -1, paint_at = -1;
    xcb_window_t painted = XCB_NONE;
    struct pollfd pfd = {xcb_get_file_descriptor(c), POLLIN, 0};
    while (paint_at < 0) {
        xcb_generic_event_t *ev;
        while (paint_at < 0 && (ev = xcb_poll_for_event(c))) {
            const uint8_t type = ev->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                xcb_create_notify_event_t *e = (xcb_create_notify_event_t *)ev;
                xcb_damage_create(c, xcb_generate_id(c), e->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(c);
            } else if (type == XCB_MAP_NOTIFY) {
                xcb_map_notify_event_t *e = (xcb_map_notify_event_t *)ev;
                if (map_at < 0)
                    map_at = now_ms() - start;
                if (mapped_count < MAX_WINDOWS)
                    mapped[mapped_count++] = e->window;
            } else if (type == damage_notify) {
                xcb_damage_notify_event_t *e = (xcb_damage_notify_event_t *)ev;
                if (is_mapped(e->drawable)) {
                    paint_at = now_ms() - start;
                    painted = e->drawable;
                }
            }
            free(ev);
        }
        if (paint_at >= 0)
            break;
        if (xcb_connection_has_error(c)) {
            fprintf(stderr, "firstpaint: lost the display\n");
            return 1;
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            fprintf(stderr, "firstpaint: %s ended before it drew a window\n", argv[optind]);
            return 1;
        }
        const double left = timeout - (now_ms() - start);
        if (left <= 0) {
            fprintf(stderr, "firstpaint: no window drawn within %d ms\n", timeout);
            kill(child, SIGKILL);
            waitpid(child, NULL, 0);
            return 2;
        }
        poll(&pfd, 1, left < 50 ? (int)left + 1 : 50);
    }

    pid_t owner = window_pid(c, painted);
    printf("%.3f %.3f %d\n", map_at, paint_at, (int)(owner > 0 ? owner : child));
    fflush(stdout);

    if (linger >= 0) {
        usleep((useconds_t)linger * 1000);
        kill(owner > 0 ? owner : child, SIGTERM);
    }
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    xcb_disconnect(c);
    return 0;
}
