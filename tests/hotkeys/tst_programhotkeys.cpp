#include "LogCapture.h"
#include "RecordingHotkeys.h"
#include "app/Widget.h"
#include "hotkeys/QxtGlobalShortcut.h"
#include "store/ConfigDocument.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The hotkeys the real window and its keys register, against a recording
// stand-in for the system.
class TestProgramHotkeys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<RecordingHotkeys> system;
    QList<int> exits;

    static void press(quint32 key, quint32 flags)
    {
        RecordingHotkeys::Press p{key, flags};
        long result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent(RecordingHotkeys::eventType(), &p, &result);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Widget::exitFunction() = [this](int status) { exits << status; };
    }
    void init()
    {
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->path() + "/xdg-config"));
        setConfigFilePathOverride(dir->path() + QStringLiteral("/config"));
        writeDefaultConfig();
        system.reset(new RecordingHotkeys);
        exits.clear();
    }
    void cleanup()
    {
        system.reset();
        setConfigFilePathOverride(QString());
    }

    // The window's keypad toggle first asks for the main row's Ctrl+Alt+0,
    // which the main-row toggle holds: one refused registration at every
    // start, after which both zeros toggle the window.
    void keypadToggleAfterOneRefusal()
    {
        LogCapture log;
        Widget w;
        QCOMPARE(log.count(QStringLiteral("QxtGlobalShortcut failed")), 1);
        QVERIFY(log.contains(QStringLiteral("QxtGlobalShortcut failed to register: \"Ctrl+Alt+0\"")));

        const auto windowHotkeys = w.findChildren<QxtGlobalShortcut *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(windowHotkeys.size(), 3);
        // The keypad toggle still shows the sequence it was refused.
        QCOMPARE(windowHotkeys.at(2)->shortcut(), QKeySequence("Ctrl+Alt+0"));
        QCOMPARE(system->held, (QSet<QPair<quint32, quint32>>{{0x51, 0x3}, {0x30, 0x3}, {0x60, 0x3}}));

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        press(0x30, 0x3);
        QVERIFY(!w.isVisible());
        press(0x60, 0x3);
        QVERIFY(w.isVisible());
        press(0x60, 0x3);
        QVERIFY(!w.isVisible());
        press(0x30, 0x3);
        QVERIFY(w.isVisible());
        QCOMPARE(exits, QList<int>{});
    }
};

QTEST_MAIN(TestProgramHotkeys)
#include "tst_programhotkeys.moc"
