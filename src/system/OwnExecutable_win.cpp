#include "system/OwnExecutable.h"

#include <QCoreApplication>

// On Windows the application object is built before anything asks.
QString OwnExecutable::path()
{
    return QCoreApplication::applicationFilePath();
}

QString OwnExecutable::folder()
{
    return QCoreApplication::applicationDirPath();
}
