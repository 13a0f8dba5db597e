#include "PelloraProgram.h"
#include "PortalTestClient.h"
#include "ProgramFixture.h"
#include "XTools.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The real program with its hotkeys through the desktop's portal: a KDE
// desktop's global shortcuts chain on a private bus, real key presses and
// clicks on the test's own display, targets that leave a mark in a file.
namespace {

bool numLockOn()
{
    const QString text = run(QStringLiteral("xset"), {QStringLiteral("q")});
    return QRegularExpression(QStringLiteral("Num Lock:\\s+on")).match(text).hasMatch();
}

// Where the program's window stands in these tests.
const QString kWindow = QStringLiteral("300,200,640,520");

void setNumLock(bool on)
{
    if (numLockOn() != on)
        xdo({"key", "Num_Lock"});
}

// What the desktop's key daemon says: the shortcut that a key combination
// (Qt's key code with its modifiers) triggers, and whether Pellora's
// shortcuts are in force. Once both hold, a press reaches Pellora.
bool desktopHolds(int keys, const QString &id)
{
    QDBusInterface daemon(QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
                          QStringLiteral("org.kde.KGlobalAccel"));
    const QDBusReply<QStringList> action = daemon.call(QStringLiteral("action"), keys);
    if (!action.isValid() || action.value().value(0) != QLatin1String("pellora") || action.value().value(1) != id)
        return false;
    QDBusInterface component(QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/pellora"),
                             QStringLiteral("org.kde.kglobalaccel.Component"));
    const QDBusReply<bool> active = component.call(QStringLiteral("isActive"));
    return active.isValid() && active.value();
}

bool pelloraActiveOnTheDesktop()
{
    QDBusInterface component(QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/pellora"),
                             QStringLiteral("org.kde.kglobalaccel.Component"));
    const QDBusReply<bool> active = component.call(QStringLiteral("isActive"));
    return active.isValid() && active.value();
}

constexpr int ctrlAlt = 0x0C000000;
constexpr int keypadModifier = 0x20000000;

// The program with its hotkeys through the portal. Its session is closed on
// the desktop before the next copy opens one.
class PortalPellora : public Pellora
{
public:
    explicit PortalPellora(const QString &folder) : Pellora(folder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PELLORA_HOTKEYS"), QStringLiteral("portal"));
        process.setProcessEnvironment(environment);
    }
    ~PortalPellora()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!pelloraActiveOnTheDesktop(), 10000);
    }
    // The centre of a key's "Ctrl" box, from the window's geometry: the grids
    // share the window's height and leave room for the captions at the right.
    QPoint ctrlBox(int row, int column) const
    {
        const QRect g = geometryOf(window());
        const int tableWidth = g.width() - 24 - 36;
        const int panelHeight = (g.height() - 23) / 2;
        return QPoint(g.x() + 13 + tableWidth * (2 * column + 1) / 6 - 3, g.y() + 11 + panelHeight * row / 3 + 19);
    }
};

} // namespace

class TestPortalEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

private Q_SLOTS:
    void init()
    {
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        setNumLock(false);
    }

    void keyHotkeysLaunchTheirTargets()
    {
        const QString mainMarker = dir->path() + "/main marker";
        const QString padMarker = dir->path() + "/pad marker";
        const QString sixMarker = dir->path() + "/six marker";
        PortalPellora app(dir->path());
        app.writeConfig(configDocument(
            {{"KeypadMain/Num5", {{"fullFilePath", writeMarkerScript(dir->path() + "/main.sh", mainMarker, "\"$0\"")},
                                  {"shortcuts", "Alt|Ctrl"}}},
             {"KeypadNumber/Num5", {{"fullFilePath", writeMarkerScript(dir->path() + "/pad.sh", padMarker, "\"$0\"")},
                                    {"shortcuts", "Alt|Ctrl"}}},
             {"KeypadMain/Num6", {{"fullFilePath", writeMarkerScript(dir->path() + "/six.sh", sixMarker, "\"$0\"")}}}}, kWindow));
        QVERIFY(app.start());
        QTRY_VERIFY_WITH_TIMEOUT(desktopHolds(ctrlAlt | Qt::Key_5, QStringLiteral("main-5-ctrl-alt")), 20000);
        QVERIFY(desktopHolds(ctrlAlt | keypadModifier | Qt::Key_5, QStringLiteral("keypad-5-ctrl-alt")));

        xdo({"key", "ctrl+alt+5"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(mainMarker), 1, 10000);
        // The keypad's digits are KDE's when Num Lock is on (with it off the
        // keypad sends KP_Begin and the like, which KDE reads as other keys).
        setNumLock(true);
        xdo({"key", "ctrl+alt+KP_5"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(padMarker), 1, 10000);
        xdo({"key", "ctrl+alt+5"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(mainMarker), 2, 10000);
        QCOMPARE(markerLines(padMarker), 1);

        // Ticking "Ctrl" on key 6 gives it Ctrl+6 at once.
        const QPoint box = app.ctrlBox(1, 2);
        xdo({"mousemove", QString::number(box.x()), QString::number(box.y())});
        xdo({"click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(app.config(), "KeypadMain", 6, "shortcuts"), QStringLiteral("Ctrl"),
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(desktopHolds(Qt::CTRL | Qt::Key_6, QStringLiteral("main-6-ctrl")), 20000);
        xdo({"key", "ctrl+6"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(sixMarker), 1, 10000);
        xdo({"key", "ctrl+alt+5"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(mainMarker), 3, 10000);

        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
    }

    void windowHotkeysToggleAndQuit()
    {
        PortalPellora app(dir->path());
        app.writeConfig(configDocument({}, kWindow));
        QVERIFY(app.start());
        QTRY_VERIFY_WITH_TIMEOUT(
            desktopHolds(ctrlAlt | keypadModifier | Qt::Key_0, QStringLiteral("window-toggle-keypad-ctrl-alt")),
            20000);
        QVERIFY(desktopHolds(ctrlAlt | Qt::Key_0, QStringLiteral("window-toggle-ctrl-alt")));
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(false));
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(true));
        setNumLock(true);
        xdo({"key", "ctrl+alt+KP_0"});
        QVERIFY(app.waitVisible(false));
        xdo({"key", "ctrl+alt+KP_0"});
        QVERIFY(app.waitVisible(true));
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
    }

    void anotherSessionsPressLaunchesNothing()
    {
        const QString mainMarker = dir->path() + "/main marker";
        const QString sixMarker = dir->path() + "/six marker";
        PortalPellora app(dir->path());
        app.writeConfig(configDocument(
            {{"KeypadMain/Num5", {{"fullFilePath", writeMarkerScript(dir->path() + "/main.sh", mainMarker, "\"$0\"")},
                                  {"shortcuts", "Alt|Ctrl"}}},
             {"KeypadMain/Num6", {{"fullFilePath", writeMarkerScript(dir->path() + "/six.sh", sixMarker, "\"$0\"")},
                                  {"shortcuts", "Ctrl"}}}}, kWindow));
        QVERIFY(app.start());
        QTRY_VERIFY_WITH_TIMEOUT(desktopHolds(Qt::CTRL | Qt::Key_6, QStringLiteral("main-6-ctrl")), 20000);

        // Another program's session names a shortcut as Pellora names key
        // 6's, on another key; the portal tells every client of its press.
        PortalTestClient other(QStringLiteral("other-program"));
        QVERIFY(other.createSession(QStringLiteral("otherprogram"), QStringLiteral("main-6-ctrl"),
                                    QStringLiteral("CTRL+ALT+8")));
        xdo({"key", "ctrl+alt+8"});
        QTRY_COMPARE_WITH_TIMEOUT(other.activated, QStringList{QStringLiteral("main-6-ctrl")}, 10000);
        // Pellora takes the portal's signals in order: once this press has
        // launched, the other one was handled before it.
        xdo({"key", "ctrl+alt+5"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(mainMarker), 1, 10000);
        QCOMPARE(markerLines(sixMarker), 0);

        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPortalEndToEnd)
#include "tst_e2e_portal.moc"
