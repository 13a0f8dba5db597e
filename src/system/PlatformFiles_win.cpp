#include "system/PlatformFiles.h"

namespace {

class WindowsFiles : public PlatformFiles
{
public:
    Qt::CaseSensitivity fileNameCaseSensitivity() const override { return Qt::CaseInsensitive; }

    // "file:///C:/x" is the drive path "C:/x": every "file:///" goes.
    QString fileUrlToPath(const QString &text) const override
    {
        QString path = text;
        return path.remove(QStringLiteral("file:///"));
    }

    QString interpreterFileFilter() const override { return QStringLiteral("python (*.exe)"); }

    // A shell link's description is not shown: the file name says what it is.
    QString launcherName(const QString &) const override { return QString(); }
};

} // namespace

PlatformFiles *PlatformFiles::createPlatform()
{
    return new WindowsFiles;
}
