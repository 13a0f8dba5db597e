// The interpreter path dialog and the tray menu's "设置Python路径": what each
// button stores, and what the file dialog is asked.

#include "store/ConfigDocument.h"
#include "store/QtXMLHelper.h"
#include "app/ScriptPathSettingDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Builds a new helper for each question, so the tests compare what was stored and not what the
// dialog shows.
QString stored(const char *attribute)
{
    return QtXMLHelper(configFilePath(), {"Python", "ScriptInterpreter"}).nodeAttribute(attribute);
}

void store(const char *attribute, const QString &value)
{
    QtXMLHelper(configFilePath(), {"Python", "ScriptInterpreter"}).setNodeAttribute(attribute, value);
}

// Finds the widgets by object name, so those names are part of what the tests rely on. A renamed
// widget gives a null pointer here.
QLineEdit *field(QWidget *dialog) { return dialog->findChild<QLineEdit *>("lineEdit"); }
QPushButton *button(QWidget *dialog, const char *name) { return dialog->findChild<QPushButton *>(name); }

// Types text as key presses, one character at a time (any script, unlike
// QTest::keyClicks).
void type(QWidget *widget, const QString &text)
{
    // Each QChar is sent as the text of a key event with an unknown key code, so no keyboard
    // layout has to offer the character. An empty text sends nothing.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Stands in for the file dialog and remembers who asked.
struct Chooser {
    // Left unset, it is a null string, which stands for a cancelled dialog.
    QString answer;
    QList<QWidget *> parents;

    // The function given away holds a pointer to this object, so the object must stay where it is
    // until its destructor withdraws it.
    Chooser()
    {
        setInterpreterFileChooser([this](QWidget *parent) {
            parents << parent;
            return answer;
        });
    }
    ~Chooser() { setInterpreterFileChooser({}); }
};

} // namespace

// The tests drive the dialog through its widgets and then look at the stored attributes. init()
// resets both attributes before every row, so a row can tell an untouched value from a new one.
class ScriptPathDialogTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString existingFile;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        // The desktop folder the file dialog starts in.
        QVERIFY(QDir(tmp.path()).mkpath("xdg-config"));
        QVERIFY(QDir(tmp.path()).mkpath("Desktop"));
        QFile dirs(tmp.filePath("xdg-config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        // QStandardPaths reads the desktop folder from this file on Linux desktops. The path has
        // to be quoted, and the folder is made beforehand.
        dirs.write("XDG_DESKTOP_DIR=\"" + tmp.filePath("Desktop").toUtf8() + "\"\n");
        // Closing flushes the line to disk before anything looks the folder up.
        dirs.close();
        // Points the lookup at the file just written, so the user's own desktop folder plays no
        // part.
        qputenv("XDG_CONFIG_HOME", tmp.filePath("xdg-config").toUtf8());

        setConfigFilePathOverride(tmp.filePath("config"));
        writeDefaultConfig();
        // A blank and Chinese characters in the name show that a chosen path is kept exactly.
        existingFile = tmp.filePath("Desktop/python 3 中文");
        QFile f(existingFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    // Qt Test calls this before each row. "stored before" is recognisable as the old value, and
    // "-u" shows whether storing a path disturbs the arguments.
    void init()
    {
        store("path", "stored before");
        store("args", "-u");
    }

    void cleanupTestCase() { setConfigFilePathOverride(QString()); }

    void form()
    {
        ScriptPathSettingDialog dialog;
        QCOMPARE(dialog.objectName(), QString("ScriptPathSettingDialog"));
        QCOMPARE(dialog.size(), QSize(435, 80));
        QCOMPARE(dialog.windowTitle(), QString("Environment Setting"));
        // No signals, slots or properties of its own.
        QCOMPARE(QString(dialog.metaObject()->className()), QString("ScriptPathSettingDialog"));
        // The class name above shows that the dialog has its own meta-object; the equal counts
        // show that it adds nothing to that of QDialog.
        QCOMPARE(dialog.metaObject()->methodCount(), QDialog::staticMetaObject.methodCount());
        QCOMPARE(dialog.metaObject()->propertyCount(), QDialog::staticMetaObject.propertyCount());

        auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
        QVERIFY(grid);
        QCOMPARE(grid->objectName(), QString("gridLayout"));
        auto *vertical = qobject_cast<QVBoxLayout *>(grid->itemAtPosition(0, 0)->layout());
        QVERIFY(vertical);
        QCOMPARE(vertical->objectName(), QString("verticalLayout"));
        // The exact counts, here and for the two rows, also rule out spacers or further widgets.
        QCOMPARE(vertical->count(), 2);
        QLayout *top = vertical->itemAt(0)->layout();
        QLayout *bottom = vertical->itemAt(1)->layout();
        QCOMPARE(top->objectName(), QString("horizontalLayout"));
        QCOMPARE(bottom->objectName(), QString("horizontalLayout_2"));

        QCOMPARE(top->count(), 3);
        auto *label = qobject_cast<QLabel *>(top->itemAt(0)->widget());
        QVERIFY(label);
        QCOMPARE(label->objectName(), QString("label"));
        QCOMPARE(label->text(), QString("PythonX.exe路径:"));
        QCOMPARE(top->itemAt(1)->widget(), field(&dialog));
        // The field starts empty although init() has stored a path.
        QCOMPARE(field(&dialog)->text(), QString());
        QPushButton *browse = button(&dialog, "pushButton_getFilePath");
        QCOMPARE(top->itemAt(2)->widget(), browse);
        QCOMPARE(browse->text(), QString("..."));
        QCOMPARE(browse->minimumSize(), QSize(23, 23));
        QCOMPARE(browse->maximumSize(), QSize(23, 23));

        QCOMPARE(bottom->count(), 2);
        QCOMPARE(bottom->itemAt(0)->widget(), button(&dialog, "pushButton_OK"));
        QCOMPARE(bottom->itemAt(1)->widget(), button(&dialog, "pushButton_Cancel"));
        QCOMPARE(button(&dialog, "pushButton_OK")->text(), QString("OK"));
        QCOMPARE(button(&dialog, "pushButton_Cancel")->text(), QString("Cancel"));
        // Widgets placed in nested layouts still belong to the dialog itself, with no container
        // widget in between.
        for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(field(&dialog)),
                           static_cast<QWidget *>(browse)})
            QCOMPARE(w->parentWidget(), &dialog);
    }

    // "OK" ends the modal run and stores the field exactly, untested.
    void okStoresFieldAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty field") << QString();
        QTest::newRow("no such file, blanks kept") << QStringLiteral("  /no/such/python3  ");
        QTest::newRow("windows path") << QStringLiteral("C:/Python39/python.exe");
        QTest::newRow("chinese") << QStringLiteral("/opt/中文/python3");
    }

    void okStoresFieldAsTyped()
    {
        QFETCH(QString, typed);
        Chooser chooser; // never asked
        ScriptPathSettingDialog dialog;
        QObject context;
        // exec() blocks, so the typing is queued first and runs inside its event loop. The context
        // object drops the timer if the test ends earlier.
        QTimer::singleShot(0, &context, [&] {
            type(field(&dialog), typed);
            QTest::mouseClick(button(&dialog, "pushButton_OK"), Qt::LeftButton);
        });
        dialog.exec(); // returns only when OK closed it
        // The surrounding blanks must survive, and neither an empty field nor a path that does not
        // exist is turned down.
        QCOMPARE(stored("path"), typed);
        QCOMPARE(stored("args"), QString("-u"));
        QVERIFY(!dialog.isVisible());
        QVERIFY(chooser.parents.isEmpty());
    }

    void browseWithoutAnExistingChoiceKeepsField_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("cancelled") << QString();
        QTest::newRow("no such file") << QStringLiteral("/no/such/python3");
    }

    void browseWithoutAnExistingChoiceKeepsField()
    {
        QFETCH(QString, answer);
        Chooser chooser;
        chooser.answer = answer;
        ScriptPathSettingDialog dialog;
        dialog.show();
        QTest::keyClicks(field(&dialog), "typed by hand");
        QTest::mouseClick(button(&dialog, "pushButton_getFilePath"), Qt::LeftButton);
        // The chooser was asked once, with the dialog as parent.
        QCOMPARE(chooser.parents, QList<QWidget *>{&dialog});
        // A cancelled choice and a path to no file both leave the typed text alone.
        QCOMPARE(field(&dialog)->text(), QString("typed by hand"));
        QCOMPARE(stored("path"), QString("stored before"));
    }

    void browseChoiceFillsFieldButStoresOnlyOnOk()
    {
        Chooser chooser;
        chooser.answer = existingFile;
        ScriptPathSettingDialog dialog;
        dialog.show();
        QTest::keyClicks(field(&dialog), "typed by hand");
        QTest::mouseClick(button(&dialog, "pushButton_getFilePath"), Qt::LeftButton);
        // The choice replaces the typed text and is not inserted into it.
        QCOMPARE(field(&dialog)->text(), existingFile);
        // Choosing a file changes only the field; the setting waits for OK.
        QCOMPARE(stored("path"), QString("stored before"));

        button(&dialog, "pushButton_OK")->click();
        QCOMPARE(stored("path"), existingFile);
        QCOMPARE(stored("args"), QString("-u"));
    }

    void cancelStoresNothing()
    {
        ScriptPathSettingDialog dialog;
        dialog.show();
        QTest::keyClicks(field(&dialog), "/usr/bin/python3");
        QTest::mouseClick(button(&dialog, "pushButton_Cancel"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(stored("path"), QString("stored before"));
        QCOMPARE(stored("args"), QString("-u"));
    }

    void escapeStoresNothing()
    {
        ScriptPathSettingDialog dialog;
        QObject context;
        // Escape has to arrive while exec() is running, so it is queued beforehand. QDialog treats
        // it as a rejection, which ends the modal run.
        QTimer::singleShot(0, &context, [&] {
            QTest::keyClicks(field(&dialog), "/usr/bin/python3");
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        dialog.exec();
        QCOMPARE(stored("path"), QString("stored before"));
    }

    void neverShowsStoredPath()
    {
        // Stores a path that does exist, so the empty field cannot be put down to a missing file.
        store("path", existingFile);
        ScriptPathSettingDialog dialog;
        dialog.show();
        QCOMPARE(field(&dialog)->text(), QString());
    }

    // The tray menu command stores an existing choice at once, else nothing.
    void menuCommand_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("stores");
        QTest::newRow("existing file") << QStringLiteral("{file}") << true;
        QTest::newRow("cancelled") << QString() << false;
        QTest::newRow("no such file") << QStringLiteral("/no/such/python3") << false;
    }

    void menuCommand()
    {
        QFETCH(QString, answer);
        QFETCH(bool, stores);
        // The table holds a marker, and the real path is filled in here. The other answers contain
        // no marker and stay as they are.
        answer.replace("{file}", existingFile);
        Chooser chooser;
        chooser.answer = answer;
        QWidget window;
        setInterpreterPath(&window);
        QCOMPARE(chooser.parents, QList<QWidget *>{&window});
        // There is no OK step on this way: an existing file is stored by the time the call
        // returns, and otherwise the old value remains.
        QCOMPARE(stored("path"), stores ? answer : QString("stored before"));
        QCOMPARE(stored("args"), QString("-u"));
    }

    // Without a stand-in, both ways ask the real file dialog: its caption,
    // the desktop as the start folder, the interpreter filter, the parent.
    void realFileDialog_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("\"...\" button") << false;
        QTest::newRow("menu command") << true;
    }

    void realFileDialog()
    {
        QFETCH(bool, fromMenu);
        QWidget window;
        ScriptPathSettingDialog dialog;
        // The file dialog should belong to whoever asked: the window for the menu command, the
        // settings dialog for its button.
        QWidget *expectedParent = fromMenu ? &window : static_cast<QWidget *>(&dialog);

        QString title;
        QString folder;
        QStringList filters;
        QWidget *parent = nullptr;
        bool seen = false;
        QObject context;
        // Queued before the file dialog opens, because both ways block until it closes; the timer
        // then fires inside its event loop.
        QTimer::singleShot(0, &context, [&] {
            // Finds the dialog only if it is a Qt widget. Otherwise seen stays false and the check
            // below reports it.
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!files)
                return;
            seen = true;
            // The values are copied now, since the file dialog may be gone once the call returns.
            title = files->windowTitle();
            folder = files->directory().absolutePath();
            filters = files->nameFilters();
            parent = files->parentWidget();
            // Closes the dialog without a choice, which lets the blocked call return and must
            // leave the setting unchanged.
            files->reject();
        });
        if (fromMenu) {
            setInterpreterPath(&window);
        } else {
            dialog.show();
            QTest::keyClicks(field(&dialog), "kept");
            button(&dialog, "pushButton_getFilePath")->click();
            QCOMPARE(field(&dialog)->text(), QString("kept"));
        }
        QVERIFY2(seen, "no file dialog opened");
        QCOMPARE(title, QString("Open File"));
        QCOMPARE(folder, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        // The check above ties the start folder to the desktop location; this one proves that the
        // location is the folder set up in initTestCase.
        QCOMPARE(folder, tmp.filePath("Desktop"));
        QCOMPARE(filters, (QStringList{"python (python*)", "All files (*)"}));
        QCOMPARE(parent, expectedParent);
        QCOMPARE(stored("path"), QString("stored before"));
    }
};

// Creates the QApplication that the widgets need before the tests run.
QTEST_MAIN(ScriptPathDialogTest)
#include "tst_script_path_dialog.moc"
