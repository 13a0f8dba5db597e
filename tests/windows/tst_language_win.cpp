// Runs on Windows (here: under Wine, with an English locale): the interface's
// language comes from the user's display languages as Windows reports them,
// and the English translation is the one built into the executable.
#include "WindowParts.h"
#include "app/UiLanguage.h"
#include "app/Widget.h"
#include "store/ConfigDocument.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

class TestLanguageWin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void englishDesktopGetsTheEnglishInterface()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        setConfigFilePathOverride(dir.path() + QStringLiteral("/config"));
        writeDefaultConfig();

        UiLanguage::install();
        QVERIFY2(UiLanguage::current() == UiLanguage::Language::English,
                 qPrintable(QLocale::system().uiLanguages().join(QLatin1Char(','))));
        Widget w;
        QStringList texts;
        for (const QAction *action : WindowParts::trayMenu(&w)->actions())
            texts << action->text();
        QCOMPARE(texts, QStringList({"Settings", "Python interpreter…", "Help", "Clear all keys…", "Hide keypad",
                                     "Start at log-on", "Reset", "Layout", "Quit"}));
        QCOMPARE(WindowParts::named<QLabel>(&w, "label_keypad")->text(), QStringLiteral("K\nE\nY\nP\nA\nD"));
        setConfigFilePathOverride(QString());
    }
};

QTEST_MAIN(TestLanguageWin)
#include "tst_language_win.moc"
