#include "keys/TargetIcons.h"

#include "keys/KeyIconView.h"
#include "keys/LaunchPlan.h"
#include "system/DesktopEntry_xdg.h"
#include "system/ProgramFile_xdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>

namespace {

// Full icon themes a desktop ships, in the order they are looked for when the
// platform names none: on a bare X server the toolkit knows only hicolor,
// which holds no icons for file types.
const char *const fullThemes[] = {"Adwaita", "breeze"};

bool themeInstalled(const QString &name)
{
    const QStringList paths = QIcon::themeSearchPaths();
    for (const QString &path : paths) {
        if (QFileInfo::exists(path + QLatin1Char('/') + name + QStringLiteral("/index.theme")))
            return true;
    }
    return false;
}

// A freedesktop.org desktop: the MIME type's icon from the icon theme, a
// desktop entry's own Icon, the generic icon of programs.
class XdgTargetIcons : public TargetIcons
{
public:
    XdgTargetIcons()
    {
        const QString current = QIcon::themeName();
        if (current.isEmpty() || current == QIcon::fallbackThemeName()) {
            for (const char *name : fullThemes) {
                if (themeInstalled(QLatin1String(name))) {
                    QIcon::setThemeName(QLatin1String(name));
                    break;
                }
            }
        }
    }

protected:
    QIcon fileIcon(const QString &path) override
    {
        const QFileInfo file(path);
        // A file that is gone by now still has a type by its name.
        const QMimeType type = file.exists() ? types.mimeTypeForFile(file) : types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        QStringList names;
        if (file.isDir()) {
            names << type.iconName() << QStringLiteral("folder");
        } else {
            if (file.isFile() && type.inherits(QStringLiteral("application/x-desktop"))) {
                const DesktopEntry entry = DesktopEntry::fromFile(path);
                const QString &own = entry.icon;
                if (QDir::isAbsolutePath(own)) {
                    const QIcon icon(own);
                    if (drawable(icon, KeyIconView::side))
                        return icon;
                } else if (!own.isEmpty()) {
                    names << own;
                }
                // An entry that starts a program without a picture of its
                // own looks like a program, not like the text file it is.
                if (entry.type == QLatin1String("Application"))
                    names << QStringLiteral("application-x-executable");
            } else if (isProgramFile(file) && !isDocumentByName(file.fileName())) {
                // What the launcher runs; a script named as a picture opens
                // as a picture and shows as one.
                names << QStringLiteral("application-x-executable");
            }
            names << type.iconName() << type.genericIconName() << QStringLiteral("text-x-generic");
        }
        for (const QString &name : qAsConst(names)) {
            if (name.isEmpty() || !QIcon::hasThemeIcon(name))
                continue;
            const QIcon icon = QIcon::fromTheme(name);
            if (drawable(icon, KeyIconView::side))
                return icon;
        }
        return QIcon();
    }

private:
    QMimeDatabase types;
};

} // namespace

TargetIcons *TargetIcons::createPlatform()
{
    return new XdgTargetIcons;
}
