// Pictures of the Windows program taken under Wine at 96, 144 and 192 DPI by
// dpi.sh, judged on this side: the window opens at its content's least size,
// which grows with the scale; the keys show "Alt" and "Ctrl" as wide as the
// same words drawn where nothing clips them; the captions grow with the
// scale, whole; and the close cross at 192 DPI is drawn from its own picture
// at twice the pixels, not the single picture blown up. On a screen of
// 1366x768 at 144 DPI the window opens whole on the screen, both grids in
// the picture. The folder of the pictures comes in PELLORA_DPI_PICTURES.
#include "PixelProbe.h"

#include <QGuiApplication>
#include <QtTest>

using namespace PixelProbe;

namespace {

const QColor ground(0xD7, 0xDB, 0xE4);

bool isNeutral(QRgb c, int tint)
{
    return qMax(qMax(qRed(c), qGreen(c)), qBlue(c)) - qMin(qMin(qRed(c), qGreen(c)), qBlue(c)) <= tint;
}

// The near-black text of labels and check boxes, not the grey captions nor
// the slate borders of the check boxes.
bool isTextInk(QRgb c)
{
    return qGray(c) < 170 && isNeutral(c, 16);
}

bool isCaptionInk(QRgb c)
{
    return qGray(c) >= 115 && qGray(c) <= 160 && isNeutral(c, 10);
}

QImage picture(const QString &name)
{
    const QString path = qEnvironmentVariable("PELLORA_DPI_PICTURES") + QLatin1Char('/') + name;
    const QImage image(path);
    if (image.isNull())
        qWarning("cannot read %s", qPrintable(path));
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage window(int dpi)
{
    return picture(QStringLiteral("window-%1dpi.png").arg(dpi));
}

// Wine under an X server without a compositing manager shows the window's
// translucent margins and the seam between its panels black (Windows always
// composites them). Blacked out pixels and the blend around them, which the
// panels' rounded corners turn into grey, take the ground colour here.
QImage withoutBlackMargins(const QImage &shot, int reach)
{
    QImage out = shot;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (qMax(qMax(qRed(c), qGreen(c)), qBlue(c)) >= 24)
                continue;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    if (out.rect().contains(x + dx, y + dy))
                        out.setPixel(x + dx, y + dy, ground.rgb());
        }
    return out;
}

int inkWidth(const QImage &image, const QRect &band)
{
    const auto runs = inkedColumnRuns(image, band, isTextInk, image.width());
    return runs.isEmpty() ? 0 : runs.first().second - runs.first().first + 1;
}

// The captions' glyphs, one to a line in the column right of the grids,
// below the close button.
QVector<QRect> captionGlyphs(const QImage &shot, qreal scale)
{
    const QRect band(shot.width() - qRound(60 * scale), qRound(48 * scale), qRound(52 * scale),
                     shot.height() - qRound(56 * scale));
    QVector<QRect> glyphs;
    for (const auto &run : inkedRowRuns(shot, band, isCaptionInk, qRound(8 * scale))) {
        const QRect line(band.left(), run.first, band.width(), run.second - run.first + 1);
        if (line.height() < 10 * scale || count(shot, line, isCaptionInk) < 30 * scale * scale)
            continue;
        const auto columns = inkedColumnRuns(shot, line, isCaptionInk, band.width());
        glyphs.append(QRect(columns.first().first, line.top(), columns.first().second - columns.first().first + 1,
                            line.height()));
    }
    return glyphs;
}

// The close cross at the top of the captions' column, the only near-black
// there, with a little of the ground around it.
QImage closeCross(const QImage &shot, qreal scale)
{
    const QRect column(shot.width() - qRound(60 * scale), 0, qRound(60 * scale), qRound(60 * scale));
    QRect ink;
    for (int y = column.top(); y <= column.bottom(); ++y)
        for (int x = column.left(); x <= column.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 110)
                ink |= QRect(x, y, 1, 1);
    const int pad = qRound(3 * scale);
    return ink.isEmpty() ? QImage() : shot.copy(ink.adjusted(-pad, -pad, pad, pad));
}

void resolutions()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 DPI") << 96;
    QTest::newRow("144 DPI") << 144;
    QTest::newRow("192 DPI") << 192;
}

} // namespace

class tst_WindowsDpi : public QObject
{
    Q_OBJECT

private slots:
    void windowGrowsWithTheScale_data();
    void windowGrowsWithTheScale();
    void keysShowWholeModifierNames_data() { resolutions(); }
    void keysShowWholeModifierNames();
    void captionsAreWhole_data() { resolutions(); }
    void captionsAreWhole();
    void closeButtonIsSharp();
    void windowLiesWholeOnASmallScreen();
};

void tst_WindowsDpi::windowGrowsWithTheScale_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("144 DPI") << 144;
    QTest::newRow("192 DPI") << 192;
}

void tst_WindowsDpi::windowGrowsWithTheScale()
{
    QFETCH(int, dpi);
    const QSize single = window(96).size(), scaled = window(dpi).size();
    QVERIFY(!single.isEmpty() && !scaled.isEmpty());
    const qreal scale = dpi / 96.0;
    const qreal across = qreal(scaled.width()) / single.width(), down = qreal(scaled.height()) / single.height();
    qInfo("window %dx%d at 96 DPI, %dx%d at %d DPI: %.2f and %.2f times", single.width(), single.height(),
          scaled.width(), scaled.height(), dpi, across, down);
    // Text is hinted to whole pixels at each size: "about" the scale.
    QVERIFY2(qAbs(across - scale) <= 0.1 * scale && qAbs(down - scale) <= 0.1 * scale,
             qPrintable(QStringLiteral("%1 and %2 times, not %3").arg(across).arg(down).arg(scale)));
}

void tst_WindowsDpi::keysShowWholeModifierNames()
{
    QFETCH(int, dpi);
    const qreal scale = dpi / 96.0;
    const QImage shot = withoutBlackMargins(window(dpi), qRound(3 * scale));
    const QImage words = picture(QStringLiteral("words-%1dpi.png").arg(dpi));
    QVERIFY(!shot.isNull() && !words.isNull());
    const int alt = inkWidth(words, QRect(0, 0, words.width(), words.height() / 2));
    const int ctrl = inkWidth(words, QRect(0, words.height() / 2, words.width(), words.height() / 2));
    QVERIFY2(alt > 0 && ctrl > alt, qPrintable(QStringLiteral("Alt %1, Ctrl %2").arg(alt).arg(ctrl)));
    qInfo("\"Alt\" %d and \"Ctrl\" %d pixels wide, drawn unclipped", alt, ctrl);

    // The grids: inside the window's margins, left of the captions' column
    // (whose close button is drawn in the same near-black). Each key's first
    // line reads "n [ ] Alt [ ] Ctrl": three keys to a row of a grid, three
    // rows to a grid, nothing else near-black (no key is bound).
    const int margin = qRound(11 * scale);
    const QRect grids(margin, margin, shot.width() - 2 * margin - qRound(48 * scale), shot.height() - 2 * margin);
    const auto lines = inkedRowRuns(shot, grids, isTextInk, qRound(4 * scale));
    QStringList rows;
    for (const auto &line : lines)
        rows << QStringLiteral("%1-%2").arg(line.first).arg(line.second);
    QVERIFY2(lines.size() == 6, qPrintable(QStringLiteral("lines of text at y ") + rows.join(QStringLiteral(", "))));
    const int tolerance = qRound(2 * scale);
    for (const auto &line : lines) {
        const QRect band(grids.left(), line.first, grids.width(), line.second - line.first + 1);
        const auto found = inkedColumnRuns(shot, band, isTextInk, qRound(6 * scale));
        QStringList widths;
        for (const auto &w : found)
            widths << QString::number(w.second - w.first + 1);
        const QString report = QStringLiteral("line at y %1: word widths %2; whole \"Alt\" %3, \"Ctrl\" %4")
                                   .arg(line.first)
                                   .arg(widths.join(QLatin1Char(' ')))
                                   .arg(alt)
                                   .arg(ctrl);
        QVERIFY2(found.size() == 9, qPrintable(report));
        for (int key = 0; key < 3; ++key) {
            const int altWidth = found[3 * key + 1].second - found[3 * key + 1].first + 1;
            const int ctrlWidth = found[3 * key + 2].second - found[3 * key + 2].first + 1;
            QVERIFY2(qAbs(altWidth - alt) <= tolerance && qAbs(ctrlWidth - ctrl) <= tolerance, qPrintable(report));
        }
    }
}

void tst_WindowsDpi::captionsAreWhole()
{
    QFETCH(int, dpi);
    const qreal scale = dpi / 96.0;
    const QImage single = window(96), shot = window(dpi);
    QVERIFY(!single.isNull() && !shot.isNull());
    const QVector<QRect> reference = captionGlyphs(single, 1), glyphs = captionGlyphs(shot, scale);
    // 主键盘 above, 小键盘 below: real, different glyphs.
    QCOMPARE(glyphs.size(), 6);
    QCOMPARE(reference.size(), 6);
    QVERIFY(clearlyDifferent(shot.copy(glyphs[0]), shot.copy(glyphs[1])) &&
            clearlyDifferent(shot.copy(glyphs[1]), shot.copy(glyphs[2])) &&
            clearlyDifferent(shot.copy(glyphs[0]), shot.copy(glyphs[3])));
    // Each as large as at 96 DPI times the scale: none cut by its label.
    for (int i = 0; i < 6; ++i) {
        const QString report = QStringLiteral("glyph %1: %2x%3, at 96 DPI %4x%5")
                                   .arg(i)
                                   .arg(glyphs[i].width())
                                   .arg(glyphs[i].height())
                                   .arg(reference[i].width())
                                   .arg(reference[i].height());
        QVERIFY2(qAbs(glyphs[i].width() - reference[i].width() * scale) <= 2 * scale + 0.15 * glyphs[i].width() &&
                     qAbs(glyphs[i].height() - reference[i].height() * scale) <= 2 * scale + 0.15 * glyphs[i].height(),
                 qPrintable(report));
    }
}

void tst_WindowsDpi::closeButtonIsSharp()
{
    const QImage one = closeCross(withoutBlackMargins(window(96), 3), 1);
    const QImage two = closeCross(withoutBlackMargins(window(192), 6), 2);
    QVERIFY(!one.isNull() && !two.isNull());
    // Twice the size, or the cross was not scaled at all.
    const qreal across = qreal(two.width()) / one.width(), down = qreal(two.height()) / one.height();
    QVERIFY2(qAbs(across - 2) <= 0.3 && qAbs(down - 2) <= 0.3,
             qPrintable(QStringLiteral("the cross is %1x%2 at 192 DPI, %3x%4 at 96 DPI")
                            .arg(two.width()).arg(two.height()).arg(one.width()).arg(one.height())));
    const QImage blownUp = one.scaled(two.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double sharp = edgeSharpness(two, ground), blurred = edgeSharpness(blownUp, ground);
    qInfo("edge sharpness of the close cross at 192 DPI (%dx%d): %.3f; the 96 DPI cross (%dx%d) blown up: %.3f",
          two.width(), two.height(), sharp, one.width(), one.height(), blurred);
    QVERIFY2(sharp > blurred * 1.3, qPrintable(QStringLiteral("%1 against %2 blown up").arg(sharp).arg(blurred)));
}

void tst_WindowsDpi::windowLiesWholeOnASmallScreen()
{
    // What dpi.sh noted: xdotool's shell lines for the window (X, Y, WIDTH,
    // HEIGHT) and for the display (SCREEN_WIDTH, SCREEN_HEIGHT).
    QFile noted(qEnvironmentVariable("PELLORA_DPI_PICTURES") + QStringLiteral("/placement-144dpi-1366x768.txt"));
    QVERIFY2(noted.open(QIODevice::ReadOnly), qPrintable(noted.fileName()));
    QMap<QString, int> value;
    for (const QByteArray &line : noted.readAll().split('\n'))
        if (line.contains('='))
            value[QString::fromLatin1(line.left(line.indexOf('=')))] = line.mid(line.indexOf('=') + 1).toInt();
    const QRect screen(0, 0, value.value("SCREEN_WIDTH"), value.value("SCREEN_HEIGHT"));
    const QRect window(value.value("X"), value.value("Y"), value.value("WIDTH"), value.value("HEIGHT"));
    QCOMPARE(screen.size(), QSize(1366, 768));
    const QString report = QStringLiteral("window %1x%2 at %3,%4")
                               .arg(window.width()).arg(window.height()).arg(window.x()).arg(window.y());
    QVERIFY2(!window.isEmpty() && screen.contains(window), qPrintable(report));
    qInfo("%s on the 1366x768 screen", qPrintable(report));

    // The picture holds both grids whole: the first line of each of their
    // six rows of keys ("n [ ] Alt [ ] Ctrl"; no key is bound), left of the
    // captions' column with the close button.
    const qreal scale = 1.5;
    const QImage shot = withoutBlackMargins(picture(QStringLiteral("window-144dpi-1366x768.png")), qRound(3 * scale));
    QCOMPARE(shot.size(), window.size());
    const QRect grids(0, 0, shot.width() - qRound(48 * scale), shot.height());
    QCOMPARE(inkedRowRuns(shot, grids, isTextInk, qRound(4 * scale)).size(), 6);
}

QTEST_GUILESS_MAIN(tst_WindowsDpi)
#include "tst_windows_dpi.moc"
