/* floor - the least a hotkey launcher can do, as the hotkey benchmark's
 * third contestant: it grabs Ctrl+Alt+5 and Ctrl+Alt+KP_5 on the root window
 * and, on each press, starts PROGRAM with posix_spawn, nothing else (no
 * shell, no look-up, no log, no file actions). What it takes from the press
 * to PROGRAM's time stamp is the part no launcher can save: the key's way
 * through xdotool and the X server, the wake-up of one process, and the
 * start of PROGRAM itself.
 *
 *   floor PROGRAM
 *
 * Exits 1 when it cannot connect or a grab is refused (another program still
 * holds the combination), so that the benchmark starts it again. Its
 * children are reaped by the kernel (SIGCHLD ignored). */
#define _GNU_SOURCE
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <xcb/xcb.h>

#include "keycode.h"

extern char **environ;

static xcb_connection_t *c;

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: floor PROGRAM\n");
        return 2;
    }
    c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "floor: cannot connect to the X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    signal(SIGCHLD, SIG_IGN);

    /* '5' and KP_5; Caps Lock and Num Lock (Mod2 on the default map) in any
     * state, as the launchers grab them. */
    const xcb_keycode_t keys[2] = {keycode_for(c, 0x35), keycode_for(c, 0xffb5)};
    const uint16_t locks[4] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (int k = 0; k < 2; k++) {
        if (!keys[k]) {
            fprintf(stderr, "floor: no keycode for the combination\n");
            return 1;
        }
        for (int l = 0; l < 4; l++) {
            xcb_generic_error_t *error = xcb_request_check(
                c, xcb_grab_key_checked(c, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | locks[l], keys[k],
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            if (error) {
                fprintf(stderr, "floor: grab refused\n");
                free(error);
                return 1;
            }
        }
    }

    char *child[] = {argv[1], NULL};
    xcb_generic_event_t *event;
    while ((event = xcb_wait_for_event(c))) {
        if ((event->response_type & ~0x80) == XCB_KEY_PRESS) {
            pid_t pid;
            posix_spawn(&pid, argv[1], NULL, NULL, child, environ);
        }
        free(event);
    }
    return 0;
}
