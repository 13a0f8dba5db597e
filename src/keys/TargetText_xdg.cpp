#include <QString>
#include <QUrl>

// A Linux path keeps its leading "/" and file managers percent-encode names,
// so a single file URL is decoded as a URL. Several URLs stay a text that names
// no single file.
QString fileUrlToPath(const QString &text)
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
