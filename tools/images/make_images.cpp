// Redraws every image of the program's resources:
//   pellora_make_images [resource folder]
// The folder defaults to the source tree's src/resources.
#include "ImageArt.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <cstdio>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(path));
        return false;
    }
    std::printf("%s (%d bytes)\n", qUtf8Printable(QDir::toNativeSeparators(path)), int(bytes.size()));
    return true;
}

bool writeJpeg(const QString &path, const QImage &image)
{
    QImageWriter writer(path, "jpg");
    writer.setQuality(90);
    writer.setOptimizedWrite(true);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qUtf8Printable(path),
                     qUtf8Printable(writer.errorString()));
        return false;
    }
    std::printf("%s\n", qUtf8Printable(QDir::toNativeSeparators(path)));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(PELLORA_RESOURCE_DIR);
    QDir dir(root);
    if (!dir.mkpath(QStringLiteral("image")) || !dir.mkpath(QStringLiteral("linux"))) {
        std::fprintf(stderr, "cannot create folders under %s\n", qUtf8Printable(root));
        return 1;
    }

    using ImageArt::Direction;
    const QByteArray iconPng = ImageArt::pngBytes(ImageArt::appIcon());
    bool ok = true;
    ok &= writeJpeg(dir.filePath("image/bkg.jpg"), ImageArt::background());
    ok &= writeFile(dir.filePath("image/close-hover.png"), ImageArt::pngBytes(ImageArt::closeCross()));
    ok &= writeFile(dir.filePath("image/checkbox_unchecked.png"), ImageArt::pngBytes(ImageArt::checkBox(false)));
    ok &= writeFile(dir.filePath("image/checkbox_checked.png"), ImageArt::pngBytes(ImageArt::checkBox(true)));
    ok &= writeFile(dir.filePath("image/add_top.png"), ImageArt::pngBytes(ImageArt::arrow(Direction::Up)));
    ok &= writeFile(dir.filePath("image/add_bottom.png"), ImageArt::pngBytes(ImageArt::arrow(Direction::Down)));
    ok &= writeFile(dir.filePath("image/add_left.png"), ImageArt::pngBytes(ImageArt::arrow(Direction::Left)));
    ok &= writeFile(dir.filePath("image/add_right.png"), ImageArt::pngBytes(ImageArt::arrow(Direction::Right)));
    ok &= writeFile(dir.filePath("pellora.ico"), ImageArt::icoFromPng(iconPng, 64, 64));
    ok &= writeFile(dir.filePath("linux/pellora.png"), iconPng);
    return ok ? 0 : 1;
}
