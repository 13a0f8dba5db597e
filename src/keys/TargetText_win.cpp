#include <QString>

// "file:///C:/x" is the drive path "C:/x": every "file:///" goes.
QString fileUrlToPath(const QString &text)
{
    QString path = text;
    return path.remove(QStringLiteral("file:///"));
}
