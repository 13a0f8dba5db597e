/* The keycode that carries a keysym on the X server's current keyboard map,
 * looked up the way the launchers do (the lowest level first); 0 when none
 * does. Shared by the benchmark's small X clients. */
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <xcb/xcb.h>

static xcb_keycode_t keycode_for(xcb_connection_t *c, xcb_keysym_t sym)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const uint8_t count = (uint8_t)(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t *m =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), NULL);
    if (!m)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(m);
    const int per = m->keysyms_per_keycode, n = xcb_get_keyboard_mapping_keysyms_length(m);
    xcb_keycode_t found = 0;
    for (int level = 0; level < per && !found; ++level)
        for (int k = 0; k * per + level < n && !found; ++k)
            if (syms[k * per + level] == sym)
                found = (xcb_keycode_t)(setup->min_keycode + k);
    free(m);
    return found;
}
