#pragma once

#include <QString>

// The text rules of a key's target.

// An existing file or folder, or an address that begins with http:// or https://.
bool isValidTarget(const QString &text);

// The base name of an existing file or folder, the whole address of a web
// target, else "Unknown".
QString targetDisplayName(const QString &target);

// Turns dropped or pasted text into a target text (file URLs become paths).
QString normalizeTarget(const QString &text);
