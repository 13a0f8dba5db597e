// The real program on X displays of its own, photographed as a user sees it:
// on a small, a common laptop and a large screen, and scaled by one and a
// half and by two. Whatever the screen, the keys show "Alt" and "Ctrl" whole, the
// captions and the window's background picture are drawn, a key's menu is
// blue on grey, and the window's translucent margins are never black.
// The pictures are kept in the build folder (screenshots/).
#include "ProgramCopy.h"
#include "PixelProbe.h"
#include "WaitFor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>

using namespace PixelProbe;

namespace {

const QColor ground(0xD7, 0xDB, 0xE4);
const QColor textColour(0x3D, 0x3E, 0x42);

bool isNeutral(QRgb c, int tint)
{
    return qMax(qMax(qRed(c), qGreen(c)), qBlue(c)) - qMin(qMin(qRed(c), qGreen(c)), qBlue(c)) <= tint;
}

// The near-black text of labels and check boxes, antialiased edges included
// down to about a third of a pixel's cover; not the grey captions, not the
// slate borders of the check boxes.
bool isTextInk(QRgb c)
{
    return qGray(c) < 170 && isNeutral(c, 16);
}

// Nothing the theme draws is black: only translucent pixels shown by an X
// server without a compositing manager are.
bool isBlack(QRgb c)
{
    return qMax(qMax(qRed(c), qGreen(c)), qBlue(c)) < 24;
}

// The slate gradient of a highlighted menu item and of the dialogs' buttons.
bool isSlate(QRgb c)
{
    return distance(c, QColor(0x66, 0x74, 0x81).rgb()) <= 12 && distance(c, QColor(0x56, 0x63, 0x73).rgb()) <= 12;
}

// How wide a check box's text is drawn, in device pixels at that scale: the
// same font on this display, measured the way the screenshot is.
int inkWidth(const QString &text, qreal scale)
{
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    QImage image(QSize(240, 80) * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(QColor(0xEE, 0xEF, 0xF3));
    {
        QPainter painter(&image);
        painter.setFont(QApplication::font("QCheckBox"));
        painter.setPen(textColour);
        painter.drawText(QPointF(20, 50), text);
    }
    const auto runs = inkedColumnRuns(image, image.rect(), isTextInk, image.width());
    return runs.isEmpty() ? 0 : runs.first().second - runs.first().first + 1;
}

struct Output
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
};

// One private X display with Pellora on it.
class Session
{
public:
    Session(const QString &screen, qreal scale) : scale(scale)
    {
        QProcess starter;
        starter.start(QStringLiteral(WITH_XVFB), {QStringLiteral("--start"), QStringLiteral("--screen"), screen});
        if (!starter.waitForFinished(30000) || starter.exitCode() != 0)
            return;
        const QStringList words = QString::fromLatin1(starter.readAllStandardOutput()).split(QLatin1Char(' '));
        if (words.size() == 2) {
            display = words[0].trimmed();
            xvfb = words[1].trimmed().toLongLong();
        }
    }

    ~Session()
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(5000)) {
                program.kill();
                program.waitForFinished(5000);
            }
        }
        if (xvfb > 0)
            QProcess::execute(QStringLiteral("kill"), {QString::number(xvfb)});
    }

    bool hasDisplay() const { return !display.isEmpty(); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (!qFuzzyCompare(scale, 1.0))
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        return env;
    }

    // A program other than Pellora on this display.
    Output x(const QString &tool, const QStringList &args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(tool, args);
        Output o;
        o.finished = p.waitForFinished(15000);
        o.exitCode = p.exitCode();
        o.out = p.readAllStandardOutput();
        return o;
    }

    QString xdotool(const QStringList &args) const
    {
        return QString::fromLocal8Bit(x(QStringLiteral("xdotool"), args).out).trimmed();
    }

    QRect geometryOf(const QString &id) const
    {
        QMap<QString, int> g;
        for (const QString &line : xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}).split('\n'))
            g[line.section('=', 0, 0)] = line.section('=', 1).toInt();
        return QRect(g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]);
    }

    // Visible top-level windows of Pellora, with their places on the screen.
    QList<QPair<QString, QRect>> windows() const
    {
        QList<QPair<QString, QRect>> out;
        const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                     QString::number(program.processId())});
        for (const QString &id : ids.split('\n', Qt::SkipEmptyParts))
            out.append({id, geometryOf(id)});
        return out;
    }

    // What the screen shows there, in the display's own pixels.
    QImage photograph(const QRect &area) const
    {
        const QString crop = QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
        const Output o = x(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                                     crop, QStringLiteral("+repage"), QStringLiteral("png:-")});
        return QImage::fromData(o.out, "PNG").convertToFormat(QImage::Format_RGB32);
    }

    // The picture of the area once it holds still.
    QImage settled(const QRect &area) const
    {
        QImage previous, current = photograph(area);
        QElapsedTimer clock;
        clock.start();
        do {
            QTest::qWait(200);
            previous = current;
            current = photograph(area);
        } while (current != previous && clock.elapsed() < 10000);
        return current;
    }

    // Right-clicks key 5, in the middle of the main grid, and returns the
    // frame of the menu it opens; empty when none came.
    QRect openKeyMenu() const
    {
        const QPoint key5 = window.topLeft() + QPoint(window.width() * 45 / 100, window.height() * 30 / 100);
        const auto before = windows();
        xdotool({QStringLiteral("mousemove"), QString::number(key5.x()), QString::number(key5.y()),
                 QStringLiteral("click"), QStringLiteral("3")});
        QRect menu;
        QElapsedTimer clock;
        clock.start();
        while (menu.isEmpty() && clock.elapsed() < 10000) {
            QTest::qWait(100);
            for (const auto &w : windows())
                if (w.first != windowId && !before.contains(w))
                    menu = w.second;
        }
        return menu;
    }

    // Starts a copy of Pellora of its own, so that its configuration is
    // written beside it, and finds its main window.
    bool start(QString *error)
    {
        if (!folder.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        const QString exe = copyOfProgram(folder.path());
        if (exe.isEmpty()) {
            *error = QStringLiteral("cannot copy the program");
            return false;
        }
        program.setProcessEnvironment(environment());
        program.setWorkingDirectory(folder.path());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(folder.filePath(QStringLiteral("output.log")));
        program.start(exe, QStringList());
        if (!program.waitForStarted(10000)) {
            *error = program.errorString();
            return false;
        }
        // Its main window: the largest visible window it has.
        QElapsedTimer clock;
        clock.start();
        while (window.isEmpty() && clock.elapsed() < 20000) {
            QTest::qWait(200);
            for (const auto &w : windows())
                if (w.second.width() * w.second.height() > window.width() * window.height() && w.second.width() > 100) {
                    windowId = w.first;
                    window = w.second;
                }
        }
        if (window.isEmpty()) {
            *error = QStringLiteral("the program showed no window");
            return false;
        }
        return true;
    }

    qreal scale;
    QString display;
    qint64 xvfb = 0;
    QTemporaryDir folder;
    QProcess program;
    QString windowId;
    QRect window;
};

} // namespace

class tst_ThemeScreenshot : public QObject
{
    Q_OBJECT

    QString shots;
    // One display per screen, shared by the tests that only look.
    std::map<QString, std::unique_ptr<Session>> sessions;

    void keep(const QImage &image, const QString &name)
    {
        const QString path = shots + QLatin1Char('/') + QString(name).replace(QRegularExpression("[^A-Za-z0-9.-]+"), "-");
        QVERIFY2(image.save(path), qPrintable(path));
        qInfo("screenshot: %s", qPrintable(path));
    }

    // The session of the current row, started on first use.
    Session *session()
    {
        QFETCH(QString, screen);
        QFETCH(qreal, scale);
        return session(QString::fromLatin1(QTest::currentDataTag()), screen, scale);
    }
    Session *session(const QString &key, const QString &screen, qreal scale)
    {
        auto &s = sessions[key];
        if (!s) {
            s.reset(new Session(screen, scale));
            QString error;
            if (!s->hasDisplay() || !s->start(&error)) {
                qWarning("%s: %s", qPrintable(key), s->hasDisplay() ? qPrintable(error) : "Xvfb did not start");
                s.reset();
                return nullptr;
            }
        }
        // The pointer off the window: a key under it is drawn highlighted.
        s->xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
        keep(s->settled(s->window), QStringLiteral("window ") + key + QStringLiteral(".png"));
        return s.get();
    }

    static void screens()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1024x768") << "1024x768x24" << 1.0;
        QTest::newRow("1366x768") << "1366x768x24" << 1.0;
        QTest::newRow("1920x1080") << "1920x1080x24" << 1.0;
        QTest::newRow("1920x1080 scaled 1.5") << "1920x1080x24" << 1.5;
        QTest::newRow("2560x1440 scaled 2") << "2560x1440x24" << 2.0;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keysShowWholeModifierNames_data() { screens(); }
    void keysShowWholeModifierNames();
    void backgroundImageIsDrawn_data() { screens(); }
    void backgroundImageIsDrawn();
    void marginsAreNeverBlack_data() { screens(); }
    void marginsAreNeverBlack();
    void captionsRenderGlyphs_data() { screens(); }
    void captionsRenderGlyphs();
    void keyMenuIsBlueOnGrey_data() { screens(); }
    void keyMenuIsBlueOnGrey();
    void keyPropertiesHaveTheProgramsButtons_data() { screens(); }
    void keyPropertiesHaveTheProgramsButtons();
    void marginsFollowTheCompositor();
    void closeButtonIsSharpWhenScaled();
};

void tst_ThemeScreenshot::initTestCase()
{
    shots = QStringLiteral(PELLORA_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(shots));
}

void tst_ThemeScreenshot::cleanupTestCase()
{
    sessions.clear();
}

void tst_ThemeScreenshot::keysShowWholeModifierNames()
{
    Session *s = session();
    QVERIFY(s);
    const qreal scale = s->scale;
    const QImage shot = s->settled(s->window);

    // The grids: inside the window's margins, left of the captions' column
    // (whose close button is drawn in the same near-black).
    const int margin = qRound(11 * scale);
    const QRect grids(margin, margin, shot.width() - 2 * margin - qRound(48 * scale), shot.height() - 2 * margin);
    // Each key's first line reads "n [ ] Alt [ ] Ctrl": three keys to a row
    // of the grid, three rows to a grid, nothing else near-black (no key is
    // bound). A word is a run of inked columns; the check boxes between the
    // words are far wider than the gaps between letters.
    const auto lines = inkedRowRuns(shot, grids, isTextInk, qRound(4 * scale));
    const int alt = inkWidth(QStringLiteral("Alt"), scale);
    const int ctrl = inkWidth(QStringLiteral("Ctrl"), scale);
    const int tolerance = qRound(2 * scale);
    QVERIFY2(alt > 0 && ctrl > alt, qPrintable(QStringLiteral("Alt %1, Ctrl %2").arg(alt).arg(ctrl)));
    QStringList rows;
    for (const auto &line : lines)
        rows << QStringLiteral("%1-%2").arg(line.first).arg(line.second);
    QVERIFY2(lines.size() == 6, qPrintable(QStringLiteral("lines of text at y ") + rows.join(QStringLiteral(", "))));
    for (const auto &line : lines) {
        const QRect band(grids.left(), line.first, grids.width(), line.second - line.first + 1);
        const auto words = inkedColumnRuns(shot, band, isTextInk, qRound(6 * scale));
        QStringList widths;
        for (const auto &w : words)
            widths << QString::number(w.second - w.first + 1);
        const QString found = QStringLiteral("line at y %1: word widths %2; whole \"Alt\" %3, \"Ctrl\" %4")
                                  .arg(line.first)
                                  .arg(widths.join(QLatin1Char(' ')))
                                  .arg(alt)
                                  .arg(ctrl);
        QVERIFY2(words.size() == 9, qPrintable(found));
        for (int key = 0; key < 3; ++key) {
            const int altWidth = words[3 * key + 1].second - words[3 * key + 1].first + 1;
            const int ctrlWidth = words[3 * key + 2].second - words[3 * key + 2].first + 1;
            QVERIFY2(qAbs(altWidth - alt) <= tolerance && qAbs(ctrlWidth - ctrl) <= tolerance, qPrintable(found));
        }
    }
}

void tst_ThemeScreenshot::backgroundImageIsDrawn()
{
    Session *s = session();
    QVERIFY(s);
    // The panels, inside the window's margins.
    const int margin = qRound(12 * s->scale);
    const QImage shot = s->photograph(s->window).copy(s->window.translated(-s->window.topLeft()).adjusted(margin, margin, -margin, -margin));
    // The low-poly picture: many light greys, several large facets of
    // their own shade, where the plain style sheet ground would be one flat
    // colour. (How large a facet is depends on the scale.)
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
    int facets = 0;
    for (int n : qAsConst(colours))
        facets += n >= light / 50 ? 1 : 0;
    QVERIFY2(light > total / 2, qPrintable(QStringLiteral("%1 of %2 light").arg(light).arg(total)));
    QVERIFY2(colours.size() >= 20, qPrintable(QString::number(colours.size())));
    QVERIFY2(facets >= 3, qPrintable(QString::number(facets)));
    const int flat = count(shot, shot.rect(), [](QRgb c) { return near(c, ground, 1); });
    QVERIFY2(flat < total / 10, qPrintable(QString::number(flat)));
}

void tst_ThemeScreenshot::marginsAreNeverBlack()
{
    Session *s = session();
    QVERIFY(s);
    // No compositing manager runs here: the margins around the panels and
    // the seam between them take the theme's ground.
    const QImage shot = s->photograph(s->window);
    const int black = count(shot, shot.rect(), isBlack);
    QVERIFY2(black == 0, qPrintable(QStringLiteral("%1 black pixels").arg(black)));
    for (const QPoint &p : {QPoint(2, 2), QPoint(shot.width() - 3, shot.height() / 2), QPoint(shot.width() / 2, shot.height() - 3)})
        QVERIFY2(near(shot.pixel(p), ground, 3), qPrintable(describe(shot.pixel(p))));
}

void tst_ThemeScreenshot::captionsRenderGlyphs()
{
    Session *s = session();
    QVERIFY(s);
    const qreal scale = s->scale;
    const QImage shot = s->photograph(s->window);
    // The captions stand at the right of the grids, in mid grey, one
    // character to a line: 主键盘 above, 小键盘 below. Below the close button.
    const QRect band(shot.width() - qRound(60 * scale), qRound(48 * scale), qRound(52 * scale),
                     shot.height() - qRound(56 * scale));
    auto captionInk = [](QRgb c) { return qGray(c) >= 115 && qGray(c) <= 160 && isNeutral(c, 10); };
    const auto runs = inkedRowRuns(shot, band, captionInk, qRound(8 * scale));
    QVector<QImage> glyphs;
    for (const auto &run : runs) {
        const QRect line(band.left(), run.first, band.width(), run.second - run.first + 1);
        if (line.height() >= 10 * scale && count(shot, line, captionInk) >= 30 * scale * scale)
            glyphs.append(shot.copy(line));
    }
    QCOMPARE(glyphs.size(), 6);
    // Real glyphs, not one missing-glyph box six times: 主, 键, 盘 differ,
    // and 主 differs from 小.
    QVERIFY(clearlyDifferent(glyphs[0], glyphs[1]) && clearlyDifferent(glyphs[1], glyphs[2]) &&
            clearlyDifferent(glyphs[0], glyphs[2]) && clearlyDifferent(glyphs[0], glyphs[3]));
    // Blue, the universal text colour, must not reach them.
    QCOMPARE(count(shot, band, isBlueInk), 0);
}

void tst_ThemeScreenshot::keyMenuIsBlueOnGrey()
{
    Session *s = session();
    QVERIFY(s);
    const auto before = s->windows();
    const QRect menu = s->openKeyMenu();
    QVERIFY2(!menu.isEmpty(), "no menu opened");
    const QImage shot = s->settled(menu);
    keep(shot, QStringLiteral("key-menu ") + QLatin1String(QTest::currentDataTag()) + QStringLiteral(".png"));

    // Blue text on a light ground. (The key's menu lies inside the main
    // window, whose sheet gives every widget in it the background picture.)
    const int blue = count(shot, shot.rect(), isBlueInk);
    const int lightPixels = count(shot, shot.rect(), [](QRgb c) { return qGray(c) >= 200 && isNeutral(c, 16); });
    QVERIFY2(blue >= 30, qPrintable(QString::number(blue)));
    QVERIFY2(lightPixels > shot.width() * shot.height() * 2 / 3, qPrintable(QString::number(lightPixels)));

    // The item under the mouse turns to the slate gradient with light text:
    // the last one, "删除", which an unbound key's menu keeps enabled.
    const QPoint inside(menu.center().x(), menu.top() + menu.height() * 11 / 12);
    for (int dx : {-10, 0})
        s->xdotool({QStringLiteral("mousemove"), QString::number(inside.x() + dx), QString::number(inside.y())});
    QImage highlighted;
    QVERIFY(waitFor([&] { return count(highlighted = s->photograph(menu), highlighted.rect(), isSlate) > 500; }));
    keep(highlighted, QStringLiteral("key-menu-highlight ") + QLatin1String(QTest::currentDataTag()) + QStringLiteral(".png"));
    QVERIFY(count(highlighted, highlighted.rect(), [](QRgb c) { return near(c, QColor(0xE7, 0xEC, 0xF0), 24); }) > 20);

    s->xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY(waitFor([&] { return s->windows().size() == before.size(); }));
}

// The "属性…" dialog is a window of its own: the grids' picture ground does
// not reach it, and its buttons wear the slate gradient of every other
// dialog's buttons.
void tst_ThemeScreenshot::keyPropertiesHaveTheProgramsButtons()
{
    Session *s = session();
    QVERIFY(s);
    const auto before = s->windows();
    QVERIFY2(!s->openKeyMenu().isEmpty(), "no menu opened");
    // Up from the menu's top wraps to its last item, "属性…".
    s->xdotool({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});

    QRect dialog;
    QVERIFY(waitFor([&] {
        for (const auto &w : s->windows())
            if (w.first != s->windowId && !before.contains(w) && w.second.width() > qRound(300 * s->scale))
                dialog = w.second;
        return !dialog.isEmpty();
    }));
    const int buttonArea = qRound(70 * s->scale) * qRound(20 * s->scale);
    QImage shot;
    const bool slateButtons = waitFor([&] { return count(shot = s->photograph(dialog), shot.rect(), isSlate) > buttonArea; });
    keep(shot, QStringLiteral("key-properties ") + QLatin1String(QTest::currentDataTag()) + QStringLiteral(".png"));
    QVERIFY2(slateButtons, qPrintable(QString::number(count(shot, shot.rect(), isSlate))));

    s->xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY(waitFor([&] { return s->windows().size() == before.size(); }));
}

void tst_ThemeScreenshot::marginsFollowTheCompositor()
{
    // A display of its own: a compositing manager starts and stops on it.
    Session s(QStringLiteral("1920x1080x24"), 1.0);
    QVERIFY2(s.hasDisplay(), "Xvfb did not start");
    QString error;
    QVERIFY2(s.start(&error), qPrintable(error));
    const QRect spot(s.window.topLeft() + QPoint(2, 2), QSize(1, 1));
    QRgb corner = 0;
    auto cornerIs = [&](bool theGround) {
        return waitFor([&] { return near(corner = s.photograph(spot).pixel(0, 0), ground, theGround ? 3 : 12) == theGround; });
    };
    QVERIFY2(cornerIs(true), qPrintable(describe(corner)));

    // Once one runs, the margins are see-through again: what lies beneath
    // (the compositor's own root ground) shows there, not the theme's.
    QProcess compositor;
    compositor.setProcessEnvironment(s.environment());
    compositor.start(QStringLiteral("xcompmgr"), QStringList());
    QVERIFY2(compositor.waitForStarted(10000), "xcompmgr is missing (see scripts/packages.sh)");
    QVERIFY2(cornerIs(false), qPrintable(describe(corner)));
    keep(s.settled(s.window), QStringLiteral("window with compositor.png"));

    // And when it stops, the ground comes back.
    compositor.terminate();
    QVERIFY(compositor.waitForFinished(10000));
    QVERIFY2(cornerIs(true), qPrintable(describe(corner)));
    QCOMPARE(count(s.photograph(s.window), QRect(QPoint(0, 0), s.window.size()), isBlack), 0);
}

QTEST_MAIN(tst_ThemeScreenshot)
// The close cross of a window scaled by two is drawn from its own picture at
// twice the pixels: its edges are clearly sharper than those of the single
// picture blown up to the same size.
void tst_ThemeScreenshot::closeButtonIsSharpWhenScaled()
{
    auto cross = [](Session *s) {
        // At the top of the captions' column, the only near-black there.
        const QImage shot = s->settled(s->window);
        const QRect column(shot.width() - qRound(60 * s->scale), 0, qRound(60 * s->scale), qRound(60 * s->scale));
        QRect ink;
        for (int y = column.top(); y <= column.bottom(); ++y)
            for (int x = column.left(); x <= column.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 110)
                    ink |= QRect(x, y, 1, 1);
        const int pad = qRound(3 * s->scale);
        return ink.isEmpty() ? QImage() : shot.copy(ink.adjusted(-pad, -pad, pad, pad));
    };
    Session *single = session(QStringLiteral("1920x1080"), QStringLiteral("1920x1080x24"), 1.0);
    Session *twice = session(QStringLiteral("2560x1440 scaled 2"), QStringLiteral("2560x1440x24"), 2.0);
    QVERIFY(single && twice);
    const QImage one = cross(single);
    const QImage two = cross(twice);
    QVERIFY(!one.isNull() && !two.isNull());
    keep(two, QStringLiteral("close cross scaled 2.png"));
    const QImage blownUp = one.scaled(two.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double sharp = edgeSharpness(two, ground), blurred = edgeSharpness(blownUp, ground);
    qInfo("edge sharpness scaled by two: %.3f; the single picture blown up: %.3f", sharp, blurred);
    QVERIFY2(sharp > blurred * 1.3, qPrintable(QStringLiteral("%1 against %2 blown up").arg(sharp).arg(blurred)));
}

#include "tst_theme_screenshot.moc"
