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

// Paints the images through ImageArt, encodes them and writes them below one root folder. main
// creates the subfolders first, then draws the set once per scale, then writes the icon files,
// which carry no scale suffix. writeFile and writeJpeg print their own errors and return false;
// main gathers the results into one flag that becomes the exit code.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure too, hence the comparison with the full size.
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
    // The platform plugin is chosen in this constructor, so the variable must be set before it.
    QGuiApplication app(argc, argv);

    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(PELLORA_RESOURCE_DIR);
    QDir dir(root);
    // mkpath also creates missing parents, root included, and succeeds if the folder exists; QFile
    // creates no folders itself.
    if (!dir.mkpath(QStringLiteral("image")) || !dir.mkpath(QStringLiteral("linux"))) {
        std::fprintf(stderr, "cannot create folders under %s\n", qUtf8Printable(root));
        return 1;
    }

    using ImageArt::Direction;
    const QByteArray iconPng = ImageArt::pngBytes(ImageArt::appIcon());
    bool ok = true;
    for (const int scale : ImageArt::scales) {
        // "name.png" at scale 1, "name@2x.png" at scale 2.
        const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
        auto png = [&](const char *name, const QImage &image) {
            return writeFile(dir.filePath(QStringLiteral("image/%1%2.png").arg(QLatin1String(name), suffix)),
                             ImageArt::pngBytes(image));
        };
        // Unlike &&, &= still evaluates its right side once ok is false, so one failed file does
        // not stop the rest.
        ok &= writeJpeg(dir.filePath(QStringLiteral("image/bkg%1.jpg").arg(suffix)), ImageArt::background(ImageArt::backgroundSeed, scale));
        ok &= png("close-hover", ImageArt::closeCross(scale));
        ok &= png("checkbox_unchecked", ImageArt::checkBox(false, scale));
        ok &= png("checkbox_checked", ImageArt::checkBox(true, scale));
        ok &= png("checkbox_taken", ImageArt::checkBoxTaken(scale));
        ok &= png("add_top", ImageArt::arrow(Direction::Up, scale));
        ok &= png("add_bottom", ImageArt::arrow(Direction::Down, scale));
        ok &= png("add_left", ImageArt::arrow(Direction::Left, scale));
        ok &= png("add_right", ImageArt::arrow(Direction::Right, scale));
        ok &= png("web", ImageArt::webGlobe(scale));
    }
    // The size must match iconPng, drawn at scale 1, because icoFromPng writes it into the header
    // without checking the PNG.
    ok &= writeFile(dir.filePath("pellora.ico"), ImageArt::icoFromPng(iconPng, 64, 64));
    ok &= writeFile(dir.filePath("linux/pellora.png"), iconPng);
    // 64 units at scale 4 give 256 pixels.
    ok &= writeFile(dir.filePath("linux/pellora-256.png"), ImageArt::pngBytes(ImageArt::appIcon(4)));
    return ok ? 0 : 1;
}
