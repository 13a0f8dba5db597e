#pragma once

#include "system/PlatformSeam.h"

#include <QHash>
#include <QIcon>
#include <QString>

// The icon a key shows for its target: the platform's own for a file, folder
// or program, a globe for a web address. Each target is looked up once and
// its icon kept.
class TargetIcons : public PlatformSeam<TargetIcons>
{
public:
    virtual ~TargetIcons() = default;

    // Never null for a target: when the platform has no picture for it (or
    // the one it names cannot be read), the generic icon of its type, and at
    // the very least the style's file or folder icon. Null for the empty text.
    QIcon iconFor(const QString &target);

    // The globe of web addresses, with its picture for scaled screens.
    static QIcon webIcon();

    // Whether the icon has a picture to draw at the given size.
    static bool drawable(const QIcon &icon, int side);

protected:
    // The platform's icon for a file or folder path (which may be gone by
    // now); null when it has none that can be drawn.
    virtual QIcon fileIcon(const QString &path) = 0;

private:
    friend class PlatformSeam<TargetIcons>;
    static TargetIcons *createPlatform();

    QHash<QString, QIcon> known;
};
