#pragma once

class NativeHotkeys;

// Global hotkeys as key grabs on the X server.
NativeHotkeys *createX11NativeHotkeys();
