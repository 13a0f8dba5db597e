// A key bound to a Python script, with no interpreter set: the real window
// asks for one once the click or hotkey press has been handled, and only one
// dialog at a time, however often the key is pressed meanwhile.

#include "store/ConfigDocument.h"
#include "WindowParts.h"
#include "keys/PushButton.h"
#include "store/QtXMLHelper.h"
#include "RecordingHotkeys.h"
#include "RecordingShell.h"
#include "app/ScriptPathSettingDialog.h"
#include "app/Widget.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

QList<ScriptPathSettingDialog *> dialogs()
{
    QList<ScriptPathSettingDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<ScriptPathSettingDialog *>(w))
            out << dialog;
    return out;
}

// Ctrl+Alt+5 on the main keyboard, as the system delivers it.
void pressHotkey()
{
    RecordingHotkeys::press(0x35, 3);
}

} // namespace

class InterpreterPromptTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<RecordingHotkeys> hotkeys;
    std::unique_ptr<RecordingShell> shell;
    QString script;

private Q_SLOTS:
    void init()
    {
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        setConfigFilePathOverride(dir->filePath("config"));
        writeDefaultConfig();
        script = dir->filePath("job.py");
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QtXMLHelper(configFilePath(), keyElementPath(false, 5)).setNodeAttribute("fullFilePath", script);
        QtXMLHelper(configFilePath(), keyElementPath(false, 5)).setNodeAttribute("shortcuts", "Alt|Ctrl");
        QtXMLHelper(configFilePath(), {"Python", "ScriptInterpreter"}).setNodeAttribute("path", "");
        hotkeys.reset(new RecordingHotkeys);
        shell.reset(new RecordingShell);
    }

    void cleanup()
    {
        for (ScriptPathSettingDialog *dialog : dialogs())
            delete dialog;
        shell.reset();
        hotkeys.reset();
        setConfigFilePathOverride(QString());
    }

    void oneDialogAtATime()
    {
        Widget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PushButton *key = WindowParts::mainKey(&window, 1, 1);
        QCOMPARE(key->keyNumber(), 5);

        // The click is handled to its end before anything is asked.
        QTest::mouseClick(key, Qt::LeftButton);
        QVERIFY(dialogs().isEmpty());
        QTRY_COMPARE(dialogs().size(), 1);
        const QPointer<ScriptPathSettingDialog> dialog = dialogs().first();
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->parentWidget(), nullptr);
        QCOMPARE(dialog->findChild<QLineEdit *>("lineEdit")->text(), QString());

        // Presses meanwhile bring the open dialog to the front and do nothing
        // else.
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        for (int i = 0; i < 1000; ++i)
            pressHotkey();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(dialogs().size(), 1);
        QCOMPARE(dialogs().first(), dialog.data());
        QTRY_COMPARE(QApplication::activeWindow(), dialog.data());
        QVERIFY(shell->calls.isEmpty());

        // Once it is closed, the next launch asks again.
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Cancel"), Qt::LeftButton);
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(dialogs().isEmpty());
        pressHotkey();
        QTRY_COMPARE(dialogs().size(), 1);
        QVERIFY(shell->calls.isEmpty());
    }

    // With the interpreter set in the dialog, the next press starts the script.
    void settingTheInterpreterLetsTheNextLaunchStart()
    {
        const QString python = dir->filePath("python3");
        QFile f(python);
        QVERIFY(f.open(QIODevice::WriteOnly));
        Widget window;
        window.show();
        pressHotkey();
        QTRY_COMPARE(dialogs().size(), 1);
        ScriptPathSettingDialog *dialog = dialogs().first();
        QTest::keyClicks(dialog->findChild<QLineEdit *>("lineEdit"), python);
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        QTRY_VERIFY(dialogs().isEmpty());
        QVERIFY(shell->calls.isEmpty());

        pressHotkey();
        QCOMPARE(shell->summary(), QStringList{"startDetached " + python + " " + script});
        QCoreApplication::sendPostedEvents();
        QVERIFY(dialogs().isEmpty());
    }
};

QTEST_MAIN(InterpreterPromptTest)
#include "tst_interpreter_prompt.moc"
