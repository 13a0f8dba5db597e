#pragma once

// Adjusts the process environment before the QApplication is created, so
// that the program runs on the platform plugin its hotkeys need.
void preparePlatformEnvironment();
