#pragma once

#include <QString>

class QSettings;

// Registers this executable to start when the user logs on (true), or removes
// its registration (false). Windows: a value under the per-user Run key;
// Linux: an XDG autostart entry. Logs "success register" when there was no
// registration of this executable before the call.
void setStartup(bool on);

// What a call of setStartup did.
enum class StartupChange {
    Kept,      // this executable was registered and stays registered
    Removed,   // this executable's registration was removed
    Written,   // there was none (or another program's): this executable's was written
    LeftAlone, // there was none (or another program's) and none was asked for
    Failed,    // writing or removing the registration failed
};

// --- Windows: the per-user Run key ---------------------------------------------

extern const char runKeyPath[];

// The Run key's value data for an executable: its path with backslashes, in
// double quotes ("C:/A B/Pellora.exe" -> "\"C:\\A B\\Pellora.exe\"").
QString runKeyValueData(const QString &applicationFilePath);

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

// The whole autostart entry for an executable.
QByteArray autostartEntryText(const QString &applicationFilePath);

// Applies the registration rule to the entry file at `entryPath`: an entry whose
// Exec is the executable's path, quoted or bare, is its registration; a missing
// file or an entry marked Hidden counts as absent, any other entry as foreign.
// The file is replaced atomically.
StartupChange applyAutostartEntry(const QString &entryPath, const QString &applicationFilePath,
                                  bool on);
