#include "keys/TargetText.h"

#include "system/PlatformFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

bool isWebAddress(const QString &text)
{
    static const QRegularExpression web(QStringLiteral("^https?://"));
    return web.match(text).hasMatch();
}

bool beginsWithScheme(const QString &text)
{
    static const QRegularExpression address(QStringLiteral("^[a-zA-z]+://"));
    return address.match(text).hasMatch();
}

namespace {

// "invoice.pdf.desktop": a part between the first and the last dot that is a
// known file type's extension would be hidden by the base name "invoice".
bool baseNameHidesSecondExtension(const QString &fileName)
{
    const QStringList parts = fileName.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return false;
    const QMimeDatabase types;
    for (int i = 1; i < parts.size() - 1; ++i) {
        if (!parts.at(i).isEmpty() && !types.mimeTypesForFileName(QStringLiteral("x.") + parts.at(i)).isEmpty())
            return true;
    }
    return false;
}

} // namespace

bool isValidTarget(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (isWebAddress(text))
        return true;
    return QDir::isAbsolutePath(text) && QFileInfo::exists(text);
}

QString targetDisplayName(const QString &target)
{
    if (!target.isEmpty() && QFileInfo::exists(target)) {
        const QString launcherName = withoutBidiControls(PlatformFiles::instance()->launcherName(target));
        if (!launcherName.trimmed().isEmpty())
            return launcherName;
        const QFileInfo file(target);
        return withoutBidiControls(baseNameHidesSecondExtension(file.fileName()) ? file.fileName()
                                                                                 : file.baseName());
    }
    if (isWebAddress(target)) {
        // The host says which site it is; the whole address stays in the tip.
        // "www." tells nothing about the site.
        QString host = QUrl(target).host();
        if (host.startsWith(QLatin1String("www.")) && host.indexOf(QLatin1Char('.'), 4) > 0)
            host = host.mid(4);
        return withoutBidiControls(host.isEmpty() ? target : host);
    }
    return QStringLiteral("Unknown");
}

namespace {

QString asTargetText(const QString &text)
{
    if (isWebAddress(text))
        return text;
    QString target = text;
    if (text.startsWith(QLatin1String("file:///")))
        target = PlatformFiles::instance()->fileUrlToPath(text);
    else if (text.startsWith(QLatin1String("file://")))
        target = QStringLiteral("//") + text.mid(int(qstrlen("file://")));
    if (!target.isEmpty() && QDir::isRelativePath(target) && QFileInfo::exists(target))
        return QDir::cleanPath(QDir::current().absoluteFilePath(target));
    return target;
}

// What many programs put on the clipboard around a path: a line break after
// it, blanks, one pair of quotes.
QString withoutWrapping(const QString &text)
{
    QString inner = text.trimmed();
    if (inner.size() >= 2 && inner.front() == inner.back()
        && (inner.front() == QLatin1Char('"') || inner.front() == QLatin1Char('\'')))
        inner = inner.mid(1, inner.size() - 2);
    return inner;
}

} // namespace

QString normalizeTarget(const QString &text)
{
    const QString asGiven = asTargetText(text);
    // A file whose name really begins or ends with a blank keeps it.
    if (!isWebAddress(asGiven) && isValidTarget(asGiven))
        return asGiven;
    const QString inner = withoutWrapping(text);
    return inner == text ? asGiven : asTargetText(inner);
}

QString withoutBidiControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool control = u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
                             || (u >= 0x2066 && u <= 0x2069);
        if (!control)
            out += c;
    }
    return out;
}
