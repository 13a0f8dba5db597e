#include "keys/TargetText.h"

#include <QFileInfo>
#include <QRegularExpression>

// Local file URLs become paths the platform's way.
QString fileUrlToPath(const QString &text);

namespace {
bool isWebAddress(const QString &text)
{
    static const QRegularExpression web(QStringLiteral("^https?://"));
    return web.match(text).hasMatch();
}
} // namespace

bool isValidTarget(const QString &text)
{
    if (text.isEmpty())
        return false;
    return QFileInfo::exists(text) || isWebAddress(text);
}

QString targetDisplayName(const QString &target)
{
    if (!target.isEmpty() && QFileInfo::exists(target))
        return QFileInfo(target).baseName();
    if (isWebAddress(target))
        return target;
    return QStringLiteral("Unknown");
}

QString normalizeTarget(const QString &text)
{
    if (isWebAddress(text))
        return text;
    if (text.startsWith(QLatin1String("file:///")))
        return fileUrlToPath(text);
    if (text.startsWith(QLatin1String("file://")))
        return QStringLiteral("//") + text.mid(int(qstrlen("file://")));
    return text;
}
