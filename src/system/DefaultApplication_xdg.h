#pragma once

#include <QString>

// The desktop's default application for a MIME type, found as the
// freedesktop.org "MIME Applications Associations" rules say, in this process
// (asking xdg-mime takes about a second): the "Default Applications" of the
// mimeapps.list files (desktop-specific ones first, the user's before the
// system's), then the "Added Associations", then the applications that
// declare the type; for the type itself, then for each type it derives from.
class DefaultApplication
{
public:
    // The desktop entry file; empty when no installed application is found.
    static QString entryFor(const QString &mimeType);
};
