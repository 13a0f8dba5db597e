#pragma once

#include "system/PlatformSeam.h"

#include <QString>
#include <QStringList>

// Finds the script interpreters and stores them in the configuration document:
// the Python interpreter under {"Python", "ScriptInterpreter"} and the command
// interpreter for batch files under {"Cmd", "ScriptInterpreter"}.

// Looks through the process's search path "PATH" and stores what the
// platform's InterpreterDiscovery finds.
void discoverInterpreters();

// The platform's rule for reading a search path: on Windows the folders of
// Python installations ("python\d+." with a "Scripts" child), elsewhere the
// first python3 (else python) executable. Both rules are the plain functions
// below, so each is tested on any platform.
class InterpreterDiscovery : public PlatformSeam<InterpreterDiscovery>
{
public:
    virtual ~InterpreterDiscovery() = default;

    // Reads the search path's entries and stores what the rule finds.
    virtual void discover(const QString &searchPath) = 0;

private:
    friend class PlatformSeam<InterpreterDiscovery>;
    static InterpreterDiscovery *createPlatform();
};

// --- Windows rule: ";"-separated entries --------------------------------------

// The directory part of a search path entry as QFileInfo::path gives it on
// Windows: backslashes read as forward slashes, the text before the last "/";
// "." without a "/", the drive ("D:") for a bare drive entry, "/" or "D:/" when
// the last "/" starts the path.
QString windowsEntryDirectory(const QString &entry);

// Every "<directory>/python.exe" that the Windows rule stores for this search
// path, in the order of the entries; the last one is the one that stays.
QStringList qualifyingPythonPaths(const QString &searchPath);

// Stores one Python path per qualifying entry, then "cmd" with "/k".
void discoverWindowsInterpreters(const QString &searchPath);

// --- Linux rule: ":"-separated entries ----------------------------------------

// The first executable regular file named python3 on the search path, else the
// first named python; empty when there is neither. Empty entries are skipped:
// a path relative to wherever the program was started from is no interpreter
// to keep.
QString findPythonOnSearchPath(const QString &searchPath);

// Stores the interpreter found (with empty arguments) when there is one, then
// the command interpreter for batch files.
void discoverLinuxInterpreters(const QString &searchPath);
