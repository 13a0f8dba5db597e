#include "LogCapture.h"
#include "RecordingHotkeys.h"
#include "app/Widget.h"
#include "hotkeys/NativeHotkeys.h"
#include "hotkeys/QxtGlobalShortcut.h"
#include "keys/PushButton.h"
#include "store/ConfigDocument.h"
#include "store/QtXMLHelper.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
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

    static void press(quint32 key, quint32 flags) { RecordingHotkeys::press(key, flags); }

    static QCheckBox *modifierBox(PushButton *key, const QString &text)
    {
        const auto boxes = key->findChildren<QCheckBox *>();
        for (QCheckBox *box : boxes)
            if (box->text() == text)
                return box;
        return nullptr;
    }

    // Every (key, flags) pair the system accepted, from the recorded calls.
    QSet<QPair<quint32, quint32>> acceptedPairs() const
    {
        static const QRegularExpression accepted(QStringLiteral("^register ([0-9a-f]+) ([0-9a-f]+) 1$"));
        QSet<QPair<quint32, quint32>> pairs;
        for (const QString &call : qAsConst(system->calls)) {
            const QRegularExpressionMatch m = accepted.match(call);
            if (m.hasMatch())
                pairs.insert({m.captured(1).toUInt(nullptr, 16), m.captured(2).toUInt(nullptr, 16)});
        }
        return pairs;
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

    // Every combination the program can register, each key with each of its
    // four modifier sets (walked by clicking the key's boxes) and the window
    // hotkeys, has a registration name of its own.
    void everyRegistrationHasItsOwnIdentifier()
    {
        QFile target(dir->path() + QStringLiteral("/bound.txt"));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.close();
        for (bool keypad : {false, true})
            for (int n = 1; n <= 9; ++n)
                QtXMLHelper(configFilePath(), keyElementPath(keypad, n))
                    .setNodeAttribute(QStringLiteral("fullFilePath"), target.fileName());

        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const auto keys = w.findChildren<PushButton *>();
        QCOMPARE(keys.size(), 18);
        for (PushButton *key : keys) {
            QCheckBox *alt = modifierBox(key, QStringLiteral("Alt"));
            QCheckBox *ctrl = modifierBox(key, QStringLiteral("Ctrl"));
            QVERIFY(alt && ctrl);
            QVERIFY(!alt->isChecked() && !ctrl->isChecked());
            // None (at start-up), then Alt, Alt and Ctrl, Ctrl.
            const QList<QPair<QCheckBox *, QPair<bool, bool>>> walk{
                {alt, {true, false}}, {ctrl, {true, true}}, {alt, {false, true}}};
            for (const auto &step : walk) {
                QTest::mouseClick(step.first, Qt::LeftButton, {}, QPoint(6, step.first->height() / 2));
                QCOMPARE(alt->isChecked(), step.second.first);
                QCOMPARE(ctrl->isChecked(), step.second.second);
            }
        }

        const QSet<QPair<quint32, quint32>> pairs = acceptedPairs();
        // 9 keypad keys × 4 sets, 9 main keys × 3 (the main grid's keys with
        // no modifier register no digit: the empty sequence, key 0), and the
        // window's three.
        QCOMPARE(pairs.size(), 9 * 4 + 9 * 3 + 1 + 3);
        QHash<int, QPair<quint32, quint32>> named;
        for (const auto &pair : pairs) {
            const int id = NativeHotkeys::registrationIdentifier(pair.first, pair.second);
            const QString what = QStringLiteral("key 0x%1 flags 0x%2").arg(pair.first, 0, 16).arg(pair.second, 0, 16);
            QVERIFY2(id >= 0 && id <= 0xBFFF, qPrintable(what));
            QVERIFY2(!named.contains(id), qPrintable(what + QStringLiteral(" shares its identifier with key 0x%1 flags 0x%2")
                                                            .arg(named.value(id).first, 0, 16)
                                                            .arg(named.value(id).second, 0, 16)));
            named.insert(id, pair);
        }
    }
};

QTEST_MAIN(TestProgramHotkeys)
#include "tst_programhotkeys.moc"
