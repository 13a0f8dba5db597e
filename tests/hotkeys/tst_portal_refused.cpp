#include "RecordingShell.h"
#include "WindowParts.h"
#include "app/Widget.h"
#include "keys/PushButton.h"
#include "store/ConfigDocument.h"
#include "store/QtXMLHelper.h"
#include "system/UserNotice.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The real window and the desktop's real hotkeys with PELLORA_HOTKEYS=portal,
// on a session bus without any portal: the portal cannot give us a session.
// Run on an X display, the X11 key grabs take over; run without one, nothing
// takes hotkeys, and the keys and one tray message say so.
class TestPortalRefused : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QList<int> exits;

    static void xdotoolKey(const QString &keys)
    {
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Read when the hotkeys are first used.
        qputenv("PELLORA_HOTKEYS", "portal");
        QVERIFY(dir.isValid());
        setConfigFilePathOverride(dir.path() + QStringLiteral("/config"));
        writeDefaultConfig();
        Widget::exitFunction() = [this](int status) { exits << status; };
    }

    void noHotkeyIsLostInSilence()
    {
        const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
        const QString doc = dir.path() + QStringLiteral("/report.txt");
        {
            QFile f(doc);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QtXMLHelper(configFilePath(), keyElementPath(false, 5)).setNodeAttribute("fullFilePath", doc);
        QtXMLHelper(configFilePath(), keyElementPath(false, 5)).setNodeAttribute("shortcuts", "Alt|Ctrl");
        RecordingShell shell;
        QSignalSpy notices(UserNotice::instance(), &UserNotice::posted);
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PushButton *key = WindowParts::mainKey(&w, 1, 1);
        QCOMPARE(key->keyNumber(), 5);

        if (x11) {
            // The grabs answer at once, and the tip no longer speaks of the desktop.
            QTRY_COMPARE_WITH_TIMEOUT(key->hotkeyState(), HotkeyState::Registered, 30000);
            QVERIFY(!key->toolTipText().contains(QStringLiteral("桌面")));
            xdotoolKey(QStringLiteral("ctrl+alt+5"));
            QTRY_COMPARE_WITH_TIMEOUT(shell.summary(), QStringList{"openDocument " + doc}, 10000);
            xdotoolKey(QStringLiteral("ctrl+alt+0"));
            QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
            xdotoolKey(QStringLiteral("ctrl+alt+q"));
            QTRY_COMPARE_WITH_TIMEOUT(exits, QList<int>{0}, 10000);
            // An X11 session: the grabs reach every program, nothing to tell.
            QCOMPARE(notices.count(), 0);
            return;
        }

        // Nothing takes hotkeys: the key is marked as for a taken hotkey, its
        // tip says why, and the tray says it once, window hotkeys included.
        QTRY_COMPARE_WITH_TIMEOUT(key->hotkeyState(), HotkeyState::Unavailable, 30000);
        QCOMPARE(key->findChild<QLabel *>(QStringLiteral("keyNumber"))->property("hotkeyTaken").toBool(), true);
        QCOMPARE(WindowParts::altBox(key)->property("hotkeyTaken").toBool(), true);
        QVERIFY(key->toolTipText().contains(QStringLiteral("桌面不接受热键")));
        QVERIFY(!key->toolTipText().contains(QStringLiteral("已交给桌面")));
        QCOMPARE(notices.count(), 1);
        const QString told = notices.first().at(1).toString();
        QVERIFY(told.contains(QStringLiteral("Ctrl+Alt+0")) && told.contains(QStringLiteral("Ctrl+Alt+Q")));
        // A new combination is refused the same way, without a second message.
        QTest::mouseClick(WindowParts::altBox(key), Qt::LeftButton);
        QCOMPARE(key->hotkeyState(), HotkeyState::Unavailable);
        QCOMPARE(WindowParts::ctrlBox(key)->property("hotkeyTaken").toBool(), true);
        QTest::qWait(0);
        QCOMPARE(notices.count(), 1);
        // The key still opens its target by a click.
        QTest::mouseClick(key, Qt::LeftButton);
        QCOMPARE(shell.summary(), QStringList{"openDocument " + doc});
    }
};

QTEST_MAIN(TestPortalRefused)
#include "tst_portal_refused.moc"
