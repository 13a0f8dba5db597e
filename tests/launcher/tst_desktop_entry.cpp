// Desktop entries: how an Exec line becomes a program and its arguments
// without a shell, and how an entry is found by its ID.

#include "system/DesktopEntry_xdg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class DesktopEntryTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;

    QString write(const QString &relative, const QByteArray &text)
    {
        const QString path = tmp.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(text);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(tmp.isValid()); }

    // The Exec value as it stands in the file (string escapes still in it).
    void command_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("plain words") << "gedit --new-window" << QStringList() << QStringList{"gedit", "--new-window"};
        QTest::newRow("extra blanks") << "  gedit   -s  " << QStringList() << QStringList{"gedit", "-s"};
        QTest::newRow("quoted blanks") << "\"/opt/My Editor/edit\" \"two words\"" << QStringList()
                                       << QStringList{"/opt/My Editor/edit", "two words"};
        QTest::newRow("escapes inside quotes")
            << "prog \"a \\\\\"b\\\\\" \\\\$HOME \\\\`x\\\\` c\\\\\\\\d\"" << QStringList() << QStringList{"prog", "a \"b\" $HOME `x` c\\d"};
        QTest::newRow("empty quoted argument") << "prog \"\" x" << QStringList() << QStringList{"prog", "", "x"};
        // The string escapes come first: backslash-s is a blank, and so a separator.
        QTest::newRow("string escape \\s") << "prog a\\sb \"c\\sd\"" << QStringList()
                                          << QStringList{"prog", "a", "b", "c d"};
        QTest::newRow("shell syntax is literal") << "prog ; rm -rf x && $(y) | `z`" << QStringList()
                                                 << QStringList{"prog", ";", "rm", "-rf", "x", "&&", "$(y)", "|", "`z`"};
        QTest::newRow("%f without files disappears") << "edit %f" << QStringList() << QStringList{"edit"};
        QTest::newRow("%U without files disappears") << "edit --x %U" << QStringList() << QStringList{"edit", "--x"};
        QTest::newRow("%f takes one file") << "edit %f" << QStringList{"/a b/c;d.txt", "/e"}
                                           << QStringList{"edit", "/a b/c;d.txt"};
        QTest::newRow("%F takes all files") << "edit %F --end" << QStringList{"/a b", "/中文"}
                                            << QStringList{"edit", "/a b", "/中文", "--end"};
        QTest::newRow("%u takes one file") << "edit %u" << QStringList{"/a"} << QStringList{"edit", "/a"};
        QTest::newRow("files appended without a code") << "edit -w" << QStringList{"/a b"}
                                                       << QStringList{"edit", "-w", "/a b"};
        QTest::newRow("code inside an argument") << "edit --file=%f" << QStringList{"/a b"}
                                                 << QStringList{"edit", "--file=/a b"};
        QTest::newRow("%% is a percent sign") << "prog 100%% %%f" << QStringList() << QStringList{"prog", "100%", "%f"};
        QTest::newRow("deprecated codes dropped") << "prog %d %D %n %N %v %m x" << QStringList()
                                                  << QStringList{"prog", "x"};
        QTest::newRow("%c %k %i") << "prog %c %k %i" << QStringList()
                                  << QStringList{"prog", "My App", "{entry}", "--icon", "my-icon"};
        QTest::newRow("unterminated quote runs nothing") << "prog \"open" << QStringList() << QStringList();
        QTest::newRow("empty Exec") << "" << QStringList() << QStringList();
    }

    void command()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);

        DesktopEntry entry;
        entry.filePath = tmp.filePath("my.desktop");
        entry.type = "Application";
        entry.name = "My App";
        entry.icon = "my-icon";
        entry.exec = DesktopEntry::unescapeValue(exec);
        for (QString &e : expected)
            e.replace("{entry}", entry.filePath);
        QCOMPARE(entry.command(files), expected);
    }

    void splitReportsUnterminatedQuote()
    {
        bool ok = true;
        QCOMPARE(DesktopEntry::splitExec("a \"b", &ok), QStringList());
        QVERIFY(!ok);
        QCOMPARE(DesktopEntry::splitExec("a \"b\"", &ok), (QStringList{"a", "b"}));
        QVERIFY(ok);
    }

    void fromFileReadsOnlyTheEntryGroup()
    {
        const QString path = write("apps/reader.desktop",
                                   "# comment\n"
                                   "[Desktop Entry]\n"
                                   "Type = Application\n"
                                   "Name=Reader\n"
                                   "Name[zh_CN]=阅读器\n"
                                   "Icon=reader\n"
                                   "Exec=reader --open %f\n"
                                   "Path=/srv/work\n"
                                   "\n"
                                   "[Desktop Action New]\n"
                                   "Exec=reader --new\n"
                                   "Name=New\n");
        const DesktopEntry entry = DesktopEntry::fromFile(path);
        QCOMPARE(entry.filePath, path);
        QCOMPARE(entry.type, QString("Application"));
        QCOMPARE(entry.name, QString("Reader"));
        QCOMPARE(entry.icon, QString("reader"));
        QCOMPARE(entry.exec, QString("reader --open %f"));
        QCOMPARE(entry.workingDirectory, QString("/srv/work"));

        const DesktopEntry link = DesktopEntry::fromFile(
            write("apps/site.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.com/a\n"));
        QCOMPARE(link.type, QString("Link"));
        QCOMPARE(link.url, QString("https://example.com/a"));

        const DesktopEntry missing = DesktopEntry::fromFile(tmp.filePath("none.desktop"));
        QVERIFY(missing.type.isEmpty());
        QVERIFY(!missing.launch());
    }

    void locateFollowsTheDataDirectories()
    {
        const QByteArray saveHome = qgetenv("XDG_DATA_HOME");
        const QByteArray saveDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", tmp.filePath("home-data").toUtf8());
        qputenv("XDG_DATA_DIRS", (tmp.filePath("sys1") + ":" + tmp.filePath("sys2")).toUtf8());

        const QString user = write("home-data/applications/editor.desktop", "[Desktop Entry]\n");
        write("sys1/applications/editor.desktop", "[Desktop Entry]\n");
        const QString vendor = write("sys2/applications/acme/viewer.desktop", "[Desktop Entry]\n");

        QCOMPARE(DesktopEntry::locate("editor.desktop"), user);
        QCOMPARE(DesktopEntry::locate("acme-viewer.desktop"), vendor);
        QCOMPARE(DesktopEntry::locate("viewer.desktop"), QString());
        QCOMPARE(DesktopEntry::locate("none.desktop"), QString());
        QCOMPARE(DesktopEntry::locate(""), QString());
        QCOMPARE(DesktopEntry::locate("acme/viewer.desktop"), QString());

        qputenv("XDG_DATA_HOME", saveHome);
        qputenv("XDG_DATA_DIRS", saveDirs);
    }
};

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "tst_desktop_entry.moc"
