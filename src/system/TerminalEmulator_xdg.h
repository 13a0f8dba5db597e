#pragma once

#include <QString>
#include <QStringList>

// Runs a command inside a terminal window, for programs that need one (a
// desktop entry with Terminal=true): the emulator named by $TERMINAL, else
// Debian's x-terminal-emulator, else the first of a few common ones.
class TerminalEmulator
{
public:
    // The emulator and its arguments that run the command; empty when none is
    // found. `terminal` is the value of $TERMINAL, `searchPath` that of PATH.
    static QStringList wrap(const QStringList &command, const QString &terminal, const QString &searchPath);
    // The same with this process's environment.
    static QStringList wrap(const QStringList &command);
};
