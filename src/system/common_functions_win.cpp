#include "system/common_functions.h"

#include "system/Log.h"

#include <QCoreApplication>
#include <QSettings>

void setStartup(bool on)
{
    // Released by scope rather than deleteLater: its destructor runs before the
    // call returns, whether or not the event loop ever turns again.
    QSettings runKey(QString::fromLatin1(runKeyPath), QSettings::NativeFormat);
    switch (applyRunKeyStartup(runKey, QCoreApplication::applicationName(),
                               QCoreApplication::applicationFilePath(), on)) {
    case StartupChange::Written:
    case StartupChange::LeftAlone:
        LOG_INFO("success register");
        break;
    case StartupChange::Failed:
        LOG_ERROR("failed to change the Run key value: %s",
                  qUtf8Printable(QCoreApplication::applicationName()));
        break;
    case StartupChange::Kept:
    case StartupChange::Removed:
        break;
    }
}
