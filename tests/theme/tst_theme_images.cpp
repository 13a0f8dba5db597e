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
    QTest::newRow("bkg.jpg") << sourceFile("image/bkg.jpg") << ImageArt::background() << 12;
    QTest::newRow("close-hover") << sourceFile("image/close-hover.png") << ImageArt::closeCross() << antialiasing;
    QTest::newRow("unchecked") << sourceFile("image/checkbox_unchecked.png") << ImageArt::checkBox(false) << antialiasing;
    QTest::newRow("checked") << sourceFile("image/checkbox_checked.png") << ImageArt::checkBox(true) << antialiasing;
    QTest::newRow("add_top") << sourceFile("image/add_top.png") << ImageArt::arrow(Direction::Up) << antialiasing;
    QTest::newRow("add_bottom") << sourceFile("image/add_bottom.png") << ImageArt::arrow(Direction::Down) << antialiasing;
    QTest::newRow("add_left") << sourceFile("image/add_left.png") << ImageArt::arrow(Direction::Left) << antialiasing;
    QTest::newRow("add_right") << sourceFile("image/add_right.png") << ImageArt::arrow(Direction::Right) << antialiasing;
    QTest::newRow("linux icon") << sourceFile("linux/pellora.png") << ImageArt::appIcon() << antialiasing;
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
