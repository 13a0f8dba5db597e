#pragma once

// Adjusts the process environment before the QApplication is created, so
// that the program runs on the platform plugin its hotkeys need, and on X11
// without the OpenGL integration that it does not use (the variable that says
// so is removed again once the application object has read it).
void preparePlatformEnvironment();
