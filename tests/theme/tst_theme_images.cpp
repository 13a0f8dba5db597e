// The committed images are the ones the drawing code makes today: whoever
// changes the drawing must run pellora_make_images and commit the result.
#include "ImageArt.h"
#include "PixelProbe.h"

#include <QtTest>

using namespace PixelProbe;

class tst_ThemeImages : public QObject
{
    Q_OBJECT

private slots:
    void committedMatchesDrawing_data();
    void committedMatchesDrawing();
    void backgroundIsDeterministic();
    void doubleScaleIsTheSameDrawing_data();
    void doubleScaleIsTheSameDrawing();
    void iconWrapsPng();
};

namespace {
QString sourceFile(const char *relative)
{
    return QStringLiteral(PELLORA_SOURCE_DIR "/src/resources/") + QLatin1String(relative);
}
} // namespace

void tst_ThemeImages::committedMatchesDrawing_data()
{
    using ImageArt::Direction;
    QTest::addColumn<QString>("file");
    QTest::addColumn<QImage>("drawn");
    QTest::addColumn<int>("tolerance");
    // Antialiased edges round differently on each of the raster engine's SIMD
    // paths, so a drawing made on one CPU differs from the committed one by a
    // few levels on another: close, not equal. The JPEG is lossy as well.
    const int antialiasing = 4;
    for (const int scale : ImageArt::scales) {
        // The window's pictures at each scale: "name.png", "name@2x.png".
        const QString at = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
        auto row = [&](const char *name, const char *extension, const QImage &drawn, int tolerance) {
            const QString file = QStringLiteral("image/%1%2.%3").arg(QLatin1String(name), at, QLatin1String(extension));
            QTest::newRow(qPrintable(file)) << sourceFile(qPrintable(file)) << drawn << tolerance;
        };
        row("bkg", "jpg", ImageArt::background(ImageArt::backgroundSeed, scale), 12);
        row("close-hover", "png", ImageArt::closeCross(scale), antialiasing);
        row("checkbox_unchecked", "png", ImageArt::checkBox(false, scale), antialiasing);
        row("checkbox_checked", "png", ImageArt::checkBox(true, scale), antialiasing);
        row("checkbox_taken", "png", ImageArt::checkBoxTaken(scale), antialiasing);
        row("add_top", "png", ImageArt::arrow(Direction::Up, scale), antialiasing);
        row("add_bottom", "png", ImageArt::arrow(Direction::Down, scale), antialiasing);
        row("add_left", "png", ImageArt::arrow(Direction::Left, scale), antialiasing);
        row("add_right", "png", ImageArt::arrow(Direction::Right, scale), antialiasing);
        row("web", "png", ImageArt::webGlobe(scale), antialiasing);
    }
    QTest::newRow("linux icon") << sourceFile("linux/pellora.png") << ImageArt::appIcon() << antialiasing;
    QTest::newRow("linux icon 256") << sourceFile("linux/pellora-256.png") << ImageArt::appIcon(4) << antialiasing;
    QTest::newRow("windows icon") << sourceFile("pellora.ico") << ImageArt::appIcon() << antialiasing;
}

void tst_ThemeImages::committedMatchesDrawing()
{
    QFETCH(QString, file);
    QFETCH(QImage, drawn);
    QFETCH(int, tolerance);
    const QImage committed = QImage(file).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!committed.isNull(), qPrintable(file));
    const QImage fresh = drawn.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(committed.size(), fresh.size());
    int worst = 0;
    qint64 total = 0;
    for (int y = 0; y < fresh.height(); ++y) {
        for (int x = 0; x < fresh.width(); ++x) {
            const QRgb a = committed.pixel(x, y), b = fresh.pixel(x, y);
            const int d = qMax(distance(a, b), std::abs(qAlpha(a) - qAlpha(b)));
            worst = qMax(worst, d);
            total += d;
        }
    }
    QVERIFY2(worst <= tolerance, qPrintable(QStringLiteral("worst difference %1").arg(worst)));
    // Lossy or not, on average the pictures agree closely.
    QVERIFY(total <= qint64(fresh.width()) * fresh.height() * 2);
}

void tst_ThemeImages::backgroundIsDeterministic()
{
    QCOMPARE(ImageArt::background(7), ImageArt::background(7));
    QVERIFY(ImageArt::background(7) != ImageArt::background(8));
}

void tst_ThemeImages::doubleScaleIsTheSameDrawing_data()
{
    using ImageArt::Direction;
    QTest::addColumn<QImage>("single");
    QTest::addColumn<QImage>("twice");
    QTest::newRow("bkg") << ImageArt::background() << ImageArt::background(ImageArt::backgroundSeed, 2);
    QTest::newRow("close-hover") << ImageArt::closeCross() << ImageArt::closeCross(2);
    QTest::newRow("checkbox_checked") << ImageArt::checkBox(true) << ImageArt::checkBox(true, 2);
    QTest::newRow("checkbox_taken") << ImageArt::checkBoxTaken() << ImageArt::checkBoxTaken(2);
    QTest::newRow("add_left") << ImageArt::arrow(Direction::Left) << ImageArt::arrow(Direction::Left, 2);
    QTest::newRow("web") << ImageArt::webGlobe() << ImageArt::webGlobe(2);
}

// The @2x picture is the same drawing with twice the pixels, not a blown-up
// copy: shrunk back it matches the single one, and its edges are sharper
// than the single one blown up.
void tst_ThemeImages::doubleScaleIsTheSameDrawing()
{
    QFETCH(QImage, single);
    QFETCH(QImage, twice);
    QCOMPARE(twice.size(), single.size() * 2);
    const QImage shrunk = twice.scaled(single.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    const QImage one = single.convertToFormat(QImage::Format_ARGB32);
    qint64 total = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            total += qMax(distance(one.pixel(x, y), shrunk.pixel(x, y)), std::abs(qAlpha(one.pixel(x, y)) - qAlpha(shrunk.pixel(x, y))));
    QVERIFY2(total <= qint64(one.width()) * one.height() * 12, qPrintable(QString::number(double(total) / (one.width() * one.height()))));

    const QImage blownUp = single.scaled(twice.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(edgeSharpness(twice) > edgeSharpness(blownUp) * 1.2,
             qPrintable(QStringLiteral("%1 against %2 blown up").arg(edgeSharpness(twice)).arg(edgeSharpness(blownUp))));
}

void tst_ThemeImages::iconWrapsPng()
{
    const QByteArray png = ImageArt::pngBytes(ImageArt::appIcon());
    const QByteArray ico = ImageArt::icoFromPng(png, 64, 64);
    QCOMPARE(ico.size(), png.size() + 22);
    QCOMPARE(ico.mid(22), png);
    QCOMPARE(ico.left(6), QByteArray("\0\0\1\0\1\0", 6));
    // Width and height of 256 are written as 0.
    QCOMPARE(ImageArt::icoFromPng(png, 256, 256).mid(6, 2), QByteArray("\0\0", 2));
    QImage decoded;
    QVERIFY(decoded.loadFromData(ico, "ico"));
    QCOMPARE(decoded.size(), QSize(64, 64));
    QVERIFY(decoded.hasAlphaChannel());
}

QTEST_MAIN(tst_ThemeImages)
#include "tst_theme_images.moc"
