#include "system/InterpreterDiscovery.h"

#include <QProcessEnvironment>

void discoverInterpreters()
{
    discoverLinuxInterpreters(QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH")));
}
