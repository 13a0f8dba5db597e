#pragma once

#include "store/KeyLayout.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>

// A layout carried between users and machines: the keys of a configuration
// in its own XML dialect (the root, the two grids, the eighteen key elements
// with every attribute they carry). A path under the home folder is also
// written relative to it ("<attribute>InHome"), so that another home finds
// its own copy of the file.
class LayoutFile
{
public:
    // The layout file of the keys that the configuration document holds.
    static QByteArray write(const QDomDocument &configuration, const QString &home);

    // The keys a layout file, or a whole configuration file, binds; a path
    // under the home folder it was exported from that is not on this
    // machine is taken under this `home`. Targets that are not there are
    // kept all the same: the keys show them missing. False,
    // with the reason in the user's words, for a file that does not read or
    // holds no layout.
    static bool read(const QString &path, const QString &home, KeyLayout *keys, QString *reason);

    // The suffix of the attribute that holds a path relative to the home folder.
    static QString inHomeSuffix() { return QStringLiteral("InHome"); }
};
