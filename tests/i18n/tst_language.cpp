/*
 * Builds the window, its dialogs and the help page under a Chinese, an English and a German
 * desktop and compares the visible texts with the expected ones. Each of these tests installs the
 * language first and creates the widgets afterwards, while choice checks the selection rule alone.
 * Dialogs that block in their own event loop are read and closed by a callback queued beforehand
 * through whenModalOpens. init gives every row a new temporary directory and new recorders, and
 * cleanup puts the Chinese texts back.
 */
#include "app/ScriptPathSettingDialog.h"
#include "app/UiLanguage.h"
#include "app/Widget.h"
#include "store/ConfigDocument.h"
#include "RecordingHotkeys.h"
#include "RecordingShell.h"
#include "WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <functional>
#include <memory>

using Language = UiLanguage::Language;
// Lets the enum be a test-table column and be fetched again. The macro has to stand at global
// scope, ahead of the first addColumn<Language>.
Q_DECLARE_METATYPE(UiLanguage::Language)

namespace {

// Runs `look` on the next modal dialog once it is open; `look` closes it.
void whenModalOpens(const std::function<void(QWidget *)> &look)
{
    // Call this before the action that opens the dialog: that action blocks, and the zero timer
    // then fires inside the dialog's own event loop. If no modal widget is active yet, the
    // function queues itself again. The callback is captured by value because this call has
    // returned by the time the timer fires.
    QTimer::singleShot(0, [look] {
        if (QWidget *modal = QApplication::activeModalWidget())
            look(modal);
        else
            whenModalOpens(look);
    });
}

QStringList buttonTexts(const QList<QAbstractButton *> &buttons)
{
    // Order and mnemonics are kept, so a comparison also covers button order and expects "&Open"
    // with its ampersand.
    QStringList texts;
    for (const QAbstractButton *button : buttons)
        texts << button->text();
    return texts;
}

QStringList actionTexts(const QMenu *menu)
{
    // A separator is an action too and would appear here as an empty text.
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

QAction *action(const QMenu *menu, const QString &text)
{
    // The match is on the exact text as it reads now. Items that rename themselves must be looked
    // up once and held by pointer, since the old text no longer finds them after a click.
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    // Callers check for null before triggering, so a changed label fails the test instead of
    // crashing it.
    return nullptr;
}

} // namespace

// The interface in the desktop's language: the window, its menus and dialogs
// as the program builds them after choosing the language at start-up, for a
// Chinese desktop (the texts as written, no translation) and for others
// (the embedded English translation).
class TestLanguage : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Replaced for every row, so what a recorder holds comes from the current row alone.
    std::unique_ptr<RecordingHotkeys> hotkeys;
    std::unique_ptr<RecordingShell> shell;

    // One row per desktop: the languages it names, the language shown.
    static void desktops()
    {
        // Called from the _data slots, so the columns and rows land in the table of whichever test
        // is about to run. Being outside the slots section, it isn't run as a test itself.
        QTest::addColumn<QStringList>("desktop");
        QTest::addColumn<Language>("language");
        QTest::newRow("Chinese") << QStringList{"zh-CN", "zh", "zh-Hans-CN"} << Language::Chinese;
        QTest::newRow("English") << QStringList{"en-US", "en", "en-Latn-US"} << Language::English;
        QTest::newRow("German") << QStringList{"de-DE", "de", "de-Latn-DE"} << Language::English;
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each data row, not once per test function, so files written by the Chinese
        // row are gone from the English row's view.
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        // The environment is redirected before any window exists. alternatingItems expects the
        // autostart entry below this directory, so without this line its clicks would act on the
        // real account's autostart folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->path() + "/xdg-config"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir->path() + "/xdg-cache"));
        setConfigFilePathOverride(dir->path() + QStringLiteral("/config"));
        writeDefaultConfig();
        hotkeys.reset(new RecordingHotkeys);
        shell.reset(new RecordingShell);
    }
    void cleanup()
    {
        // Runs after a failed row as well, so a row that stopped early can't leave its language to
        // the next test.
        UiLanguage::install(QStringList{"zh-CN"});
        shell.reset();
        hotkeys.reset();
        setConfigFilePathOverride(QString());
    }

    // The desktop's languages, most wanted first: the first the program
    // has decides; none of them gives English.
    void choice_data()
    {
        QTest::addColumn<QStringList>("desktop");
        QTest::addColumn<Language>("language");
        QTest::newRow("Chinese, Simplified") << QStringList{"zh-CN", "zh", "zh-Hans-CN"} << Language::Chinese;
        QTest::newRow("Chinese, Traditional") << QStringList{"zh-TW", "zh-Hant-TW"} << Language::Chinese;
        // A POSIX locale name uses an underscore and a codeset suffix, and must be recognised like
        // the dashed form.
        QTest::newRow("Chinese, as LANG spells it") << QStringList{"zh_CN.UTF-8"} << Language::Chinese;
        QTest::newRow("English") << QStringList{"en-GB", "en", "en-Latn-GB"} << Language::English;
        QTest::newRow("German") << QStringList{"de-DE"} << Language::English;
        // German has no translation and is passed over, so the second entry decides.
        QTest::newRow("German, then Chinese") << QStringList{"de-DE", "zh-CN"} << Language::Chinese;
        // English counts as a language the program has, so it wins here by coming first; it is
        // more than the fallback.
        QTest::newRow("English, then Chinese") << QStringList{"en-US", "zh-CN"} << Language::English;
        // "zha" starts with the letters "zh", so a plain prefix test would wrongly give Chinese;
        // the whole language part has to match.
        QTest::newRow("Zhuang is not Chinese") << QStringList{"zha-CN"} << Language::English;
        QTest::newRow("the C locale") << QStringList{"C"} << Language::English;
        QTest::newRow("none") << QStringList{} << Language::English;
    }
    void choice()
    {
        QFETCH(QStringList, desktop);
        QFETCH(Language, language);
        QCOMPARE(UiLanguage::choose(desktop), language);
    }

    // Every surface of the window: the tray menu, a key's menu, the
    // captions, a tip, the clear-all confirmation and the file chooser.
    void window_data() { desktops(); }
    void window()
    {
        QFETCH(QStringList, desktop);
        QFETCH(Language, language);
        const bool zh = language == Language::Chinese;
        // Has to come before the Widget, because the texts compared below are those it takes on
        // while being built.
        UiLanguage::install(desktop);
        QCOMPARE(UiLanguage::current(), language);

        Widget w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Tallisk"));
        QMenu *tray = WindowParts::trayMenu(&w);
        // Comparing the whole list also fixes the order, on which the positions used later depend:
        // 1 is the interpreter, 2 the help, 3 clear-all. "Hide keypad" and "Start at log-on" also
        // show the starting state: keypad visible, autostart off.
        QCOMPARE(actionTexts(tray),
                 zh ? QStringList({"设置", "设置Python路径", "帮助", "清空所有设置", "隐藏小键盘", "开机启动",
                                   "重置系统参数", "布局", "退出"})
                    : QStringList({"Settings", "Python interpreter…", "Help", "Clear all keys…", "Hide keypad",
                                   "Start at log-on", "Reset", "Layout", "Quit"}));

        PushButton *key = WindowParts::keypadKey(&w, 1, 1);
        const QList<QMenu *> keyMenus = key->findChildren<QMenu *>();
        QCOMPARE(keyMenus.size(), 1);
        QCOMPARE(actionTexts(keyMenus.first()),
                 zh ? QStringList({"编辑", "重命名", "打开所在文件夹", "复制全路径", "粘贴", "删除", "属性…"})
                    : QStringList({"Edit", "Rename", "Show in folder", "Copy full path", "Paste", "Clear",
                                   "Properties…"}));

        QCOMPARE(WindowParts::named<QLabel>(&w, "label_main")->text(),
                 zh ? QStringLiteral("主\n\n键\n\n盘") : QStringLiteral("M\nA\nI\nN"));
        QCOMPARE(WindowParts::named<QLabel>(&w, "label_keypad")->text(),
                 zh ? QStringLiteral("小\n\n键\n\n盘") : QStringLiteral("K\nE\nY\nP\nA\nD"));
        // Just a fragment of the tip is compared; on failure the full tip is printed.
        QVERIFY2(key->toolTipText().contains(zh ? QStringLiteral("未绑定：") : QStringLiteral("Not bound: drop")),
                 qPrintable(key->toolTipText()));

        // The confirmation of "clear all", as the menu item opens it.
        QString title, text;
        QStringList buttons;
        // The strings are captured by reference and filled while trigger() below is blocked in the
        // dialog. Escape answers as Cancel, so the clearing isn't confirmed and the dialog closes.
        whenModalOpens([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            buttons = buttonTexts(box->buttons());
            QTest::keyClick(box, Qt::Key_Escape);
        });
        // Returns once the callback has closed the box, so the captured strings are ready to
        // compare on the next line.
        tray->actions().at(3)->trigger();
        QCOMPARE(title, zh ? QStringLiteral("提示") : QStringLiteral("Clear all keys"));
        QCOMPARE(text, zh ? QStringLiteral("删除后,数据不可恢复，确定删除吗?")
                          : QStringLiteral("Clear every key? This cannot be undone."));
        QCOMPARE(buttons, zh ? QStringList({"确定", "取消"}) : QStringList({"OK", "Cancel"}));

        // The toolkit's own file dialog, opened by "set the Python
        // interpreter": the caption is ours, the buttons the toolkit's,
        // untranslated on a Chinese desktop as before.
        QString chooserTitle;
        QStringList chooserButtons;
        // The cast and the search for a QDialogButtonBox work on the toolkit's widget dialog; a
        // native chooser would offer no such child. Rejecting it leaves no interpreter chosen.
        whenModalOpens([&](QWidget *modal) {
            auto *chooser = qobject_cast<QFileDialog *>(modal);
            QVERIFY(chooser);
            chooserTitle = chooser->windowTitle();
            chooserButtons = buttonTexts(chooser->findChild<QDialogButtonBox *>()->buttons());
            chooser->reject();
        });
        tray->actions().at(1)->trigger();
        QCOMPARE(chooserTitle, zh ? QStringLiteral("Open File") : QStringLiteral("Choose the Python Interpreter"));
        // One list serves both languages, since these labels stay in English either way.
        QCOMPARE(chooserButtons, QStringList({"&Open", "Cancel"}));
    }

    // The items that name their next click alternate in either language, and
    // still do what they say.
    void alternatingItems_data() { desktops(); }
    void alternatingItems()
    {
        QFETCH(QStringList, desktop);
        QFETCH(Language, language);
        const bool zh = language == Language::Chinese;
        UiLanguage::install(desktop);
        Widget w;
        // A child widget reports itself visible only when its window is shown too, so without this
        // the isVisible() check after the second click would fail.
        w.show();
        QMenu *tray = WindowParts::trayMenu(&w);
        QWidget *keypad = WindowParts::named<QWidget>(&w, "widget_keypad");

        QAction *keypadItem = action(tray, zh ? "隐藏小键盘" : "Hide keypad");
        QVERIFY(keypadItem);
        // The label names what the next click does: once "Hide keypad" has hidden it, the same
        // item must read "Show keypad". The second trigger has to restore both the keypad and the
        // label.
        keypadItem->trigger();
        QVERIFY(!keypad->isVisible());
        QCOMPARE(keypadItem->text(), zh ? QStringLiteral("显示小键盘") : QStringLiteral("Show keypad"));
        keypadItem->trigger();
        QVERIFY(keypad->isVisible());
        QCOMPARE(keypadItem->text(), zh ? QStringLiteral("隐藏小键盘") : QStringLiteral("Hide keypad"));

        // The entry is named after the application and lies under the XDG_CONFIG_HOME set in init,
        // which starts out empty of it.
        const QString entry = dir->path() + "/xdg-config/autostart/" + QCoreApplication::applicationName() + ".desktop";
        QAction *startupItem = action(tray, zh ? "开机启动" : "Start at log-on");
        QVERIFY(startupItem);
        startupItem->trigger();
        QVERIFY(QFile::exists(entry));
        QCOMPARE(startupItem->text(), zh ? QStringLiteral("禁止开机启动") : QStringLiteral("Don't start at log-on"));
        // Switching off must remove the file itself, not merely change the label.
        startupItem->trigger();
        QVERIFY(!QFile::exists(entry));
        QCOMPARE(startupItem->text(), zh ? QStringLiteral("开机启动") : QStringLiteral("Start at log-on"));
    }

    // The interpreter dialog that a Python launch opens.
    void interpreterDialog_data() { desktops(); }
    void interpreterDialog()
    {
        QFETCH(QStringList, desktop);
        QFETCH(Language, language);
        const bool zh = language == Language::Chinese;
        UiLanguage::install(desktop);
        // Never shown or executed: the texts are in place after construction, so no modal callback
        // is needed.
        ScriptPathSettingDialog dialog;
        QCOMPARE(dialog.windowTitle(), zh ? QStringLiteral("Environment Setting") : QStringLiteral("Python Interpreter"));
        QCOMPARE(dialog.findChild<QLabel *>("label")->text(),
                 zh ? QStringLiteral("PythonX.exe路径:") : QStringLiteral("Python interpreter:"));
        // The three buttons read the same in both languages; the title and the label are what the
        // language changes.
        QCOMPARE(dialog.findChild<QPushButton *>("pushButton_getFilePath")->text(), QStringLiteral("..."));
        QCOMPARE(dialog.findChild<QPushButton *>("pushButton_OK")->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.findChild<QPushButton *>("pushButton_Cancel")->text(), QStringLiteral("Cancel"));
    }

    // "帮助" opens the built-in page in the language shown.
    void helpPage_data() { desktops(); }
    void helpPage()
    {
        QFETCH(QStringList, desktop);
        QFETCH(Language, language);
        UiLanguage::install(desktop);
        const QString resource =
            language == Language::Chinese ? QStringLiteral(":/help/help.html") : QStringLiteral(":/help/help_en.html");
        // Read straight from the embedded resources, this is the reference that the opened copy is
        // compared with below.
        QFile builtIn(resource);
        QVERIFY(builtIn.open(QIODevice::ReadOnly));
        const QByteArray page = builtIn.readAll();
        // The lang attribute proves that the resource really holds the page for this language.
        QVERIFY(page.contains(language == Language::Chinese ? "<html lang=\"zh-CN\">" : "<html lang=\"en\">"));
        // The project's version, as the build gave it.
        const QByteArray version = (language == Language::Chinese ? QByteArray("版本 ") : QByteArray("Version "))
            + PELLORA_VERSION;
        QVERIFY2(page.contains(version), version.constData());

        Widget w;
        WindowParts::trayMenu(&w)->actions().at(2)->trigger();
        // Exactly one launch is expected, and the recorder is new for this row, so first() is the
        // help page's.
        QCOMPARE(shell->calls.size(), 1);
        const QUrl opened(shell->calls.first().program);
        // The launch names a file URL, not the ":/" resource path, which exists only inside this
        // process; another program can open just a copy on disk.
        QVERIFY2(opened.isLocalFile(), qPrintable(opened.toString()));
        QFile copy(opened.toLocalFile());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // Byte for byte, so a shortened or re-encoded copy fails too.
        QCOMPARE(copy.readAll(), page);
    }
};

// Creates the QApplication that the widgets, menus and timers above need before the first test
// runs.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
