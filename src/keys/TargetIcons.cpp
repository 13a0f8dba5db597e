#include "keys/TargetIcons.h"

#include "keys/KeyIconView.h"
#include "keys/TargetText.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

QIcon TargetIcons::iconFor(const QString &target)
{
    if (target.isEmpty())
        return QIcon();
    const auto found = known.constFind(target);
    if (found != known.constEnd())
        return found.value();

    QIcon icon;
    if (isWebAddress(target)) {
        icon = webIcon();
    } else {
        icon = fileIcon(target);
        if (!drawable(icon, KeyIconView::side)) {
            // Never a blank key: the style's own pictures are built in.
            const bool folder = QFileInfo(target).isDir();
            icon = QApplication::style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
        }
    }
    known.insert(target, icon);
    return icon;
}

QIcon TargetIcons::webIcon()
{
    // The "@2x" picture beside it is added with it.
    return QIcon(QStringLiteral(":/image/web.png"));
}

bool TargetIcons::drawable(const QIcon &icon, int side)
{
    return !icon.isNull() && !icon.pixmap(side, side).isNull();
}
