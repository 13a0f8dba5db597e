// The keys' history and the layouts a user carries: undo and redo of every
// kind of change, the backups, export and import, and edits of the file made
// outside the program. The window in-process on a private X server, its keys
// driven with real events (xdotool for a drag between keys), the
// configuration a real file, the system's hotkeys a recording stand-in.
#include "RecordingHotkeys.h"
#include "WindowParts.h"
#include "XTools.h"
#include "app/Widget.h"
#include "hotkeys/KeyCodes.h"
#include "keys/PushButton.h"
#include "store/ConfigDocument.h"
#include "store/ConfigStore.h"
#include "store/LayoutBackups.h"
#include "store/LayoutFile.h"
#include "store/QtXMLHelper.h"
#include "system/UserNotice.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QAction *actionIn(QMenu *menu, const QString &text)
{
    if (!menu)
        return nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The combinations held. The empty sequence, which a key without modifiers
// sets, reaches the system as key 0 and stands for none.
QSet<QPair<quint32, quint32>> heldOf(const RecordingHotkeys &hotkeys)
{
    QSet<QPair<quint32, quint32>> held = hotkeys.held;
    held.remove({0u, 0u});
    return held;
}

// What a key shows and holds, for comparing whole windows.
QString keyState(const PushButton *key)
{
    return QStringLiteral("%1%2 target=%3 name=%4 alt=%5 ctrl=%6")
        .arg(key->keypad() ? "K" : "M")
        .arg(key->keyNumber())
        .arg(key->target(), WindowParts::nameLabel(key)->text())
        .arg(WindowParts::altBox(key)->isChecked())
        .arg(WindowParts::ctrlBox(key)->isChecked());
}

// Runs `answer` on the next modal dialog of type T once it is up.
template <typename T>
void whenModal(const std::function<void(T *)> &answer)
{
    QTimer::singleShot(50, [answer] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            whenModal<T>(answer);
            return;
        }
        answer(dialog);
    });
}

// Types a path into the toolkit's file dialog and clicks its button, as a
// user does; again while the dialog stays open (a dialog still reading its
// folder may reset what was typed).
void typeIntoFileDialog(const QString &path)
{
    whenModal<QFileDialog>([path](QFileDialog *dialog) {
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // The completer's list pops up whenever the folder has been read,
        // and a popup takes the next click for itself: typed without it.
        name->setCompleter(nullptr);
        name->setFocus();
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, path);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QPushButton *accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                             : QDialogButtonBox::Open);
        QVERIFY(accept);
        if (accept->isEnabled())
            QTest::mouseClick(accept, Qt::LeftButton);
        QPointer<QFileDialog> open(dialog);
        QTimer::singleShot(500, [open, path] {
            if (open && open->isVisible())
                typeIntoFileDialog(path);
        });
    });
}

// Presses a key in the next message box (Enter: its default button).
void pressInMessageBox(Qt::Key key, QString *text = nullptr)
{
    whenModal<QMessageBox>([key, text](QMessageBox *box) {
        if (text)
            *text = box->text();
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
    });
}

} // namespace

class TestLayoutHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<RecordingHotkeys> hotkeys;
    QString configPath;

    QString file(const QString &name)
    {
        const QString path = dir->path() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }
    static void setAttr(bool keypad, int number, const QString &name, const QString &value)
    {
        QtXMLHelper(configFilePath(), keyElementPath(keypad, number)).setNodeAttribute(name, value);
    }
    static QString attr(bool keypad, int number, const QString &name)
    {
        return QtXMLHelper(configFilePath(), keyElementPath(keypad, number)).nodeAttribute(name);
    }
    static QStringList states(const Widget &w)
    {
        QStringList list;
        for (PushButton *key : w.findChildren<PushButton *>())
            list << keyState(key);
        list.sort();
        return list;
    }
    static PushButton *key(const Widget &w, bool keypad, int number)
    {
        for (PushButton *k : w.findChildren<PushButton *>())
            if (k->keypad() == keypad && k->keyNumber() == number)
                return k;
        return nullptr;
    }
    static QMenu *layoutMenu(const Widget &w)
    {
        QAction *item = actionIn(WindowParts::trayMenu(&w), QStringLiteral("布局"));
        return item ? item->menu() : nullptr;
    }
    // The user comes back to the window (a dialog may have had the focus)
    // and presses the keys.
    static void undoKey(Widget &w, bool redo, bool withY = false)
    {
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        if (!redo)
            QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
        else if (withY)
            QTest::keyClick(target, Qt::Key_Y, Qt::ControlModifier);
        else
            QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    static void show(Widget &w)
    {
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    // A layout of three keys, one carrying an option this program does not
    // know: it must come and go with its key.
    void bindThree()
    {
        setAttr(false, 1, "fullFilePath", file("a.txt"));
        setAttr(false, 1, "alias", "Ay");
        setAttr(false, 1, "shortcuts", "Alt");
        setAttr(false, 1, "arguments", "--fast");
        setAttr(false, 2, "fullFilePath", file("b.txt"));
        setAttr(false, 2, "shortcuts", "Ctrl");
        QDir().mkpath(dir->path() + "/folder");
        setAttr(true, 5, "fullFilePath", dir->path() + "/folder");
        setAttr(true, 5, "shortcuts", "Alt|Ctrl");
    }
    void dropOn(PushButton *k, const QString &path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(k, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(k, &drop);
    }
    void pasteOn(PushButton *k, const QString &path)
    {
        QGuiApplication::clipboard()->setText(path);
        k->setFocus();
        QTest::keyClick(k, Qt::Key_V);
    }
    // Picks a row of the restore dialog with the arrow keys and Enter.
    static void restoreRow(Widget &w, int row)
    {
        whenModal<QInputDialog>([row](QInputDialog *dialog) {
            auto *list = dialog->findChild<QListView *>();
            QVERIFY(list);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Home);
            for (int i = 0; i < row; ++i)
                QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        });
        actionIn(layoutMenu(w), QStringLiteral("恢复备份…"))->trigger();
    }
    int backupCount() const
    {
        return QDir(LayoutBackups::folder()).entryList(QDir::Files).size();
    }

private Q_SLOTS:
    void initTestCase()
    {
        Widget::exitFunction() = [](int) {};
    }
    void init()
    {
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir->path() + "/data"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->path() + "/xdg-config"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir->path() + "/xdg-cache"));
        configPath = dir->path() + QStringLiteral("/conf/config");
        QDir().mkpath(dir->path() + "/conf");
        setConfigFilePathOverride(configPath);
        writeDefaultConfig();
        hotkeys.reset(new RecordingHotkeys);
    }
    void cleanup()
    {
        hotkeys.reset();
        setConfigFilePathOverride(QString());
    }

    // Each kind of change, undone with Ctrl+Z and redone with Ctrl+Shift+Z
    // and Ctrl+Y: the file's bytes, the keys and the hotkeys held come back
    // exactly.
    void undoRedoEachChange_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"drop", "paste", "swap", "rename", "delete", "alt", "ctrl", "clear all", "reset",
                                 "import", "restore"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void undoRedoEachChange()
    {
        QFETCH(QString, kind);
        bindThree();
        const QString layout = dir->path() + "/other.xml";
        if (kind == "import") {
            QDomDocument other = ConfigStore::configuration().document().cloneNode(true).toDocument();
            QDomElement key4 = other.documentElement().firstChildElement("KeypadMain").firstChildElement("Num4");
            key4.setAttribute("fullFilePath", file("imported.txt"));
            key4.setAttribute("shortcuts", "Alt");
            QVERIFY(writeFile(layout, LayoutFile::write(other, QDir::homePath())));
        }
        Widget w;
        show(w);
        if (kind == "restore") {
            // A change first, so that a backup holds the layout before it.
            pasteOn(key(w, false, 3), file("c.txt"));
            QTRY_COMPARE(attr(false, 3, "fullFilePath"), dir->path() + "/c.txt");
            QTRY_VERIFY(backupCount() == 1);
        }
        const QByteArray before = readFile(configPath);
        const QStringList keysBefore = states(w);
        const auto heldBefore = heldOf(*hotkeys);
        QSignalSpy told(UserNotice::instance(), &UserNotice::posted);

        if (kind == "drop") {
            dropOn(key(w, false, 3), file("dropped.txt"));
        } else if (kind == "paste") {
            pasteOn(key(w, false, 3), file("pasted.txt"));
        } else if (kind == "swap") {
            PushButton *from = key(w, false, 1);
            PushButton *to = key(w, false, 2);
            const QPoint start = from->mapToGlobal(from->rect().center());
            const QPoint end = to->mapToGlobal(to->rect().center());
            auto *drag = new QProcess(this);
            drag->start("sh", {"-c", QStringLiteral("xdotool mousemove %1 %2 mousedown 1 sleep 0.2 mousemove %3 %2 "
                                                    "sleep 0.2 mousemove %4 %5 sleep 0.3 mousemove %6 %5 sleep 0.3 "
                                                    "mouseup 1")
                                         .arg(start.x())
                                         .arg(start.y())
                                         .arg(start.x() + 30)
                                         .arg(end.x() - 5)
                                         .arg(end.y())
                                         .arg(end.x())});
            QTRY_VERIFY_WITH_TIMEOUT(drag->state() == QProcess::NotRunning, 20000);
        } else if (kind == "rename") {
            PushButton *k = key(w, false, 2);
            k->setFocus();
            QTest::keyClick(k, Qt::Key_F2);
            QLineEdit *editor = WindowParts::renameEditor(k);
            QVERIFY(editor && editor->isVisible());
            QTest::keyClicks(editor, QStringLiteral("Bee"));
            QTest::keyClick(editor, Qt::Key_Return);
        } else if (kind == "delete") {
            PushButton *k = key(w, false, 1);
            actionIn(k->findChildren<QMenu *>().first(), QStringLiteral("删除"))->trigger();
        } else if (kind == "alt" || kind == "ctrl") {
            PushButton *k = key(w, true, 5);
            QCheckBox *box = kind == "alt" ? WindowParts::altBox(k) : WindowParts::ctrlBox(k);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        } else if (kind == "clear all") {
            whenModal<QMessageBox>([](QMessageBox *box) {
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == QStringLiteral("确定"))
                        QTest::mouseClick(b, Qt::LeftButton);
            });
            actionIn(WindowParts::trayMenu(&w), QStringLiteral("清空所有设置"))->trigger();
        } else if (kind == "reset") {
            actionIn(WindowParts::trayMenu(&w), QStringLiteral("重置系统参数"))->trigger();
        } else if (kind == "import") {
            typeIntoFileDialog(layout);
            pressInMessageBox(Qt::Key_Return);
            actionIn(layoutMenu(w), QStringLiteral("导入布局…"))->trigger();
        } else if (kind == "restore") {
            restoreRow(w, 0);
        }
        QTRY_VERIFY(readFile(configPath) != before);
        QTRY_VERIFY(states(w) != keysBefore);
        const QByteArray after = readFile(configPath);
        const QStringList keysAfter = states(w);
        // The commands that change many keys at once say so, and how to take them back.
        const bool wholesale = kind == "clear all" || kind == "reset" || kind == "import" || kind == "restore";
        QStringList notices;
        for (const QList<QVariant> &notice : qAsConst(told))
            notices << notice.at(1).toString();
        QCOMPARE(notices.filter("Ctrl+Z").size(), wholesale ? 1 : 0);
        const auto heldAfter = heldOf(*hotkeys);

        undoKey(w, false);
        QTRY_COMPARE(readFile(configPath), before);
        QCOMPARE(states(w), keysBefore);
        QCOMPARE(heldOf(*hotkeys), heldBefore);
        QCOMPARE(attr(false, 1, "arguments"), QStringLiteral("--fast"));

        undoKey(w, true);
        QTRY_COMPARE(readFile(configPath), after);
        QCOMPARE(states(w), keysAfter);
        QCOMPARE(heldOf(*hotkeys), heldAfter);

        undoKey(w, false);
        QTRY_COMPARE(readFile(configPath), before);
        undoKey(w, true, true);
        QTRY_COMPARE(readFile(configPath), after);
        QCOMPARE(states(w), keysAfter);
    }

    // 25 changes of bindings leave the 20 newest versions before them;
    // restoring one gives its keys back, and is itself undone by Ctrl+Z.
    void backupsKeepTwentyAndRestore()
    {
        bindThree();
        Widget w;
        show(w);
        PushButton *k = key(w, false, 3);
        for (int i = 1; i <= 25; ++i) {
            pasteOn(k, file(QStringLiteral("t%1.txt").arg(i)));
            QTRY_COMPARE(attr(false, 3, "fullFilePath"), dir->path() + QStringLiteral("/t%1.txt").arg(i));
            // Each change is a step of its own (a user's next paste comes
            // after the window has taken the last): the version before it is kept.
            if (i == 1)
                QTRY_COMPARE(backupCount(), 1);
            else
                QTRY_VERIFY(readFile(LayoutBackups::list().value(0).path).contains(
                    QStringLiteral("/t%1.txt\"").arg(i - 1).toUtf8()));
            QCOMPARE(backupCount(), qMin(i, 20));
        }
        QCOMPARE(backupCount(), 20);
        const QVector<LayoutBackups::Entry> list = LayoutBackups::list();
        QCOMPARE(list.size(), 20);
        // Newest first: the one before the last change bound t24, and three
        // keys besides the one changed, as every version here.
        QVERIFY(list.first().time >= list.last().time);
        QCOMPARE(list.first().boundKeys, 4);

        // The third newest: before the 23rd change, when key 3 held t22.
        const QByteArray beforeRestore = readFile(configPath);
        restoreRow(w, 2);
        QTRY_COMPARE(k->target(), dir->path() + "/t22.txt");
        QCOMPARE(attr(false, 3, "fullFilePath"), dir->path() + "/t22.txt");
        QCOMPARE(attr(false, 1, "arguments"), QStringLiteral("--fast"));
        undoKey(w, false);
        QTRY_COMPARE(readFile(configPath), beforeRestore);
        QCOMPARE(k->target(), dir->path() + "/t25.txt");

        // A version already kept is not kept again.
        const int count = backupCount();
        undoKey(w, true);
        QTRY_COMPARE(k->target(), dir->path() + "/t22.txt");
        undoKey(w, false);
        QTRY_COMPARE(k->target(), dir->path() + "/t25.txt");
        QCOMPARE(backupCount(), count);
    }

    // A layout exported under one home and imported into a fresh
    // configuration under another gives the same keys, the paths taken under
    // the new home; a target that home lacks is kept, shown missing.
    void exportThenImportUnderAnotherHome()
    {
        const QByteArray home = qgetenv("HOME");
        const QString home1 = dir->path() + "/home1";
        const QString home2 = dir->path() + "/home2";
        qputenv("HOME", QFile::encodeName(home1));
        setAttr(false, 1, "fullFilePath", file("home1/Docs/plan.txt"));
        setAttr(false, 1, "alias", "Plan");
        setAttr(false, 1, "shortcuts", "Alt|Ctrl");
        setAttr(false, 1, "workingDirectory", home1 + "/Docs");
        setAttr(true, 7, "fullFilePath", file("home1/only-here.txt"));
        setAttr(true, 7, "shortcuts", "Alt");
        setAttr(false, 9, "fullFilePath", "https://example.org/x");
        const QString exported = dir->path() + "/out/my layout.xml";
        QDir().mkpath(dir->path() + "/out");
        {
            Widget w;
            show(w);
            typeIntoFileDialog(exported);
            actionIn(layoutMenu(w), QStringLiteral("导出布局…"))->trigger();
            QTRY_VERIFY(QFileInfo::exists(exported));
        }
        const QByteArray layoutBytes = readFile(exported);
        QVERIFY2(layoutBytes.contains("fullFilePathInHome=\"Docs/plan.txt\""), layoutBytes.constData());

        // Another user on another machine: another home, a fresh configuration.
        QVERIFY(QDir(home1).removeRecursively());
        qputenv("HOME", QFile::encodeName(home2));
        file("home2/Docs/plan.txt");
        const QString config2 = dir->path() + "/conf2/config";
        QDir().mkpath(dir->path() + "/conf2");
        setConfigFilePathOverride(config2);
        writeDefaultConfig();
        {
            Widget w;
            show(w);
            QString confirmation;
            typeIntoFileDialog(exported);
            pressInMessageBox(Qt::Key_Return, &confirmation);
            actionIn(layoutMenu(w), QStringLiteral("导入布局…"))->trigger();
            QTRY_COMPARE(key(w, false, 1)->target(), home2 + "/Docs/plan.txt");
            QVERIFY2(confirmation.contains("主键盘 1") && confirmation.contains("小键盘 7"), qPrintable(confirmation));
            QCOMPARE(WindowParts::nameLabel(key(w, false, 1))->text(), QStringLiteral("Plan"));
            QVERIFY(WindowParts::altBox(key(w, false, 1))->isChecked());
            QVERIFY(WindowParts::ctrlBox(key(w, false, 1))->isChecked());
            QCOMPARE(attr(false, 1, "workingDirectory"), home2 + "/Docs");
            QCOMPARE(key(w, false, 9)->target(), QStringLiteral("https://example.org/x"));
            // Not in this home: kept in the file, the key shows it missing.
            QCOMPARE(attr(true, 7, "fullFilePath"), home2 + "/only-here.txt");
            QCOMPARE(key(w, true, 7)->target(), QString());
            QVERIFY(key(w, true, 7)->toolTipText().contains("only-here.txt"));
            QVERIFY(!readFile(config2).contains("InHome"));
            QVERIFY(hotkeys->held.contains({VirtualKey::Digit0 + 1, 3u}));
        }
        qputenv("HOME", home);
    }

    // A file that is no layout, or a damaged one, changes nothing and says why.
    void badImportChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("damaged") << QByteArray("<?xml version=\"1.0\"?>\n<Application><KeypadMain><Num1 fullFil");
        QTest::newRow("foreign") << QByteArray("<html><body><KeypadMain/></body></html>");
        QTest::newRow("no keys") << QByteArray("<Application Version=\"1.0.0\"><System/></Application>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not XML") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11);
    }
    void badImportChangesNothing()
    {
        QFETCH(QByteArray, content);
        bindThree();
        const QString bad = dir->path() + "/bad.xml";
        QVERIFY(writeFile(bad, content));
        Widget w;
        show(w);
        const QByteArray before = readFile(configPath);
        const QStringList keysBefore = states(w);
        QString said;
        bool shown = false;
        whenModal<QMessageBox>([&](QMessageBox *box) {
            shown = true;
            said = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        typeIntoFileDialog(bad);
        actionIn(layoutMenu(w), QStringLiteral("导入布局…"))->trigger();
        QTRY_VERIFY(shown);
        QVERIFY2(said.contains("没有导入"), qPrintable(said));
        QCOMPARE(readFile(configPath), before);
        QCOMPARE(states(w), keysBefore);
        // Nothing to take back either (Ctrl+Z acts at once).
        undoKey(w, false);
        QCOMPARE(readFile(configPath), before);
    }

    // An edit from outside shows on the keys, and only the changed key's
    // hotkey is asked for again.
    void outsideEditShows_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("in place") << "in place";
        QTest::newRow("by rename") << "rename";
        QTest::newRow("sync-style replace") << "replace";
    }
    void outsideEditShows()
    {
        QFETCH(QString, how);
        bindThree();
        const QString target = file("outside.txt");
        Widget w;
        show(w);
        hotkeys->calls.clear();
        QByteArray edited = readFile(configPath);
        QDomDocument doc;
        QVERIFY(doc.setContent(edited));
        QDomElement num2 = doc.documentElement().firstChildElement("KeypadMain").firstChildElement("Num2");
        num2.setAttribute("fullFilePath", target);
        num2.setAttribute("shortcuts", "Alt");
        edited = doc.toByteArray(1);
        if (how == "in place") {
            QVERIFY(writeFile(configPath, edited));
        } else if (how == "rename") {
            QVERIFY(writeFile(configPath + ".new", edited));
            QVERIFY(::rename(QFile::encodeName(configPath + ".new"), QFile::encodeName(configPath)) == 0);
        } else {
            // A sync tool: the file goes, and a new one comes from elsewhere.
            QVERIFY(writeFile(dir->path() + "/incoming", edited));
            QVERIFY(QFile::remove(configPath));
            QTest::qWait(50);
            QVERIFY(::rename(QFile::encodeName(dir->path() + "/incoming"), QFile::encodeName(configPath)) == 0);
        }
        PushButton *k = key(w, false, 2);
        QTRY_COMPARE_WITH_TIMEOUT(k->target(), target, 10000);
        QVERIFY(WindowParts::altBox(k)->isChecked());
        QVERIFY(!WindowParts::ctrlBox(k)->isChecked());
        QTRY_VERIFY(hotkeys->held.contains({VirtualKey::Digit0 + 2, 1u}));
        QVERIFY(!hotkeys->held.contains({VirtualKey::Digit0 + 2, 2u}));
        for (const QString &call : qAsConst(hotkeys->calls))
            QVERIFY2(call.contains(QStringLiteral(" %1 ").arg(VirtualKey::Digit0 + 2, 0, 16)), qPrintable(call));
        // A later save of the program keeps the edit.
        pasteOn(key(w, false, 3), file("later.txt"));
        QTRY_COMPARE(attr(false, 3, "fullFilePath"), dir->path() + "/later.txt");
        QCOMPARE(attr(false, 2, "fullFilePath"), target);
        QVERIFY(readFile(configPath).contains("outside.txt"));

        // The watch follows the file that a rename (the program's own save,
        // an editor's) put in place: a second edit, in place, is seen too.
        QVERIFY(doc.setContent(readFile(configPath)));
        QDomElement again = doc.documentElement().firstChildElement("KeypadMain").firstChildElement("Num2");
        again.setAttribute("alias", "Two");
        again.setAttribute("arguments", "--fast");
        QVERIFY(writeFile(configPath, doc.toByteArray(1)));
        QTRY_COMPARE_WITH_TIMEOUT(WindowParts::nameLabel(k)->text(), QStringLiteral("Two"), 10000);
        // The key launches with the options the file now holds.
        QCOMPARE(k->options().arguments, QStringLiteral("--fast"));
    }

    // A broken edit from outside changes nothing in the window or in memory,
    // writes no default over the file, and tells where the last good version is.
    void brokenOutsideEditLosesNothing()
    {
        bindThree();
        Widget w;
        show(w);
        const QByteArray good = readFile(configPath);
        const QStringList keysBefore = states(w);
        const auto heldBefore = heldOf(*hotkeys);
        QSignalSpy told(UserNotice::instance(), &UserNotice::posted);
        const QByteArray broken = good.left(good.size() / 2);
        QVERIFY(writeFile(configPath, broken));
        QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), 10000);
        const QString text = told.first().at(1).toString();
        QVERIFY2(text.contains(QDir::toNativeSeparators(configPath)), qPrintable(text));
        const QString folder = QDir::toNativeSeparators(LayoutBackups::folder());
        QVERIFY2(text.contains(folder), qPrintable(text));
        const int at = text.indexOf(folder);
        const QString kept = QDir::fromNativeSeparators(text.mid(at).section(QLatin1Char('\n'), 0, 0).trimmed());
        QCOMPARE(readFile(kept), good);
        QCOMPARE(states(w), keysBefore);
        QCOMPARE(heldOf(*hotkeys), heldBefore);
        QCOMPARE(ConfigStore::configuration().keyBinding(false, 1).target, dir->path() + "/a.txt");
        // The user's broken file is still there, not replaced by a default.
        const QByteArray now = readFile(configPath);
        QVERIFY(now == broken || !QDir(dir->path() + "/conf").entryList({"config.broken-*"}).isEmpty());
        QVERIFY(!now.contains("firstReadMe=\"1\"") || now.contains("a.txt"));
        // Mended, it shows again.
        QDomDocument doc;
        QVERIFY(doc.setContent(good));
        doc.documentElement().firstChildElement("KeypadMain").firstChildElement("Num1").setAttribute("alias", "Mended");
        QVERIFY(writeFile(configPath, doc.toByteArray(1)));
        QTRY_COMPARE_WITH_TIMEOUT(WindowParts::nameLabel(key(w, false, 1))->text(), QStringLiteral("Mended"), 10000);
    }
};

QTEST_MAIN(TestLayoutHistory)
#include "tst_layout_history.moc"
