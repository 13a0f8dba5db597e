#include "system/PlatformFiles.h"

#include "system/DesktopEntry_xdg.h"

#include <QFileInfo>
#include <QUrl>

namespace {

class XdgFiles : public PlatformFiles
{
public:
    Qt::CaseSensitivity fileNameCaseSensitivity() const override { return Qt::CaseSensitive; }

    // A Linux path keeps its leading "/" and file managers percent-encode
    // names, so a single file URL is decoded as a URL.
    QString fileUrlToPath(const QString &text) const override
    {
        QString single = text;
        while (single.endsWith(QLatin1Char('\n')) || single.endsWith(QLatin1Char('\r')))
            single.chop(1);
        if (!single.contains(QLatin1Char('\n'))) {
            const QUrl url(single, QUrl::TolerantMode);
            if (url.isValid() && url.isLocalFile())
                return url.toLocalFile();
        }
        QString path = text;
        return path.remove(QStringLiteral("file:///"));
    }

    // Interpreters carry no suffix here: python3, python3.11, python.
    QString interpreterFileFilter() const override { return QStringLiteral("python (python*);;All files (*)"); }

    // The entry's "Name" is what a file manager shows for a launcher.
    QString launcherName(const QString &path) const override
    {
        const QFileInfo file(path);
        // An entry that would only open as text is shown by its file name.
        if (!file.isFile() || file.suffix() != QLatin1String("desktop")
            || !DesktopEntry::isTrusted(file.absoluteFilePath()))
            return QString();
        return DesktopEntry::fromFile(file.absoluteFilePath()).name.trimmed();
    }
};

} // namespace

PlatformFiles *PlatformFiles::createPlatform()
{
    return new XdgFiles;
}
