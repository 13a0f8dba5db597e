#include "system/PlatformShell.h"

#include "system/DefaultApplication_xdg.h"
#include "system/DesktopEntry_xdg.h"
#include "system/DetachedProcess_xdg.h"
#include "system/Log.h"
#include "system/ProgramFile_xdg.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString absolutePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The desktop's opener (xdg-open), started like every program we start: in a
// session of its own, reading /dev/null, holding none of our descriptors, so
// what it opens never shares a terminal of ours. Qt's own way (which also
// runs xdg-open, with our input) only when there is none.
void openWithOpener(const QUrl &url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty() && DetachedProcess::start(opener, {QString::fromUtf8(url.toEncoded())}))
        return;
    QDesktopServices::openUrl(url);
}

void openWithOpener(const QString &file)
{
    openWithOpener(QUrl::fromLocalFile(file));
}

// The desktop's default action for a file or folder. The desktop's opener
// (xdg-open) does it, except for an application that must run in a terminal,
// which the opener would start with no window at all.
void openWithDefaultApplication(const QString &path)
{
    const QString file = absolutePath(path);
    const QString entryFile = DefaultApplication::entryFor(QMimeDatabase().mimeTypeForFile(file).name());
    if (!entryFile.isEmpty()) {
        const DesktopEntry entry = DesktopEntry::fromFile(entryFile);
        if (entry.terminal && entry.launch({file}))
            return;
    }
    openWithOpener(file);
}

// A freedesktop.org desktop: addresses and file URLs go to the desktop's
// opener (xdg-open, which gets them percent-encoded), programs get their
// arguments as a list.
class XdgShell : public PlatformShell
{
public:
    void openUrl(const QString &address) override
    {
        openWithOpener(QUrl(address));
    }

    void openDocument(const QString &path) override
    {
        openWithDefaultApplication(path);
    }

    void runOrOpen(const QString &path, const QStringList &arguments, const StartOptions &options) override
    {
        const QFileInfo file(path);
        if (file.isFile() && file.suffix() == QLatin1String("desktop")) {
            openDesktopEntry(file.absoluteFilePath(), arguments, options.workingDirectory);
            return;
        }
        // The absolute path keeps a bare name from being looked up on PATH.
        if (isProgramFile(file)
            && DetachedProcess::start(file.absoluteFilePath(), arguments, options.workingDirectory))
            return;
        openWithDefaultApplication(path);
    }

    bool runsAsProgram(const QString &path) const override
    {
        const QFileInfo file(path);
        return file.suffix() != QLatin1String("desktop") && isProgramFile(file);
    }

    bool startDetached(const QString &program, const QStringList &arguments, const StartOptions &options) override
    {
        return DetachedProcess::start(program, arguments, options.workingDirectory);
    }

    bool canRunAsAdministrator() const override { return false; }
    bool hasConsoleWindows() const override { return false; }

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
        const QString entryFile = DefaultApplication::entryFor(QStringLiteral("text/plain"));
        if (entryFile.isEmpty() || !DesktopEntry::fromFile(entryFile).launch({file}))
            openWithOpener(file);
    }

    QString resolveLink(const QString &path) override
    {
        return QFileInfo(path).symLinkTarget();
    }

private:
    // A desktop entry starts the application it describes when it is trusted;
    // any other opens as the text it is, so a file that arrived in a download
    // or on a stick cannot run a command by its name alone.
    // The key's arguments go where the entry's Exec line takes files; a
    // working folder of the key's replaces the entry's own.
    void openDesktopEntry(const QString &file, const QStringList &arguments = {},
                          const QString &workingDirectory = QString())
    {
        if (!DesktopEntry::isTrusted(file)) {
            LOG_INFO("desktop entry outside the applications folders and without the execute bit, opened as "
                     "text: %s",
                     qUtf8Printable(file));
            editFile(file);
            return;
        }
        DesktopEntry entry = DesktopEntry::fromFile(file);
        if (!workingDirectory.isEmpty())
            entry.workingDirectory = workingDirectory;
        if (!entry.launch(arguments))
            LOG_ERROR("desktop entry not started: %s", qUtf8Printable(file));
    }
};

} // namespace

PlatformShell *PlatformShell::createPlatform()
{
    return new XdgShell;
}
