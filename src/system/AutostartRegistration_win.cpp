#include "system/AutostartRegistration.h"

#include "system/common_functions.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

// A value under the per-user Run key, named after the application.
class RunKeyRegistration : public AutostartRegistration
{
public:
    bool isRegistered() override
    {
        const QSettings runKey(QString::fromLatin1(runKeyPath), QSettings::NativeFormat);
        return isRunKeyRegistration(runKey.value(QCoreApplication::applicationName()).toString(),
                                    QCoreApplication::applicationFilePath());
    }

    StartupChange apply(bool on) override
    {
        // Released by scope rather than deleteLater: its destructor runs before
        // the call returns, whether or not the event loop ever turns again.
        QSettings runKey(QString::fromLatin1(runKeyPath), QSettings::NativeFormat);
        return applyRunKeyStartup(runKey, QCoreApplication::applicationName(),
                                  QCoreApplication::applicationFilePath(), on);
    }

    QString location() const override
    {
        return QString::fromLatin1(runKeyPath) + QLatin1Char('\\')
               + QCoreApplication::applicationName();
    }
};

} // namespace

AutostartRegistration *AutostartRegistration::createPlatform()
{
    return new RunKeyRegistration;
}
