#include "system/OwnExecutable.h"

#include <QCoreApplication>
#include <QFileInfo>

QString OwnExecutable::path()
{
    // What the toolkit itself reads; it needs no application object. The
    // file stays where it is for the life of the process: asked once.
    static const QString file = [] {
        const QFileInfo self(QStringLiteral("/proc/self/exe"));
        return self.exists() && self.isSymLink() ? self.canonicalFilePath() : QString();
    }();
    if (file.isEmpty() && QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return file;
}

QString OwnExecutable::folder()
{
    const QString file = path();
    return file.isEmpty() ? QString() : QFileInfo(file).path();
}
