// Run from inside the unpacked Windows package: loads every image embedded in
// the program with the image plugins the package ships beside it, as
// Pellora.exe does at start-up. A format whose plugin is missing from the
// package (JPEG for the background, ICO for the tray icon) fails here.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList imageSuffixes = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                       QStringLiteral("ico"), QStringLiteral("gif"), QStringLiteral("bmp")};
    int checked = 0;
    int failed = 0;
    QDirIterator it(QStringLiteral(":/"), QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(QLatin1String(":/qt-project.org/"))) // Qt's own
            continue;
        if (!imageSuffixes.contains(QFileInfo(path).suffix().toLower()))
            continue;
        ++checked;
        QImageReader reader(path);
        if (reader.read().isNull()) {
            ++failed;
            std::printf("cannot load %s: %s\n", qUtf8Printable(path), qUtf8Printable(reader.errorString()));
        } else {
            std::printf("loaded %s\n", qUtf8Printable(path));
        }
    }
    std::printf("%d of %d embedded images loaded\n", checked - failed, checked);
    std::fflush(stdout);
    return checked > 0 && failed == 0 ? 0 : 1;
}
