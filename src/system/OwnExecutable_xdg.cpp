#include "system/OwnExecutable.h"

#include <QCoreApplication>
#include <QFileInfo>

QString OwnExecutable::path()
{
    // What the toolkit itself reads; it needs no application object.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists() && self.isSymLink())
        return self.canonicalFilePath();
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QString OwnExecutable::folder()
{
    const QString file = path();
    return file.isEmpty() ? QString() : QFileInfo(file).path();
}
