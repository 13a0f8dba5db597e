#include "store/ConfigDocument.h"
#include "WindowParts.h"
#include "LogCapture.h"
#include "keys/PushButton.h"
#include "store/QtXMLHelper.h"
#include "hotkeys/QxtGlobalShortcut.h"
#include "RecordingHotkeys.h"
#include "RecordingShell.h"
#include "keys/TargetText.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Key behaviour in-process: the configuration goes to a temporary file, the
// system's hotkeys and the desktop are recording stand-ins.
class TestPushButton : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Two views of the same traffic: calls is the running list of requests as text, held is what
    // is registered at the moment, as pairs of native key and modifier bits.
    std::unique_ptr<RecordingHotkeys> hotkeys;
    std::unique_ptr<RecordingShell> shell;

    // The QFile is closed when the function returns, so the file is complete before a key looks at
    // it. Using the same name twice in one test overwrites the first file.
    QString file(const QString &name, const QByteArray &content = "x")
    {
        const QString p = dir->path() + QLatin1Char('/') + name;
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return p;
    }
    // Asks the configuration and not the widget, so a test sees what was stored rather than what
    // the key remembers. An empty result does not tell an absent attribute from an empty one;
    // modifierBoxes() passes a found flag for that.
    static QString attr(bool keypad, int n, const QString &name)
    {
        return QtXMLHelper(configFilePath(), keyElementPath(keypad, n)).nodeAttribute(name);
    }
    // Bypasses the key. A key that already exists is not told of the change, so values meant to be
    // loaded must be written before its construction.
    static void setAttr(bool keypad, int n, const QString &name, const QString &value)
    {
        QtXMLHelper(configFilePath(), keyElementPath(keypad, n)).setNodeAttribute(name, value);
    }
    // Clicked where the key shows the box: the click reaches whatever is there.
    static void clickBox(QCheckBox *box)
    {
        // The window handle exists once the window has been created, so callers show the key and
        // wait for its exposure before they click.
        QWidget *top = box->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, box->mapTo(top, QPoint(5, 5)));
    }
    // The flags are the same bits as in modifierSet(): 1 for Alt, 2 for Ctrl, 3 for both.
    static void press(quint32 key, quint32 flags) { RecordingHotkeys::press(key, flags); }

private Q_SLOTS:
    void init()
    {
        // The new directory is made before reset() deletes the previous one with its files, so a
        // test's files stay until the next init().
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        // Must come before writeDefaultConfig(), or the defaults would not go to the temporary
        // directory.
        setConfigFilePathOverride(dir->path() + QStringLiteral("/config"));
        writeDefaultConfig();
        hotkeys.reset(new RecordingHotkeys);
        shell.reset(new RecordingShell);
    }
    void cleanup()
    {
        shell.reset();
        hotkeys.reset();
        setConfigFilePathOverride(QString());
    }

    // Every row loads key 5. The registration column reads "register", the native key in
    // hexadecimal (35 in the main row, 65 on the keypad), then the modifier bits; "Alt|Ctrl" is 1
    // + 2 = 3, giving "register 35 3 1".
    void loadBinding_data()
    {
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<QString>("shortcuts");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("label");
        QTest::addColumn<unsigned int>("modifiers");
        QTest::addColumn<QString>("registration");

        QTest::newRow("both, alias") << false << "Alt|Ctrl" << true << "Weekly" << "Weekly" << 3u
                                     << "register 35 3 1";
        QTest::newRow("ctrl only, no alias") << false << "Ctrl" << true << "" << "report" << 2u
                                             << "register 35 2 1";
        // An alias of three spaces counts as blank for the label, but loading must leave it in the
        // configuration as it is.
        QTest::newRow("blank alias shows name") << false << "Alt" << true << "   " << "report" << 1u
                                                << "register 35 1 1";
        // With no modifiers a keypad key is still registered, by the bare digit with modifier bits
        // 0.
        QTest::newRow("keypad bare digit") << true << "" << true << "" << "report" << 0u << "register 65 0 1";
        // The names stand in the other order than in the first row and still give 3: the order in
        // the stored text does not matter.
        QTest::newRow("keypad both") << true << "Ctrl|Alt" << true << "" << "report" << 3u << "register 65 3 1";
        // The modifiers are loaded even so, but the alias is not shown and no hotkey is asked for.
        QTest::newRow("missing target") << false << "Alt|Ctrl" << false << "Weekly" << "" << 3u << "";
    }
    void loadBinding()
    {
        QFETCH(bool, keypad);
        QFETCH(QString, shortcuts);
        QFETCH(bool, exists);
        QFETCH(QString, alias);
        QFETCH(QString, label);
        QFETCH(unsigned int, modifiers);
        QFETCH(QString, registration);

        // The two dots are deliberate for the label: it is cut at the first one, so
        // "report.final.docx" shows as "report" and not "report.final". The other path lies in a
        // directory that is never created.
        const QString target = exists ? file(QStringLiteral("report.final.docx"))
                                      : dir->path() + QStringLiteral("/unmounted/report.docx");
        setAttr(keypad, 5, "shortcuts", shortcuts);
        setAttr(keypad, 5, "fullFilePath", target);
        setAttr(keypad, 5, "alias", alias);

        PushButton key(keypad, 5);
        QCOMPARE(key.modifierSet(), modifiers);
        QCOMPARE(WindowParts::altBox(&key)->isChecked(), bool(modifiers & 1));
        QCOMPARE(WindowParts::ctrlBox(&key)->isChecked(), bool(modifiers & 2));
        QCOMPARE(WindowParts::nameLabel(&key)->text(), label);
        QCOMPARE(key.target(), exists ? target : QString());
        // filter() matches part of the text, so an "unregister" entry would be kept too. Joining
        // the list makes the check exact: this one request and no other of the kind, or an empty
        // string where none is expected.
        QCOMPARE(hotkeys->calls.filter("register").join(";"), registration);
        // A target that is missing for now stays stored for the next start.
        QCOMPARE(attr(keypad, 5, "fullFilePath"), target);
        QCOMPARE(attr(keypad, 5, "alias"), alias);
    }

    // Takes one key through three targets in turn: an existing file, a web address and a path that
    // does not exist.
    void setTargetBindsAndClears()
    {
        PushButton key(false, 2);
        QVERIFY(hotkeys->calls.isEmpty()); // unbound: no hotkey yet
        const QString doc = file(QStringLiteral("notes.md"));
        key.setTarget(doc);
        QCOMPARE(WindowParts::nameLabel(&key)->text(), QStringLiteral("notes"));
        QCOMPARE(attr(false, 2, "fullFilePath"), doc);
        QCOMPARE(hotkeys->calls.size(), 1); // the empty sequence, asked for anyway

        // An address needs no file behind it: it is stored as given, and the label shows its host.
        key.setTarget(QStringLiteral("https://example.org/x"));
        QCOMPARE(WindowParts::nameLabel(&key)->text(), QStringLiteral("example.org"));
        QCOMPARE(attr(false, 2, "fullFilePath"), QStringLiteral("https://example.org/x"));

        // Planted so that its removal can be seen. Setting a missing path on a live key wipes
        // target, label and both attributes, unlike loading one at the start, which leaves the
        // stored values alone.
        setAttr(false, 2, "alias", "kept?");
        key.setTarget(dir->path() + QStringLiteral("/missing"));
        QCOMPARE(key.target(), QString());
        QCOMPARE(WindowParts::nameLabel(&key)->text(), QString());
        QCOMPARE(attr(false, 2, "fullFilePath"), QString());
        QCOMPARE(attr(false, 2, "alias"), QString());
    }

    void pasteTakesOnlyValidTargetsAndNeverLogsTheText()
    {
        PushButton key(false, 3);
        // Capturing starts before the paste, so whatever the paste logs is seen.
        LogCapture log;
        QGuiApplication::clipboard()->setText(QStringLiteral("hunter2-secret"));
        key.paste();
        QCOMPARE(key.target(), QString());
        QCOMPARE(attr(false, 3, "fullFilePath"), QString());
        QVERIFY(!log.contains(QStringLiteral("hunter2")));
        // The log may tell the length and the verdict, which is enough to diagnose a refused paste
        // without showing what was on the clipboard.
        QVERIFY(log.contains(QStringLiteral("clipboard text of 14 characters, valid target: 0")));

        const QString doc = file(QStringLiteral("My Doc.txt"));
        // Fully encoded, the space in the name becomes %20, so the key has to decode the address
        // back to the plain local path.
        QGuiApplication::clipboard()->setText(QUrl::fromLocalFile(doc).toString(QUrl::FullyEncoded));
        key.paste();
        QCOMPARE(key.target(), doc);
        QCOMPARE(attr(false, 3, "fullFilePath"), doc);

        // The V key pastes, with or without Ctrl.
        const QString other = file(QStringLiteral("other.txt"));
        // This time the clipboard holds a plain path instead of a file address; both forms must
        // work.
        QGuiApplication::clipboard()->setText(other);
        QTest::keyClick(&key, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(key.target(), other);
        QGuiApplication::clipboard()->setText(doc);
        QTest::keyClick(&key, Qt::Key_V);
        QCOMPARE(key.target(), doc);
    }

    void modifierBoxes_data()
    {
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<quint32>("nativeKey");
        QTest::newRow("main 5") << false << quint32(0x35);
        QTest::newRow("keypad 5") << true << quint32(0x65);
    }
    void modifierBoxes()
    {
        QFETCH(bool, keypad);
        QFETCH(quint32, nativeKey);
        const QString hex = QString::number(nativeKey, 16);

        // The key needs a target here, because without one a click on a box stores the set but
        // registers nothing.
        setAttr(keypad, 5, "fullFilePath", file(QStringLiteral("a.txt")));
        PushButton key(keypad, 5);
        key.show();
        QVERIFY(QTest::qWaitForWindowExposed(&key));
        // Drops what the constructor asked for, so calls holds just what the clicks cause.
        hotkeys->calls.clear();

        clickBox(WindowParts::altBox(&key));
        QCOMPARE(attr(keypad, 5, "shortcuts"), QStringLiteral("Alt"));
        QVERIFY(hotkeys->held.contains({nativeKey, 1}));

        clickBox(WindowParts::ctrlBox(&key));
        QCOMPARE(attr(keypad, 5, "shortcuts"), QStringLiteral("Alt|Ctrl"));
        QVERIFY(hotkeys->held.contains({nativeKey, 3}));
        // Ticking the second box must release the Alt registration as well as take the new one;
        // otherwise the key would still answer to Alt alone.
        QVERIFY(!hotkeys->held.contains({nativeKey, 1}));
        QVERIFY(hotkeys->calls.contains(QStringLiteral("register %1 3 1").arg(hex)));

        // Unticking both stores the empty set, so the next start keeps it.
        clickBox(WindowParts::altBox(&key));
        clickBox(WindowParts::ctrlBox(&key));
        // Starts false, so the check below passes only if the lookup reports the attribute as
        // present. An empty string by itself would also fit an attribute that was removed.
        bool found = false;
        const QString stored = QtXMLHelper(configFilePath(), keyElementPath(keypad, 5))
                                   .nodeAttribute(QStringLiteral("shortcuts"), &found);
        QVERIFY(found);
        QCOMPARE(stored, QString());
        QVERIFY(!hotkeys->held.contains({nativeKey, 3}));
        PushButton restarted(keypad, 5);
        QCOMPARE(restarted.modifierSet(), 0u);
    }

    // The set chosen while the key is unbound is not lost: the later setTarget() registers digit 7
    // (0x37) with Ctrl (2).
    void modifierChangeOnUnboundKeyOnlyStores()
    {
        PushButton key(false, 7);
        key.show();
        QVERIFY(QTest::qWaitForWindowExposed(&key));
        clickBox(WindowParts::ctrlBox(&key));
        QCOMPARE(attr(false, 7, "shortcuts"), QStringLiteral("Ctrl"));
        QVERIFY(hotkeys->calls.isEmpty());
        key.setTarget(file(QStringLiteral("b.txt")));
        QVERIFY(hotkeys->held.contains({0x37, 2}));
    }

    // The same hotkey has two meanings, decided at the press: with a target the key launches it,
    // without one it takes the target from the clipboard. That is why clearing the binding must
    // keep the registration.
    void hotkeyLaunchesOrPastes()
    {
        const QString doc = file(QStringLiteral("launch me.txt"));
        setAttr(false, 4, "fullFilePath", doc);
        setAttr(false, 4, "shortcuts", "Alt|Ctrl");
        PushButton key(false, 4);
        press(0x34, 3);
        QCOMPARE(shell->summary(), QStringList{"openDocument " + doc});

        key.clearBinding();
        QCOMPARE(attr(false, 4, "shortcuts"), QStringLiteral("Alt|Ctrl")); // kept
        QVERIFY(hotkeys->held.contains({0x34, 3}));                       // still registered
        const QString other = file(QStringLiteral("pasted.txt"));
        QGuiApplication::clipboard()->setText(other);
        press(0x34, 3);
        QCOMPARE(key.target(), other);
        QCOMPARE(attr(false, 4, "fullFilePath"), other);
        // Still the one launch from before: the press that pasted did not also open the new
        // target.
        QCOMPARE(shell->calls.size(), 1);
    }

    // A hotkey's launch writes its lines once the target is handed over:
    // none before, all of them after, in their order, the key's own first.
    void hotkeyLaunchLogsAfterTheHandOver_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("operation");
        // Both files have the same content, so the name alone decides between starting a program
        // and opening a document.
        QTest::newRow("program") << "tool.exe" << "startDetached";
        QTest::newRow("document") << "notes.txt" << "openDocument";
    }
    void hotkeyLaunchLogsAfterTheHandOver()
    {
        QFETCH(QString, name);
        QFETCH(QString, operation);
        const QString target = file(name);
        setAttr(false, 6, "fullFilePath", target);
        setAttr(false, 6, "shortcuts", "Alt|Ctrl");
        PushButton key(false, 6);
        // Created after the key, so lines written during construction do not count.
        LogCapture log;
        // -1 cannot be mistaken for a count: if the callback never runs, the check for 0 fails
        // instead of passing by accident.
        int linesAtHandOver = -1;
        // Holds references to locals of this function, so no launch may happen after it returns.
        shell->onHandOver = [&log, &linesAtHandOver] { linesAtHandOver = log.all().size(); };
        press(0x36, 3);

        QCOMPARE(shell->calls.size(), 1);
        QCOMPARE(shell->calls.first().operation, operation);
        QCOMPARE(linesAtHandOver, 0);
        const QStringList messages = log.messages();
        // Checked first because at() must not be called beyond the end of the list; on failure the
        // captured lines are printed.
        QVERIFY2(messages.size() >= 2, qPrintable(messages.join('\n')));
        QCOMPARE(messages.at(0), target);
        QCOMPARE(messages.at(1), target);
        if (operation == QLatin1String("startDetached"))
            QCOMPARE(messages.last(), target + " --> ");
    }

    // Pressed with the mouse and left with the button held, a key comes up,
    // and goes down again when the pointer comes back; let go away from it,
    // it does nothing.
    void pressedKeyFollowsThePointer()
    {
        // The key sits inside a larger window so that the pointer can leave it and stay in the
        // window. It covers x from 10 to 129, and the point at x 250 lies well to its right.
        QWidget window;
        window.resize(300, 150);
        auto *key = new PushButton(false, 6, &window);
        key->setGeometry(10, 10, 120, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWindow *handle = window.windowHandle();
        const QPoint on = key->geometry().center();
        const QPoint off(250, 60);

        QTest::mousePress(handle, Qt::LeftButton, {}, on);
        QVERIFY(key->isDown());
        QTest::mouseMove(handle, off);
        // The move may be handled a little later than it is sent, so the state is polled, not read
        // once.
        QTRY_VERIFY(!key->isDown());
        QTest::mouseMove(handle, on);
        QTRY_VERIFY(key->isDown());
        QTest::mouseMove(handle, off);
        QTRY_VERIFY(!key->isDown());
        QTest::mouseRelease(handle, Qt::LeftButton, {}, off);
        QVERIFY(!key->isDown());
        QCOMPARE(shell->calls.size(), 0);
    }

    // Some programs offer plain text beside the address list and some do not; the result must be
    // the same.
    void dropFromAnotherProgram_data()
    {
        QTest::addColumn<bool>("textToo");
        QTest::newRow("text and urls") << true;
        QTest::newRow("url list only") << false;
    }
    void dropFromAnotherProgram()
    {
        QFETCH(bool, textToo);
        const QString doc = file(QStringLiteral("dropped file.pdf"));
        PushButton key(false, 8);
        key.show();
        QVERIFY(QTest::qWaitForWindowExposed(&key));

        // The toolkit delivers a drop to the widget that accepted the drag's entry.
        auto drop = [&key](QMimeData *data) {
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(&key, &enter);
            // QVERIFY leaves just this lambda when it fails. The test is marked as failed, but the
            // lines after the call still run.
            QVERIFY(enter.isAccepted());
            QDropEvent event(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(&key, &event);
        };
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(doc)});
        if (textToo)
            data.setText(QUrl::fromLocalFile(doc).toString());
        drop(&data);
        QCOMPARE(key.target(), doc);
        QCOMPARE(attr(false, 8, "fullFilePath"), doc);
        QCOMPARE(WindowParts::nameLabel(&key)->text(), QStringLiteral("dropped file"));

        // Two files name no single target: refused as they enter, so no drop
        // follows and the binding stays.
        QMimeData two;
        two.setUrls({QUrl::fromLocalFile(doc), QUrl::fromLocalFile(file(QStringLiteral("second.txt")))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &two, Qt::LeftButton, {});
        QApplication::sendEvent(&key, &enter);
        QVERIFY(!enter.isAccepted());
        QCOMPARE(key.target(), doc);
        QCOMPARE(attr(false, 8, "fullFilePath"), doc);
    }

    // Covers an unbound key, then a bound one whose name is first left blank, then changed, then
    // cleared.
    void rename()
    {
        PushButton unbound(false, 1);
        unbound.show();
        unbound.renameSolt();
        QCOMPARE(WindowParts::renameEditor(&unbound)->text(), QStringLiteral("Unknown"));
        QVERIFY(WindowParts::renameEditor(&unbound)->isVisible());
        // The typed text replaces "Unknown" instead of being added to it. The spaces around the
        // name are kept, on the label as in the configuration.
        QTest::keyClicks(WindowParts::renameEditor(&unbound), QStringLiteral("  Mine "));
        QTest::keyClick(WindowParts::renameEditor(&unbound), Qt::Key_Return);
        QVERIFY(!WindowParts::renameEditor(&unbound)->isVisible());
        QCOMPARE(WindowParts::nameLabel(&unbound)->text(), QStringLiteral("  Mine "));
        QCOMPARE(attr(false, 1, "alias"), QStringLiteral("  Mine "));

        setAttr(false, 9, "fullFilePath", file(QStringLiteral("data.csv")));
        PushButton key(false, 9);
        key.show();
        key.renameSolt();
        QCOMPARE(WindowParts::renameEditor(&key)->text(), QStringLiteral("data"));
        // The label is empty while the editor is open, so the name does not show twice.
        QCOMPARE(WindowParts::nameLabel(&key)->text(), QString());
        WindowParts::renameEditor(&key)->setText(QStringLiteral("   "));
        key.finishRename(); // blank: nothing stored, the label comes back
        QCOMPARE(attr(false, 9, "alias"), QString());
        QCOMPARE(WindowParts::nameLabel(&key)->text(), QStringLiteral("data"));

        key.renameSolt();
        WindowParts::renameEditor(&key)->setText(QStringLiteral("Numbers"));
        key.finishRename();
        QCOMPARE(attr(false, 9, "alias"), QStringLiteral("Numbers"));
        // Once an alias is stored the editor starts from it and no longer from the file's name.
        key.renameSolt();
        QCOMPARE(WindowParts::renameEditor(&key)->text(), QStringLiteral("Numbers"));
        key.finishRename();

        // After "删除" a new target shows its own name, not the old alias.
        key.clearBinding();
        key.setTarget(file(QStringLiteral("fresh.txt")));
        QCOMPARE(WindowParts::nameLabel(&key)->text(), QStringLiteral("fresh"));
    }

    // Escape leaves the name as it was; an emptied name takes the alias away,
    // so the file's own name shows, now and at the next start.
    void renameCancelledOrEmptied()
    {
        setAttr(false, 3, "fullFilePath", file(QStringLiteral("plan.txt")));
        setAttr(false, 3, "alias", QStringLiteral("Plan A"));
        PushButton key(false, 3);
        key.show();
        QVERIFY(QTest::qWaitForWindowExposed(&key));
        QCOMPARE(WindowParts::nameLabel(&key)->text(), QStringLiteral("Plan A"));

        key.renameSolt();
        // Fetched once and used for the second rename too: the key shows and hides the same
        // editor.
        QLineEdit *editor = WindowParts::renameEditor(&key);
        QTest::keyClicks(editor, QStringLiteral("Other"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        QCOMPARE(WindowParts::nameLabel(&key)->text(), QStringLiteral("Plan A"));
        QCOMPARE(attr(false, 3, "alias"), QStringLiteral("Plan A"));
        // The editor losing the focus afterwards stores nothing either.
        editor->clearFocus();
        QCOMPARE(attr(false, 3, "alias"), QStringLiteral("Plan A"));

        key.renameSolt();
        QCOMPARE(editor->text(), QStringLiteral("Plan A"));
        // A single Backspace empties the field, which sets this case apart from a name of spaces:
        // that one is ignored, an empty one removes the alias.
        QTest::keyClick(editor, Qt::Key_Backspace); // all of it is selected
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!editor->isVisible());
        QCOMPARE(WindowParts::nameLabel(&key)->text(), QStringLiteral("plan"));
        QCOMPARE(attr(false, 3, "alias"), QString());
        // Reads the configuration anew, which shows that the alias is gone from there and not just
        // from the first key's label.
        PushButton restarted(false, 3);
        QCOMPARE(WindowParts::nameLabel(&restarted)->text(), QStringLiteral("plan"));
    }

    // Where the keypad's hotkeys need Num Lock (Windows, a desktop portal),
    // a keypad key's tip says so while it is off, and only then.
    void numLockOffIsTold_data()
    {
        // The line is expected where the first two columns are true and the third is false; each
        // of the other rows changes one of these three.
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<bool>("needsNumLock");
        QTest::addColumn<bool>("numLockOn");
        QTest::addColumn<bool>("told");
        QTest::newRow("keypad, off") << true << true << false << true;
        QTest::newRow("keypad, on") << true << true << true << false;
        QTest::newRow("keypad, grabs need no Num Lock") << true << false << false << false;
        QTest::newRow("main row, off") << false << true << false << false;
    }
    void numLockOffIsTold()
    {
        QFETCH(bool, keypad);
        QFETCH(bool, needsNumLock);
        QFETCH(bool, numLockOn);
        QFETCH(bool, told);
        setAttr(keypad, 6, "fullFilePath", file(QStringLiteral("six.txt")));
        setAttr(keypad, 6, "shortcuts", "Ctrl");
        PushButton key(keypad, 6);
        // Makes sure that the tip is read from a key whose hotkey is in place.
        QCOMPARE(key.hotkeyState(), HotkeyState::Registered);
        // Set after the key was constructed: the tip has to ask for both values when it is read,
        // not keep them from the start.
        hotkeys->needsNumLock = needsNumLock;
        hotkeys->numLock = numLockOn;
        QCOMPARE(key.toolTipText().contains(QStringLiteral("Num Lock 已关闭")), told);
        // Read as the tip is shown: switched on, the line goes.
        hotkeys->numLock = true;
        // Looks for the shorter text, so any mention of Num Lock would fail, not just the full
        // message.
        QVERIFY(!key.toolTipText().contains(QStringLiteral("Num Lock")));
    }

    // Alt comes before Ctrl and the digit last. Without modifiers the text is empty, not a bare
    // "5".
    void hotkeyText_data()
    {
        QTest::addColumn<unsigned int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << 3u << "Alt+Ctrl+5";
        QTest::newRow("alt") << 1u << "Alt+5";
        QTest::newRow("ctrl") << 2u << "Ctrl+5";
        QTest::newRow("none") << 0u << "";
    }
    void hotkeyText()
    {
        QFETCH(unsigned int, modifiers);
        QFETCH(QString, text);
        QCOMPARE(PushButton::hotkeyText(modifiers, 5), text);
    }
};

// Supplies main() with the application object that widgets and the clipboard need. The moc output
// is included below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestPushButton)
#include "tst_pushbutton.moc"
