#pragma once

#include "system/AutostartRegistration.h"

#include <QString>

class QSettings;

// Registers this executable to start when the user logs on (true), or removes
// its registration (false), through the platform's AutostartRegistration.
// Windows: a value under the per-user Run key; Linux: an XDG autostart entry.
// Logs "success register" when there was no registration of this executable
// before the call.
void setStartup(bool on);

// The rules of both platforms' registrations follow. They are plain functions
// of their inputs, so each platform's rule is tested on any platform.

// --- Windows: the per-user Run key ---------------------------------------------

extern const char runKeyPath[];

// The Run key's value data for an executable: its path with backslashes, in
// double quotes ("C:/A B/Pellora.exe" -> "\"C:\\A B\\Pellora.exe\"").
QString runKeyValueData(const QString &applicationFilePath);

// Whether a Run key value is this executable's registration: its backslashed
// path, quoted or bare.
bool isRunKeyRegistration(const QString &value, const QString &applicationFilePath);

// Applies the registration rule to the value `valueName` of `settings` (the Run
// key, or any other store in tests): the executable's path quoted or bare counts
// as its registration, anything else as absent or foreign.
StartupChange applyRunKeyStartup(QSettings &settings, const QString &valueName,
                                 const QString &applicationFilePath, bool on);

// --- Linux: the XDG autostart entry --------------------------------------------

// "$XDG_CONFIG_HOME/autostart/<applicationName>.desktop", with ~/.config when the
// variable is unset, empty or not an absolute path.
QString autostartEntryPath(const QString &applicationName);

// The Exec value that starts exactly this executable: the path quoted, with the
// characters that are special inside quotes escaped and "%" doubled (before the
// key file's own backslash escaping).
QString desktopExecCommand(const QString &applicationFilePath);

// The Exec value of the autostart entry: desktopExecCommand, unless the path
// holds a "%". GLib looks for the entry's program under the first word of Exec
// before it resolves "%%", so it would look for a path that does not exist and
// ignore the entry; such a path is handed to /bin/sh as its $0 instead, still
// one argument that no shell reads as code.
QString autostartExecLine(const QString &applicationFilePath);

// The whole autostart entry for an executable.
QByteArray autostartEntryText(const QString &applicationFilePath);

// Whether the entry file at `entryPath` is this executable's registration: an
// entry whose Exec is autostartExecLine or the executable's path, quoted or
// bare. A missing file or an entry marked Hidden counts as absent.
bool isAutostartRegistration(const QString &entryPath, const QString &applicationFilePath);

// Applies the registration rule to the entry file at `entryPath`: see
// isAutostartRegistration; any other entry is foreign. An own entry in a form
// that GLib ignores is written again when the registration is asked for. The
// file is replaced atomically.
StartupChange applyAutostartEntry(const QString &entryPath, const QString &applicationFilePath,
                                  bool on);
