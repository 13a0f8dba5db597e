#pragma once

#include <xcb/xcb.h>

class NativeHotkeys;

// Global hotkeys as key grabs on the X server, on the toolkit's connection.
NativeHotkeys *createX11NativeHotkeys();
// The same on a connection of the caller's, who reads its events and hands
// them to readPress() as "xcb_generic_event_t"; usable before the toolkit is.
NativeHotkeys *createX11NativeHotkeys(xcb_connection_t *connection, xcb_window_t root);
