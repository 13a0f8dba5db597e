// The real program on X displays of the sizes and scales its users have:
// its window, as the X server has it mapped, lies whole on the screen,
// whether it opens at the default place, at a stored one near the screen's
// edge, or on a screen too small for it at that scale. Each row has a
// display of its own (with-xvfb.sh --start).
#include "PelloraProgram.h"
#include "ProgramFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A private X server of the given size, stopped with the object.
class Display
{
public:
    explicit Display(const QSize &size)
    {
        QProcess starter;
        starter.start(QStringLiteral(WITH_XVFB),
                      {QStringLiteral("--start"), QStringLiteral("--screen"),
                       QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height())});
        if (!starter.waitForFinished(30000) || starter.exitCode() != 0)
            return;
        const QStringList words = QString::fromLatin1(starter.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (words.size() == 2) {
            name = words[0];
            server = words[1].toLongLong();
        }
    }
    ~Display()
    {
        if (server > 0)
            QProcess::execute(QStringLiteral("kill"), {QString::number(server)});
    }
    QString name;
    qint64 server = 0;
};

QString describe(const QRect &r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowLiesWholeOnTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<qreal>("scale");
        // "x,y,width,height" in the program's own (scaled) pixels; empty: none stored.
        QTest::addColumn<QString>("stored");
        // Whether the stored x is kept (the window moved only up or down).
        QTest::addColumn<bool>("keepsX");
        QTest::newRow("1366x768 scaled 1.5") << QSize(1366, 768) << 1.5 << QString() << false;
        QTest::newRow("1024x768 scaled 2") << QSize(1024, 768) << 2.0 << QString() << false;
        QTest::newRow("1920x1080 scaled 2") << QSize(1920, 1080) << 2.0 << QString() << false;
        QTest::newRow("1024x768") << QSize(1024, 768) << 1.0 << QString() << false;
        // Dragged to the bottom of the screen last time: it comes back there, whole.
        QTest::newRow("stored near the bottom, 1366x768 scaled 1.5")
            << QSize(1366, 768) << 1.5 << QStringLiteral("300,400,503,483") << true;
        // Within 50 pixels of the edge: the default place, whole.
        QTest::newRow("stored at the edge, 1366x768 scaled 1.5")
            << QSize(1366, 768) << 1.5 << QStringLiteral("30,440,503,483") << false;
        QTest::newRow("stored near the bottom, 1024x768 scaled 2")
            << QSize(1024, 768) << 2.0 << QStringLiteral("100,300,300,200") << true;
    }

    void windowLiesWholeOnTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(qreal, scale);
        QFETCH(QString, stored);
        QFETCH(bool, keepsX);
        Display display(screen);
        QVERIFY2(!display.name.isEmpty(), "Xvfb did not start");
        // The program, xdotool and xwininfo all go to that display.
        qputenv("DISPLAY", display.name.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
        if (qFuzzyCompare(scale, 1.0))
            qunsetenv("QT_SCALE_FACTOR");
        else
            qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Pellora app(dir.path());
        app.writeConfig(configDocument({}, stored));
        QVERIFY(app.start());
        const QRect window = geometryOf(app.window());
        const QRect onScreen(QPoint(0, 0), screen);
        QVERIFY2(onScreen.contains(window), qPrintable(describe(window) + " on " + describe(onScreen)));
        // Moved no further than it must: a stored place keeps what fits.
        if (keepsX) {
            const int x = stored.section(QLatin1Char(','), 0, 0).toInt();
            QVERIFY2(qAbs(window.x() - x * scale) <= 1, qPrintable(describe(window)));
            QVERIFY2(window.bottom() >= screen.height() - 3, qPrintable(describe(window)));
        }
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
