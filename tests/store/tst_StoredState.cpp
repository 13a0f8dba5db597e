/*
 * Each test seeds the stored file with setAttr, builds a Widget on it, acts on that window through
 * clicks, key presses or a recorded hotkey, and compares what the keys show with what attr reads
 * back. Destroying the Widget and building another on the same file plays the restart. The file,
 * the folder around it and the two recorders are renewed by init for every test function and data
 * row, so nothing carries over. Seeding has to come before the Widget is built.
 */
#include "RecordingHotkeys.h"
#include "WindowParts.h"
#include "RecordingShell.h"
#include "StoreFiles.h"
#include "app/Widget.h"
#include "keys/PushButton.h"
#include "store/ConfigDocument.h"
#include "store/QtXMLHelper.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace StoreFiles;

// What the window shows and what the file holds, across a restart: the window
// is built afresh on the same file, as a new start of the program would.
class TestStoredState : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Windows are local to the test functions, so they are gone before cleanup drops these
    // recorders.
    std::unique_ptr<RecordingHotkeys> hotkeys;
    std::unique_ptr<RecordingShell> shell;

    QString file(const QString &name)
    {
        const QString p = dir->filePath(name);
        writeFile(p, "x");
        return p;
    }
    // Parses the file anew on each call, so it sees what has been written and not what a window
    // holds in memory. A missing element or attribute reads as an empty string; only `present`
    // tells a missing attribute from an empty one.
    static QString attr(bool keypad, int n, const QString &name, bool *present = nullptr)
    {
        QDomDocument document;
        document.setContent(readFile(configFilePath()));
        const QDomElement key = document.documentElement()
                                    .firstChildElement(keypad ? "KeypadNumber" : "KeypadMain")
                                    .firstChildElement(QStringLiteral("Num%1").arg(n));
        if (present)
            *present = key.hasAttribute(name);
        return key.attribute(name);
    }
    static void setAttr(bool keypad, int n, const QString &name, const QString &value)
    {
        QtXMLHelper(configFilePath(), keyElementPath(keypad, n)).setNodeAttribute(name, value);
    }
    // A real click on the item of the tray menu.
    static void clickMenuItem(QMenu *menu, const QString &text)
    {
        QAction *item = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == text)
                item = a;
        // On failure this leaves the helper alone: the caller runs on, though the test is already
        // marked as failed.
        QVERIFY(item);
        // popup() returns at once, where exec() would block before the click could be sent.
        menu->popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QTRY_VERIFY(!menu->isVisible());
    }
    // Combinations of the keys (not the window's) that the system holds.
    QStringList keyHotkeysHeld() const
    {
        // Each entry is the code in hexadecimal, a slash and the modifiers: code 0x32 with
        // modifiers 1 gives "32/1".
        QStringList held;
        for (const auto &combination : hotkeys->held)
            if ((combination.first >= 0x31 && combination.first <= 0x39)
                || (combination.first >= 0x61 && combination.first <= 0x69))
                held << QStringLiteral("%1/%2").arg(combination.first, 0, 16).arg(combination.second);
        return held;
    }

private Q_SLOTS:
    void init()
    {
        // Replacing the pointer also deletes the folder of the previous test, which cleanup leaves
        // in place.
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->path() + "/xdg-config"));
        setConfigFilePathOverride(dir->path() + QStringLiteral("/config"));
        writeDefaultConfig();
        hotkeys.reset(new RecordingHotkeys);
        shell.reset(new RecordingShell);
        // A window that calls the exit function must not end the test program.
        Widget::exitFunction() = [](int) {};
    }
    void cleanup()
    {
        shell.reset();
        hotkeys.reset();
        setConfigFilePathOverride(QString());
    }

    void bindingOverMissingTarget_data()
    {
        QTest::addColumn<bool>("sameTarget");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("storedAlias");

        // The old alias named the old target: it goes with it.
        QTest::newRow("another target") << false << "fresh" << "";
        // The drive is back and the same target is bound: its alias is its own.
        QTest::newRow("the missing target again") << true << "Weekly" << "Weekly";
    }
    void bindingOverMissingTarget()
    {
        QFETCH(bool, sameTarget);
        QFETCH(QString, label);
        QFETCH(QString, storedAlias);

        // The folder "stick" is not created here, so the first window starts with a target that
        // does not exist.
        const QString missing = dir->filePath(QStringLiteral("stick/report.docx"));
        setAttr(false, 5, "fullFilePath", missing);
        setAttr(false, 5, "alias", "Weekly");
        auto window = std::make_unique<Widget>();
        // Rows and columns count from 0 and main keys from 1, left to right: row 1, column 1 is 3
        // * 1 + 1 + 1 = 5, the key seeded above.
        PushButton *key = WindowParts::mainKey(window.get(), 1, 1);
        QCOMPARE(key->keyNumber(), 5);
        QCOMPARE(WindowParts::nameLabel(key)->text(), QString());
        // Kept for a drive that comes back.
        QCOMPARE(attr(false, 5, "fullFilePath"), missing);
        QCOMPARE(attr(false, 5, "alias"), QStringLiteral("Weekly"));

        QString target;
        if (sameTarget) {
            // The folder has to exist before a file can be written into it.
            QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("stick"))));
            target = missing;
            writeFile(target, "x");
        } else {
            target = file(QStringLiteral("fresh.txt"));
        }
        QGuiApplication::clipboard()->setText(target);
        QTest::keyClick(key, Qt::Key_V);
        QCOMPARE(key->target(), target);
        QCOMPARE(WindowParts::nameLabel(key)->text(), label);
        QCOMPARE(attr(false, 5, "fullFilePath"), target);
        QCOMPARE(attr(false, 5, "alias"), storedAlias);

        // Reset first: assigning straight away would build the new window while the old one is
        // still alive.
        window.reset();
        window = std::make_unique<Widget>();
        QCOMPARE(WindowParts::nameLabel(WindowParts::mainKey(window.get(), 1, 1))->text(), label);
    }

    void resetLeavesWindowAndFileAlike()
    {
        const QString doc = file(QStringLiteral("r.txt"));
        for (bool keypad : {false, true})
            for (int n = 1; n <= 9; ++n) {
                setAttr(keypad, n, "fullFilePath", doc);
                // Odd keys get both modifiers and even keys Ctrl alone, so every key has a
                // combination to register.
                setAttr(keypad, n, "shortcuts", n % 2 ? "Alt|Ctrl" : "Ctrl");
            }
        auto window = std::make_unique<Widget>();
        // Two grids of nine keys, each with its own code.
        QCOMPARE(keyHotkeysHeld().size(), 18);
        QVERIFY(WindowParts::ctrlBox(WindowParts::keypadKey(window.get(), 2, 0))->isChecked());

        clickMenuItem(WindowParts::trayMenu(window.get()), QStringLiteral("重置系统参数"));

        // Returns a bool, so that the same check serves the window after the reset and the one
        // after the restart. A key passes when its attribute is absent from the file, not merely
        // empty, and it shows no modifier, no ticked box and no target.
        auto shownAsStored = [this](Widget *w) {
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    for (PushButton *key : {WindowParts::mainKey(w, row, column), WindowParts::keypadKey(w, row, column)}) {
                        bool stored = true;
                        attr(key->keypad(), key->keyNumber(), "shortcuts", &stored);
                        if (stored || key->modifierSet() != 0 || WindowParts::altBox(key)->isChecked()
                            || WindowParts::ctrlBox(key)->isChecked() || !key->target().isEmpty())
                            return false;
                    }
            return true;
        };
        QVERIFY(shownAsStored(window.get()));
        QCOMPARE(keyHotkeysHeld(), QStringList());
        // A press of a former hotkey reaches no key: an emptied key that still
        // answered would bind the clipboard.
        QGuiApplication::clipboard()->setText(doc);
        // Key 5 is odd, so it was seeded with Alt and Ctrl: 3 is that pair, where Alt alone is 1.
        RecordingHotkeys::press(0x35, 3);
        QCOMPARE(WindowParts::mainKey(window.get(), 1, 1)->target(), QString());

        window.reset();
        window = std::make_unique<Widget>();
        QVERIFY(shownAsStored(window.get()));
        QCOMPARE(keyHotkeysHeld(), QStringList());

        // The boxes work on from there: a click stores and registers again.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        PushButton *key = WindowParts::mainKey(window.get(), 0, 1);
        // The reset emptied this key as well, so it gets a target again before its box is clicked.
        key->setTarget(doc);
        QTest::mouseClick(WindowParts::altBox(key), Qt::LeftButton);
        QCOMPARE(attr(false, 2, "shortcuts"), QStringLiteral("Alt"));
        // Key 2 with Alt. Comparing the whole list also shows that no other key registered again.
        QCOMPARE(keyHotkeysHeld(), QStringList{"32/1"});
    }
};

QTEST_MAIN(TestStoredState)
#include "tst_StoredState.moc"
