#include "PlatformShell.h"

#include "DesktopEntry_xdg.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

QString absolutePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void openWithDefaultApplication(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath(path)));
}

// A freedesktop.org desktop: file URLs go to the desktop's opener (xdg-open,
// which gets them percent-encoded), programs get their arguments as a list.
class XdgShell : public PlatformShell
{
public:
    void openUrl(const QString &address) override
    {
        QDesktopServices::openUrl(QUrl(address));
    }

    void openDocument(const QString &path) override
    {
        const QFileInfo file(path);
        if (file.isFile() && file.suffix() == QLatin1String("desktop")) {
            DesktopEntry::fromFile(file.absoluteFilePath()).launch();
            return;
        }
        // The absolute path keeps a bare name from being looked up on PATH.
        // A file that only carries the execute bit (a text file on a FAT
        // stick, say) cannot be run and opens like any document.
        if (file.isFile() && file.isExecutable() && QProcess::startDetached(file.absoluteFilePath(), {}))
            return;
        openWithDefaultApplication(path);
    }

    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }

    void showFolder(const QString &path) override
    {
        openWithDefaultApplication(path);
    }

    void showItemInFolder(const QString &path) override
    {
        const QString item = absolutePath(path);
        const QString folder = QFileInfo(item).absolutePath();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            openWithDefaultApplication(folder);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QString::fromLatin1(QUrl::fromLocalFile(item).toEncoded())} << QString();
        // Asynchronous, so a file manager that is slow to start never blocks
        // the window; without one, the folder opens without the selection.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [folder](QDBusPendingCallWatcher *finished) {
                             if (finished->isError())
                                 openWithDefaultApplication(folder);
                             finished->deleteLater();
                         });
    }

    void editFile(const QString &path) override
    {
        // The desktop's text editor is the default application of text/plain.
        const QString file = absolutePath(path);
        auto *query = new QProcess;
        QObject::connect(query, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), query,
                         [query, file](int exitCode, QProcess::ExitStatus status) {
                             QString id;
                             if (status == QProcess::NormalExit && exitCode == 0)
                                 id = QString::fromLocal8Bit(query->readAllStandardOutput())
                                          .section(QLatin1Char('\n'), 0, 0)
                                          .section(QLatin1Char(';'), 0, 0)
                                          .trimmed();
                             query->deleteLater();
                             const QString entryFile = DesktopEntry::locate(id);
                             if (entryFile.isEmpty() || !DesktopEntry::fromFile(entryFile).launch({file}))
                                 openWithDefaultApplication(file);
                         });
        QObject::connect(query, &QProcess::errorOccurred, query, [query, file](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            query->deleteLater();
            openWithDefaultApplication(file);
        });
        query->start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                  QStringLiteral("text/plain")});
    }

    QString resolveLink(const QString &path) override
    {
        return QFileInfo(path).symLinkTarget();
    }
};

} // namespace

PlatformShell *PlatformShell::createPlatform()
{
    return new XdgShell;
}

QString PlatformShell::interpreterFileFilter()
{
    // Interpreters carry no suffix here: python3, python3.11, python.
    return QStringLiteral("python (python*);;All files (*)");
}

Qt::CaseSensitivity PlatformShell::fileNameCaseSensitivity()
{
    return Qt::CaseSensitive;
}
