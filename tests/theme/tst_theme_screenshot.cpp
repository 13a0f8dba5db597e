// The real program on its own X display, photographed as a user sees it:
// the window's background pattern, the Chinese captions and a key's menu.
// The pictures are kept in the build folder (screenshots/).
#include "PixelProbe.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace PixelProbe;

namespace {

const QColor ground(0xD7, 0xDB, 0xE4);

QString xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000))
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QRect windowGeometry(const QString &id)
{
    // --shell prints X=, Y=, WIDTH=, HEIGHT= lines.
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString &line : xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}).split('\n')) {
        const QString key = line.section('=', 0, 0), value = line.section('=', 1);
        if (key == QLatin1String("X"))
            x = value.toInt();
        else if (key == QLatin1String("Y"))
            y = value.toInt();
        else if (key == QLatin1String("WIDTH"))
            w = value.toInt();
        else if (key == QLatin1String("HEIGHT"))
            h = value.toInt();
    }
    return QRect(x, y, w, h);
}

// Visible top-level windows of a process, with their places on the screen.
QList<QPair<QString, QRect>> windowsOf(qint64 pid)
{
    QList<QPair<QString, QRect>> out;
    const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(pid)});
    for (const QString &id : ids.split('\n', Qt::SkipEmptyParts))
        out.append({id, windowGeometry(id)});
    return out;
}

// What the screen shows there, as a desktop without a compositor shows it.
QImage photograph(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool isNeutral(QRgb c, int tint)
{
    return qMax(qMax(qRed(c), qGreen(c)), qBlue(c)) - qMin(qMin(qRed(c), qGreen(c)), qBlue(c)) <= tint;
}

} // namespace

class tst_ThemeScreenshot : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    QProcess program;
    QString windowId;
    QRect window;
    QString shots;

    void keep(const QImage &image, const QString &name)
    {
        const QString path = shots + QLatin1Char('/') + name;
        QVERIFY2(image.save(path), qPrintable(path));
        qInfo("screenshot: %s", qPrintable(path));
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void backgroundImageIsDrawn();
    void captionsRenderGlyphs();
    void keyMenuIsBlueOnGrey();
};

void tst_ThemeScreenshot::initTestCase()
{
    shots = QStringLiteral(PELLORA_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(shots));
    QVERIFY(folder.isValid());

    // A copy of its own, so that its configuration is written beside it here.
    const QString exe = folder.filePath(QStringLiteral("Pellora"));
    QVERIFY(QFile::copy(QStringLiteral(PELLORA_EXE), exe));
    program.setWorkingDirectory(folder.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(folder.filePath(QStringLiteral("output.log")));
    program.start(exe, QStringList());
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

    // Its main window: the largest visible window it has.
    QElapsedTimer clock;
    clock.start();
    while (window.isEmpty() && clock.elapsed() < 20000) {
        QTest::qWait(200);
        for (const auto &w : windowsOf(program.processId()))
            if (w.second.width() * w.second.height() > window.width() * window.height() && w.second.width() > 100) {
                windowId = w.first;
                window = w.second;
            }
    }
    QVERIFY2(!window.isEmpty(), "the program showed no window");
    // Painted once the picture holds still.
    QImage previous, current = photograph(window);
    clock.restart();
    do {
        QTest::qWait(400);
        previous = current;
        current = photograph(window);
    } while (current != previous && clock.elapsed() < 10000);
    keep(current, QStringLiteral("window.png"));
}

void tst_ThemeScreenshot::cleanupTestCase()
{
    if (program.state() != QProcess::NotRunning) {
        program.terminate();
        if (!program.waitForFinished(5000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
}

void tst_ThemeScreenshot::backgroundImageIsDrawn()
{
    const QImage shot = photograph(window);
    // The low-poly picture: many light greys, no one colour taking over,
    // where the plain style sheet ground would be one flat colour.
    QHash<QRgb, int> colours;
    int light = 0, total = 0;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            const QRgb c = shot.pixel(x, y);
            ++total;
            if (qGray(c) >= 200 && isNeutral(c, 16)) {
                ++light;
                ++colours[c];
            }
        }
    }
    int commonest = 0;
    for (int n : qAsConst(colours))
        commonest = qMax(commonest, n);
    QVERIFY2(light > total / 2, qPrintable(QStringLiteral("%1 of %2 light").arg(light).arg(total)));
    QVERIFY2(colours.size() >= 20, qPrintable(QString::number(colours.size())));
    QVERIFY2(commonest < light / 2, qPrintable(QStringLiteral("%1 of %2").arg(commonest).arg(light)));
    const int flat = count(shot, shot.rect(), [](QRgb c) { return near(c, ground, 1); });
    QVERIFY2(flat < total / 10, qPrintable(QString::number(flat)));
}

void tst_ThemeScreenshot::captionsRenderGlyphs()
{
    const QImage shot = photograph(window);
    // The captions stand at the right of the grids, in mid grey, one
    // character to a line: 主键盘 above, 小键盘 below. Below the close button.
    const QRect band(shot.width() - 60, 48, 52, shot.height() - 56);
    auto captionInk = [](QRgb c) { return qGray(c) >= 115 && qGray(c) <= 160 && isNeutral(c, 10); };
    const auto runs = inkedRowRuns(shot, band, captionInk, 8);
    QVector<QImage> glyphs;
    for (const auto &run : runs) {
        const QRect line(band.left(), run.first, band.width(), run.second - run.first + 1);
        if (line.height() >= 10 && count(shot, line, captionInk) >= 30)
            glyphs.append(shot.copy(line));
    }
    QCOMPARE(glyphs.size(), 6);
    // Real glyphs, not one missing-glyph box six times: 主, 键, 盘 differ,
    // and 主 differs from 小.
    auto same = [&](int a, int b) {
        const QImage x = glyphs[a], y = glyphs[b];
        return x.size() == y.size() && x == y;
    };
    QVERIFY(!same(0, 1) && !same(1, 2) && !same(0, 2) && !same(0, 3));
    // Blue, the universal text colour, must not reach them.
    QCOMPARE(count(shot, band, isBlueInk), 0);
}

void tst_ThemeScreenshot::keyMenuIsBlueOnGrey()
{
    // Key 5, in the middle of the main grid, opens its menu on a right click.
    const QPoint key5 = window.topLeft() + QPoint(window.width() * 45 / 100, window.height() * 30 / 100);
    const auto before = windowsOf(program.processId());
    xdotool({QStringLiteral("mousemove"), QString::number(key5.x()), QString::number(key5.y()),
             QStringLiteral("click"), QStringLiteral("3")});

    QRect menu;
    QElapsedTimer clock;
    clock.start();
    while (menu.isEmpty() && clock.elapsed() < 10000) {
        QTest::qWait(200);
        for (const auto &w : windowsOf(program.processId()))
            if (w.first != windowId && !before.contains(w))
                menu = w.second;
    }
    QVERIFY2(!menu.isEmpty(), "no menu opened");
    QTest::qWait(500);
    const QImage shot = photograph(menu);
    keep(shot, QStringLiteral("key-menu.png"));

    // Blue text on a light ground. (The key's menu lies inside the main
    // window, whose sheet gives every widget in it the background picture.)
    const int blue = count(shot, shot.rect(), isBlueInk);
    const int lightPixels = count(shot, shot.rect(), [](QRgb c) { return qGray(c) >= 200 && isNeutral(c, 16); });
    QVERIFY2(blue >= 30, qPrintable(QString::number(blue)));
    QVERIFY2(lightPixels > shot.width() * shot.height() * 2 / 3, qPrintable(QString::number(lightPixels)));

    // The item under the mouse turns to the slate gradient with light text.
    const QPoint inside = menu.center();
    for (int dx : {-10, 0})
        xdotool({QStringLiteral("mousemove"), QString::number(inside.x() + dx), QString::number(inside.y())});
    auto slate = [](QRgb c) {
        return distance(c, QColor(0x66, 0x74, 0x81).rgb()) <= 12 && distance(c, QColor(0x56, 0x63, 0x73).rgb()) <= 12;
    };
    QImage highlighted;
    QTRY_VERIFY_WITH_TIMEOUT(count(highlighted = photograph(menu), menu.translated(-menu.topLeft()), slate) > 500, 5000);
    keep(highlighted, QStringLiteral("key-menu-highlight.png"));
    QVERIFY(count(highlighted, highlighted.rect(), [](QRgb c) { return near(c, QColor(0xE7, 0xEC, 0xF0), 24); }) > 20);

    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
}

QTEST_MAIN(tst_ThemeScreenshot)
#include "tst_theme_screenshot.moc"
