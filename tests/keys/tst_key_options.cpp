// A key's launch options: how its argument line splits, the properties
// dialog driven by clicks and keys, what the file holds and what a launch
// gets, and what takes the options away.

#include "keys/ArgumentLine.h"
#include "keys/KeyOptionsDialog.h"
#include "keys/PushButton.h"
#include "store/ConfigDocument.h"
#include "store/QtXMLHelper.h"
#include "system/UserNotice.h"
#include "ProgramFixture.h"
#include "RecordingHotkeys.h"
#include "RecordingShell.h"
#include "RecordingWindows.h"
#include "WindowParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// optionAttributesInFile walks this list, so what it returns, and what the tests expect, follows
// this order and not the order of the file. An attribute missing here would slip past every check
// that no options are left.
const QStringList kOptionAttributes = {"arguments", "workingDirectory", "bringForward", "runAsAdministrator",
                                       "hideConsole"};
}

// Each test gets a fresh configuration file and fresh recorders from init. It writes the key's
// attributes, then shows the key through shownKey and works it by mouse and keyboard. It then
// compares the file, read anew, with what the recorders saw. The attributes go in first so that
// the key is made from them.
class KeyOptionsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // The three recorders last for one test: init makes them before any key exists, and cleanup
    // drops them in reverse order. Tests read what was asked of them, and set their fields to play
    // another system.
    std::unique_ptr<RecordingHotkeys> hotkeys;
    std::unique_ptr<RecordingShell> shell;
    std::unique_ptr<RecordingWindows> windows;

    // A program the desktop would run: a script with the execute bit.
    QString program(const QString &name = QStringLiteral("tool.sh"))
    {
        const QString path = dir->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\nexit 0\n");
        // Closing writes out the buffered script, so the file is complete before its path is
        // handed on.
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }
    // The key's element as the file holds it now.
    static QDomElement keyElement()
    {
        // Parsed again on each call, so a change made by the key or the dialog is seen at once.
        // The path must lead to the element that keyElementPath(false, 5) names, since setAttr
        // writes through that one.
        return readDocument(configFilePath()).documentElement().firstChildElement("KeypadMain").firstChildElement("Num5");
    }
    static QStringList optionAttributesInFile()
    {
        // An attribute that is present but empty is still listed, as "arguments=", so the tests
        // can tell it from one that was removed. A missing element has no attributes and gives an
        // empty list.
        QStringList present;
        const QDomElement key = keyElement();
        for (const QString &name : kOptionAttributes)
            if (key.hasAttribute(name))
                present << name + "=" + key.attribute(name);
        return present;
    }
    // Goes straight to the file, past the key and its dialog. Switches are written as text, "1"
    // for on.
    static void setAttr(const QString &name, const QString &value)
    {
        QtXMLHelper(configFilePath(), keyElementPath(false, 5)).setNodeAttribute(name, value);
    }

    // A key in a window of its own, on the screen.
    static std::unique_ptr<QWidget> shownKey(PushButton **key)
    {
        // The caller owns the window, and the key is its child: the pointer handed out through key
        // is good only while the window lives. On a null return the key is already gone, so
        // callers check the window first.
        std::unique_ptr<QWidget> window(new QWidget);
        window->resize(200, 120);
        *key = new PushButton(false, 5, window.get());
        (*key)->setGeometry(10, 10, 180, 100);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }
    // Right click on the key, then a click on the item of that action.
    static void clickMenuItem(PushButton *key, const char *action)
    {
        // Sent to the native window and not to the widget, so that Qt itself turns the right click
        // into a context menu request. The point must then be in window coordinates: the key's
        // centre (89, 49) lies at (99, 59), as the key starts at (10, 10).
        QTest::mouseClick(key->window()->windowHandle(), Qt::RightButton, {},
                          key->mapTo(key->window(), key->rect().center()));
        QMenu *menu = key->findChild<QMenu *>();
        // A failed check leaves only this helper, and the calling test runs on. openProperties
        // then finds no dialog and returns null, which its callers check.
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QAction *item = WindowParts::keyMenuItem(key, action);
        QVERIFY(item);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QTRY_VERIFY(!menu->isVisible());
    }
    static KeyOptionsDialog *openProperties(PushButton *key)
    {
        clickMenuItem(key, "properties");
        KeyOptionsDialog *dialog = nullptr;
        // The dialog is looked up again on each turn, as it may not exist yet when the menu
        // closes. One that exists but is not visible within ten seconds counts as not opened.
        const bool shown = QTest::qWaitFor([&] {
            dialog = KeyOptionsDialog::openFor(key);
            return dialog && dialog->isVisible();
        }, 10000);
        return shown ? dialog : nullptr;
    }
    template <typename T>
    static T *part(QWidget *dialog, const char *name)
    {
        // Both the object name and the type must match, else the result is null. Many callers use
        // it unchecked, so renaming a part of the dialog means changing the name here too.
        return dialog->findChild<T *>(QLatin1String(name));
    }
    static QStringList previewRows(QWidget *dialog)
    {
        QStringList rows;
        auto *preview = part<QListWidget>(dialog, "argumentsPreview");
        for (int i = 0; i < preview->count(); ++i)
            rows << preview->item(i)->text();
        return rows;
    }
    // Typed a character at a time; a character without a key of its own
    // comes as an input method delivers it, text on an unknown key.
    static void type(QWidget *widget, const QString &text)
    {
        for (const QChar c : text) {
            // keyClick takes a char, which cannot hold most characters. So "-" (0x2D) is clicked
            // as a key, while "中" (0x4E2D) goes the other way, as text.
            if (c.unicode() < 0x80)
                QTest::keyClick(widget, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static QPushButton *okButton(QWidget *dialog)
    {
        return part<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
    }

private Q_SLOTS:
    void init()
    {
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        // The override comes before the default file is written and before a key is made, so that
        // whatever asks for configFilePath() is given the file in this folder.
        setConfigFilePathOverride(dir->filePath("config"));
        writeDefaultConfig();
        hotkeys.reset(new RecordingHotkeys);
        shell.reset(new RecordingShell);
        windows.reset(new RecordingWindows);
    }

    void cleanup()
    {
        // A test that fails halfway can leave a dialog open. Windows are closed while the
        // recorders still exist, so nothing on the screen outlives them.
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        windows.reset();
        shell.reset();
        hotkeys.reset();
        setConfigFilePathOverride(QString());
    }

    void argumentLineSplitsAsAShellDoes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("ok");
        QTest::newRow("blanks") << "  -v   --name  x\t" << QStringList{"-v", "--name", "x"} << true;
        QTest::newRow("double quotes") << "\"two words\" b" << QStringList{"two words", "b"} << true;
        // Between single quotes, double quotes and backslashes are plain characters, and the
        // blanks do not split: the whole line is one word.
        QTest::newRow("single quotes keep all") << "'a \"b\" \\c'" << QStringList{"a \"b\" \\c"} << true;
        // Without the C++ escaping the line is "q\"x\\y\n". Inside double quotes a backslash is
        // dropped only before a quote or another backslash; before the n it stays, which gives
        // q"x\y\n with no line break in it.
        QTest::newRow("escapes in double quotes") << "\"q\\\"x\\\\y\\n\"" << QStringList{"q\"x\\y\\n"} << true;
        QTest::newRow("backslash outside") << "a\\ b c\\\\d \\'" << QStringList{"a b", "c\\d", "'"} << true;
        QTest::newRow("glued parts") << "--dir=\"/tmp/a b\"/c" << QStringList{"--dir=/tmp/a b/c"} << true;
        // Quotes make a word even with nothing between them, so this line gives two empty words,
        // while the empty line in the last row gives none.
        QTest::newRow("empty quotes") << "'' \"\"" << QStringList{"", ""} << true;
        QTest::newRow("no expansion") << "$HOME * `id` ~" << QStringList{"$HOME", "*", "`id`", "~"} << true;
        QTest::newRow("non-ASCII") << "报告 \"年度 总结\"" << QStringList{"报告", "年度 总结"} << true;
        // An unfinished line yields no words at all: the "a" that was already complete is not
        // returned either.
        QTest::newRow("open double quote") << "a \"b" << QStringList{} << false;
        QTest::newRow("open single quote") << "'a" << QStringList{} << false;
        QTest::newRow("lone backslash at the end") << "a \\" << QStringList{} << false;
        QTest::newRow("empty") << "" << QStringList{} << true;
    }
    void argumentLineSplitsAsAShellDoes()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, words);
        QFETCH(bool, ok);
        // Starts as the opposite of what is expected, so the check below fails if splitArguments
        // leaves the flag untouched.
        bool split = !ok;
        QCOMPARE(splitArguments(line, &split), words);
        QCOMPARE(split, ok);
    }

    // The whole way: the dialog from the key's menu, typed into, accepted;
    // the file, the tip and the next launch show it.
    void propertiesDialogStoresWhatIsTypedAndTheLaunchGetsIt()
    {
        const QString tool = program();
        setAttr("fullFilePath", tool);
        PushButton *key = nullptr;
        const auto window = shownKey(&key);
        QVERIFY(window);
        KeyOptionsDialog *dialog = openProperties(key);
        QVERIFY(dialog);
        QVERIFY2(part<QLabel>(dialog, "workingDirectoryHint")->text().contains("留空"),
                 "the dialog states what an empty working folder means");
        // Hidden because the recording shell has neither ability unless a test turns it on, as
        // platformOptionsFollowTheSystem does.
        QVERIFY(!part<QCheckBox>(dialog, "runAsAdministratorCheck")->isVisibleTo(dialog));
        QVERIFY(!part<QCheckBox>(dialog, "hideConsoleCheck")->isVisibleTo(dialog));

        auto *arguments = part<QLineEdit>(dialog, "argumentsEdit");
        // Two quoted parts with no blank between them join, so 'it''s' becomes its, and the
        // escaped blank keeps 中文 名 in one piece: four words.
        type(arguments, "-x \"two words\" 'it''s' 中文\\ 名");
        QCOMPARE(previewRows(dialog), (QStringList{"‹-x›", "‹two words›", "‹its›", "‹中文 名›"}));
        type(arguments, " \"open");
        QVERIFY(!okButton(dialog)->isEnabled());
        // Six characters were added, the blank, the quote and four letters, so six backspaces
        // bring back the valid line.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(arguments, Qt::Key_Backspace);
        QVERIFY(okButton(dialog)->isEnabled());
        QCOMPARE(previewRows(dialog).size(), 4);

        type(part<QLineEdit>(dialog, "workingDirectoryEdit"), dir->path());
        auto *bringForward = part<QCheckBox>(dialog, "bringForwardCheck");
        QVERIFY(bringForward->isEnabled());
        // Aimed at the box at the left edge: the centre of a wide check box can lie beyond its
        // label, where a click does nothing.
        QTest::mouseClick(bringForward, Qt::LeftButton, {}, QPoint(8, bringForward->height() / 2));
        QVERIFY(bringForward->isChecked());
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QTRY_VERIFY(!KeyOptionsDialog::openFor(key));

        const QString typed = "-x \"two words\" 'it''s' 中文\\ 名";
        // The line is stored as typed, quotes included, and split only for a launch. Boxes left
        // unticked leave no attribute, not a "0".
        QCOMPARE(optionAttributesInFile(),
                 (QStringList{"arguments=" + typed, "workingDirectory=" + dir->path(), "bringForward=1"}));
        const QString tip = key->toolTipText();
        // The tip is HTML, so the quotes in the arguments appear there escaped.
        QVERIFY2(tip.contains(QString("参数：" + typed).toHtmlEscaped()), qPrintable(tip));
        QVERIFY2(tip.contains("工作文件夹：" + dir->path()), qPrintable(tip));

        // Not running: asked to come forward, then started with the options.
        QTest::mouseClick(key, Qt::LeftButton);
        QCOMPARE(windows->asked, QStringList{tool});
        QCOMPARE(shell->calls.size(), 1);
        QCOMPARE(shell->operations().last(), (QStringList{"runOrOpen", tool, "-x", "two words", "its", "中文 名"}));
        QCOMPARE(shell->calls.last().options.workingDirectory, dir->path());
        // Running: brought forward, nothing started.
        windows->running = true;
        QTest::mouseClick(key, Qt::LeftButton);
        QCOMPARE(windows->asked.size(), 2);
        QCOMPARE(shell->calls.size(), 1);

        // Read back by a new key, as at the next start.
        PushButton again(false, 5);
        KeyOptions expected;
        expected.arguments = typed;
        expected.workingDirectory = dir->path();
        expected.bringForward = true;
        QVERIFY(again.options() == expected);
    }

    // "..." beside the working folder asks the file dialog for a folder: one
    // chosen there fills the field (the native spelling), a dialog left with
    // Escape leaves what was typed.
    void browseButtonChoosesTheWorkingFolder_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("a folder chosen") << true;
        QTest::newRow("dialog cancelled") << false;
    }
    void browseButtonChoosesTheWorkingFolder()
    {
        QFETCH(bool, choose);
        setAttr("fullFilePath", program());
        QVERIFY(QDir(dir->path()).mkdir("chosen"));
        const QString chosen = dir->filePath("chosen");
        PushButton *key = nullptr;
        const auto window = shownKey(&key);
        QVERIFY(window);
        KeyOptionsDialog *dialog = openProperties(key);
        QVERIFY(dialog);
        auto *field = part<QLineEdit>(dialog, "workingDirectoryEdit");
        type(field, "typed");

        bool asked = false;
        // If a check ends the test early, the destruction of this object cancels the timer, so the
        // lambda cannot run on locals that are gone. The timer is set before the click because the
        // click may not return until the file dialog is answered.
        QObject context;
        // The file dialog runs its own loop: the user answers it there.
        QTimer::singleShot(0, &context, [&] {
            QFileDialog *files = nullptr;
            if (!QTest::qWaitFor([&] { return (files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())); },
                                 10000))
                return;
            asked = true;
            if (!choose) {
                QTest::keyClick(files, Qt::Key_Escape);
                return;
            }
            // This is the name Qt gives the field in its own file dialog; a native dialog would
            // have no such child.
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->selectAll();
            QTest::keyClicks(name, chosen);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(part<QPushButton>(dialog, "browseButton"), Qt::LeftButton);
        QTRY_VERIFY(asked);
        QTRY_VERIFY(!qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        QCOMPARE(field->text(), choose ? QDir::toNativeSeparators(chosen) : QStringLiteral("typed"));

        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QTRY_VERIFY(!KeyOptionsDialog::openFor(key));
        // The field shows native separators, but the key keeps forward slashes. "typed" is
        // accepted although no such folder exists: a missing folder matters only at launch.
        QCOMPARE(key->options().workingDirectory, choose ? chosen : QStringLiteral("typed"));
    }

    void optionsThatDoNotApplyAreDisabledWithTheReason_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("document") << "notes.txt" << "文档";
        QTest::newRow("folder") << "sub" << "文件夹";
        QTest::newRow("address") << "https://www.debian.org/" << "网址";
    }
    void optionsThatDoNotApplyAreDisabledWithTheReason()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        // The folder and the document have to exist on disk to be told apart; the document gets no
        // execute bit. An address is used as it stands, without the folder in front.
        if (target == "sub")
            QVERIFY(QDir(dir->path()).mkdir("sub"));
        if (target == "notes.txt") {
            QFile f(dir->filePath(target));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (!target.contains("://"))
            target = dir->filePath(target);
        setAttr("fullFilePath", target);
        PushButton *key = nullptr;
        const auto window = shownKey(&key);
        QVERIFY(window);
        KeyOptionsDialog *dialog = openProperties(key);
        QVERIFY(dialog);
        QVERIFY(!part<QLineEdit>(dialog, "argumentsEdit")->isEnabled());
        QVERIFY(!part<QLineEdit>(dialog, "workingDirectoryEdit")->isEnabled());
        QVERIFY(!part<QCheckBox>(dialog, "bringForwardCheck")->isEnabled());
        auto *label = part<QLabel>(dialog, "notProgramLabel");
        QVERIFY(label->isVisibleTo(dialog));
        QVERIFY2(label->text().contains(reason), qPrintable(label->text()));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!KeyOptionsDialog::openFor(key));
        QCOMPARE(optionAttributesInFile(), QStringList());
    }

    // Where the desktop cannot bring a window forward, the box says why;
    // administrator and console boxes are there only where the system has them.
    void platformOptionsFollowTheSystem()
    {
        ConfigStore::configuration().setCommandInterpreter(QStringLiteral("cmd"), QStringLiteral("/c"));
        setAttr("fullFilePath", program("job.bat"));
        // Set before the dialog opens. The recorder's refusal text both disables the box and
        // appears word for word as the hint.
        windows->refusal = QStringLiteral("不允许");
        shell->elevates = true;
        shell->consoles = true;
        PushButton *key = nullptr;
        const auto window = shownKey(&key);
        QVERIFY(window);
        KeyOptionsDialog *dialog = openProperties(key);
        QVERIFY(dialog);
        QVERIFY(!part<QCheckBox>(dialog, "bringForwardCheck")->isEnabled());
        QCOMPARE(part<QLabel>(dialog, "bringForwardHint")->text(), QStringLiteral("不允许"));
        auto *administrator = part<QCheckBox>(dialog, "runAsAdministratorCheck");
        auto *console = part<QCheckBox>(dialog, "hideConsoleCheck");
        QVERIFY(administrator->isVisibleTo(dialog) && administrator->isEnabled());
        QVERIFY(console->isVisibleTo(dialog) && console->isEnabled());
        QTest::mouseClick(administrator, Qt::LeftButton, {}, QPoint(8, administrator->height() / 2));
        QTest::mouseClick(console, Qt::LeftButton, {}, QPoint(8, console->height() / 2));
        // Return in a field accepts the dialog, just as a click on OK does.
        QTest::keyClick(part<QLineEdit>(dialog, "argumentsEdit"), Qt::Key_Return);
        QTRY_VERIFY(!KeyOptionsDialog::openFor(key));
        QCOMPARE(optionAttributesInFile(), (QStringList{"runAsAdministrator=1", "hideConsole=1"}));
    }

    // "删除" takes the options away with the target; a target pasted onto the
    // key starts without any; a missing working folder starts nothing.
    void deleteAndNewTargetsLeaveNoOptions()
    {
        const QString tool = program();
        setAttr("fullFilePath", tool);
        setAttr("arguments", "-v");
        setAttr("hideConsole", "1");
        PushButton *key = nullptr;
        const auto window = shownKey(&key);
        QVERIFY(window);
        QCOMPARE(key->options().arguments, QStringLiteral("-v"));
        clickMenuItem(key, "delete");
        QCOMPARE(optionAttributesInFile(), QStringList());
        QVERIFY(key->options().isEmpty());

        // Put into the file after the delete, so that an option is there again and the paste
        // itself has to remove it.
        setAttr("arguments", "-v");
        QGuiApplication::clipboard()->setText(program("other.sh"));
        clickMenuItem(key, "paste");
        QCOMPARE(keyElement().attribute("fullFilePath"), dir->filePath("other.sh"));
        QCOMPARE(optionAttributesInFile(), QStringList());
    }

    void missingWorkingFolderStartsNothingAndSaysSo()
    {
        setAttr("fullFilePath", program());
        setAttr("workingDirectory", dir->filePath("gone"));
        PushButton *key = nullptr;
        const auto window = shownKey(&key);
        QVERIFY(window);
        // The spy must be listening before the click, or the notice would be missed. The second
        // argument of the signal is the text shown.
        QSignalSpy notices(UserNotice::instance(), &UserNotice::posted);
        QTest::mouseClick(key, Qt::LeftButton);
        QCOMPARE(shell->calls.size(), 0);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().at(1).toString().contains(dir->filePath("gone")), "the notice names the folder");
    }

    // A file from before the options: no attribute appears, and the launch
    // is the bare one.
    void fileWithoutOptionsLaunchesAsBefore()
    {
        const QString tool = program();
        setAttr("fullFilePath", tool);
        PushButton *key = nullptr;
        const auto window = shownKey(&key);
        QVERIFY(window);
        QTest::mouseClick(key, Qt::LeftButton);
        QCOMPARE(shell->operations(), (QList<QStringList>{{"runOrOpen", tool}}));
        QCOMPARE(shell->calls.first().options.workingDirectory, QString());
        // Without bringForward the launch does not even ask whether the program has a window.
        QCOMPARE(windows->asked, QStringList());
        QCOMPARE(optionAttributesInFile(), QStringList());
        QVERIFY(!key->toolTipText().contains("参数"));
    }
};

QTEST_MAIN(KeyOptionsTest)
#include "tst_key_options.moc"
