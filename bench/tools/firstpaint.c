/* firstpaint [-l LINGER_MS] [-t TIMEOUT_MS] [-m TEXT] -- COMMAND [ARGS...]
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
 * error.
 *
 * With -m TEXT, COMMAND's standard error goes through a pipe (and on to
 * firstpaint's own): the time of the first line holding TEXT is printed as a
 * fourth figure ("MAP PAINT PID MARK", -1 when no such line came), and the
 * program is ended no sooner than LINGER_MS after its first paint and 200 ms
 * after that line, if it came within LINGER_MS of the first paint. */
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

/* The child's standard error when -m is given: read, passed on, searched. */
static const char *mark_text;
static int mark_fd = -1;
static double mark_at = -1;
static char line_buf[8192];
static size_t line_len;

/* Reads what is there; returns 0 at end of file. */
static int read_marks(double start)
{
    char chunk[4096];
    ssize_t n = read(mark_fd, chunk, sizeof chunk);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    if (n == 0)
        return 0;
    const double at = now_ms() - start;
    fwrite(chunk, 1, (size_t)n, stderr);
    for (ssize_t i = 0; i < n; ++i) {
        if (chunk[i] == '\n' || line_len == sizeof line_buf - 1) {
            line_buf[line_len] = '\0';
            if (mark_at < 0 && strstr(line_buf, mark_text))
                mark_at = at;
            line_len = 0;
        }
        if (chunk[i] != '\n')
            line_buf[line_len++] = chunk[i];
    }
    return 1;
}

/* Waits at most MS for the display or the child's standard error. */
static void wait_for_input(struct pollfd *pfd, double ms, double start)
{
    pfd[1].fd = mark_fd;
    pfd[1].revents = 0;
    if (poll(pfd, 2, ms < 0 ? 0 : (int)ms + 1) > 0 && mark_fd >= 0 && (pfd[1].revents & (POLLIN | POLLHUP))) {
        if (!read_marks(start)) {
            close(mark_fd);
            mark_fd = -1;
        }
    }
}

int main(int argc, char **argv)
{
    int linger = 1000, timeout = 20000, opt;
    while ((opt = getopt(argc, argv, "+l:t:m:")) != -1) {
        if (opt == 'l')
            linger = atoi(optarg);
        else if (opt == 't')
            timeout = atoi(optarg);
        else if (opt == 'm')
            mark_text = optarg;
        else
            return 1;
    }
    if (optind >= argc) {
        fprintf(stderr, "usage: firstpaint [-l linger_ms] [-t timeout_ms] [-m text] -- command [args...]\n");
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

    int pipe_fds[2] = {-1, -1};
    if (mark_text && pipe(pipe_fds) != 0)
        return 1;
    const double start = now_ms();
    pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        close(xcb_get_file_descriptor(c));
        if (mark_text) {
            dup2(pipe_fds[1], 2);
            close(pipe_fds[0]);
            close(pipe_fds[1]);
        }
        execvp(argv[optind], argv + optind);
        _exit(127);
    }

    if (mark_text) {
        close(pipe_fds[1]);
        mark_fd = pipe_fds[0];
    }
    double map_at = -1, paint_at = -1;
    xcb_window_t painted = XCB_NONE;
    struct pollfd pfd[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {-1, POLLIN, 0}};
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
        wait_for_input(pfd, left < 50 ? left : 50, start);
    }

    pid_t owner = window_pid(c, painted);
    if (!mark_text) {
        printf("%.3f %.3f %d\n", map_at, paint_at, (int)(owner > 0 ? owner : child));
        fflush(stdout);
    }

    if (linger >= 0) {
        /* The display is no longer read: only the child's standard error. */
        pfd[0].fd = -1;
        for (;;) {
            double end = paint_at + linger;
            if (mark_at >= 0 && mark_at <= paint_at + linger && mark_at + 200 > end)
                end = mark_at + 200;
            const double left = end - (now_ms() - start);
            if (left <= 0)
                break;
            if (mark_fd >= 0)
                wait_for_input(pfd, left, start);
            else
                usleep((useconds_t)(left * 1000));
        }
    }
    if (mark_text) {
        if (mark_at > paint_at + linger && linger >= 0)
            mark_at = -1;
        printf("%.3f %.3f %d %.3f\n", map_at, paint_at, (int)(owner > 0 ? owner : child), mark_at);
        fflush(stdout);
    }
    if (linger >= 0)
        kill(owner > 0 ? owner : child, SIGTERM);
    /* Whatever the child still writes is passed on until it ends. */
    pfd[0].fd = -1;
    while (mark_fd >= 0)
        wait_for_input(pfd, 1000, start);
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    xcb_disconnect(c);
    return 0;
}
