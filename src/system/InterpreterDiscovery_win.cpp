#include "system/InterpreterDiscovery.h"

#include <QProcessEnvironment>

void discoverInterpreters()
{
    discoverWindowsInterpreters(QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH")));
}
