#include "PlatformEnvironment.h"

#include <QByteArray>
#include <QtGlobal>

void preparePlatformEnvironment()
{
    // Global key grabs exist only on X11: on a Wayland session that offers
    // XWayland, run through it unless the user chose a platform plugin.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
}
