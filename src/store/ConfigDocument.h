#pragma once

#include <QString>
#include <QStringList>

// The configuration file `config`: its location, its default layout and the
// start-up check that keeps it whole.

// The file beside the executable, or the per-user configuration folder's
// `config` when the executable's folder cannot be written.
QString configFilePath();

// Tests point the store at a file of their own.
void setConfigFilePathOverride(const QString &path);

// Deletes the file and writes the default document.
void writeDefaultConfig();

// Called once at start-up, before anything reads the file: writes the default
// document when there is none, keeps a damaged file aside and starts afresh,
// and adds the layout elements that a readable document lacks.
void prepareConfigAtStartup();

// The leaf-first path of a key's element, e.g. {"Num5", "KeypadMain"}.
QStringList keyElementPath(bool isKeypad, int number);
