#pragma once

#include "system/PlatformSeam.h"

#include <QString>

// The windows of programs that already run: a key that brings its program
// forward activates one of them instead of starting another copy.
class ProgramWindows : public PlatformSeam<ProgramWindows>
{
public:
    virtual ~ProgramWindows() = default;

    // Why this desktop does not let a program bring another one's window
    // forward, as the user reads it; empty where it does.
    virtual QString unavailableReason() const = 0;

    // Activates the most recently active top-level window of a running copy
    // of the target (a program, a script, a desktop entry's application).
    // False when none runs, and where it cannot be done.
    virtual bool bringForward(const QString &target) = 0;

private:
    friend class PlatformSeam<ProgramWindows>;
    static ProgramWindows *createPlatform();
};
