/*
 * Applies the autostart entry rule to the running executable, under the application's name, and
 * turns the outcome into a log line.
 */
#include "system/common_functions.h"

#include "system/Log.h"

#include <QCoreApplication>

void setStartup(bool on)
{
    const QString entryPath = autostartEntryPath(QCoreApplication::applicationName());
    switch (applyAutostartEntry(entryPath, QCoreApplication::applicationFilePath(), on)) {
    case StartupChange::Written:
    case StartupChange::LeftAlone:
        LOG_INFO("success register");
        break;
    case StartupChange::Failed:
        LOG_ERROR("failed to change the autostart entry: %s", qUtf8Printable(entryPath));
        break;
    // Both mean that a registration was there before the call.
    case StartupChange::Kept:
    case StartupChange::Removed:
        break;
    }
}
