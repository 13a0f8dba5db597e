#pragma once

#include <QString>
#include <QStringList>

// The configuration file `config`: where it is, its default document and the
// start-up check. The document itself is ConfigStore's.

// The file beside the executable; when that folder cannot be written, or the
// executable is installed in the system's program folder, the per-user
// configuration folder's `config` (see ConfigFile::locate). Once a
// change has carried the document over to the per-user folder, that file.
QString configFilePath();

// Tests point the store at a file of their own.
void setConfigFilePathOverride(const QString &path);

// The per-user file a change carries the document over to when `path` is the
// file beside the executable and that folder, or that file, cannot be
// written; empty when there is none to go to (or tests chose the file).
QString configCarryOverPath(const QString &path);
// From now on the configuration is this file.
void useConfigFilePath(const QString &path);

// The file the configuration is kept in: configFilePath(), or the per-user
// file a change will carry it over to. Every start on one configuration
// names the same file here, before and after the carry-over.
QString effectiveConfigFilePath();

// Replaces the file with the default document.
void writeDefaultConfig();

// Called once at start-up, before anything reads the file: the first access,
// which writes the default document when there is none, keeps a damaged file
// aside and starts afresh, and adds the layout elements that a readable
// document lacks (ConfigStore::loadOrRecover).
void prepareConfigAtStartup();

// The leaf-first path of a key's element, e.g. {"Num5", "KeypadMain"}.
QStringList keyElementPath(bool isKeypad, int number);
