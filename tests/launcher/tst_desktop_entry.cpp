// Desktop entries: how an Exec line becomes a program and its arguments
// without a shell, how an entry is found by its ID, the default application
// of a file type, and the terminal an application that needs one runs in.

#include "system/DefaultApplication_xdg.h"
#include "system/DesktopEntry_xdg.h"
#include "system/TerminalEmulator_xdg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each area has its own slot, most of them fed by rows from the _data slot of the same name. The
// slots share only the temporary folder. Those that look entries up through the XDG variables
// change the environment of the whole process, so they save the old values first and put them
// back.
class DesktopEntryTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;

    // Creates the parent folders, writes the text and returns the full path, or an empty string if
    // the file cannot be opened. The file is closed on return, so the caller can read it at once.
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
        // "exec" is the text as in the file, so a backslash there is doubled once more by the C++
        // literal. "{entry}" in "expected" stands for the path of the entry, which command() fills
        // in.
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("plain words") << "gedit --new-window" << QStringList() << QStringList{"gedit", "--new-window"};
        QTest::newRow("extra blanks") << "  gedit   -s  " << QStringList() << QStringList{"gedit", "-s"};
        QTest::newRow("quoted blanks") << "\"/opt/My Editor/edit\" \"two words\"" << QStringList()
                                       << QStringList{"/opt/My Editor/edit", "two words"};
        // Backslashes are undone in two steps. Eight in this literal are four in the file, two
        // after unescapeValue() and one in the argument c\d. In the same way the file's \\$
        // becomes \$ and then a plain $.
        QTest::newRow("escapes inside quotes")
            << "prog \"a \\\\\"b\\\\\" \\\\$HOME \\\\`x\\\\` c\\\\\\\\d\"" << QStringList() << QStringList{"prog", "a \"b\" $HOME `x` c\\d"};
        // Quotes with nothing between them still make an argument, unlike a run of blanks.
        QTest::newRow("empty quoted argument") << "prog \"\" x" << QStringList() << QStringList{"prog", "", "x"};
        // The string escapes come first: backslash-s is a blank, and so a separator.
        QTest::newRow("string escape \\s") << "prog a\\sb \"c\\sd\"" << QStringList()
                                          << QStringList{"prog", "a", "b", "c d"};
        QTest::newRow("shell syntax is literal") << "prog ; rm -rf x && $(y) | `z`" << QStringList()
                                                 << QStringList{"prog", ";", "rm", "-rf", "x", "&&", "$(y)", "|", "`z`"};
        // A code that stands alone and has no file removes its argument; an empty string left
        // behind would reach the program as a file name.
        QTest::newRow("%f without files disappears") << "edit %f" << QStringList() << QStringList{"edit"};
        QTest::newRow("%U without files disappears") << "edit --x %U" << QStringList() << QStringList{"edit", "--x"};
        // Values are filled in after the line is split, so the blank and the semicolon do not
        // break the path apart. The second file is dropped, since %f takes one.
        QTest::newRow("%f takes one file") << "edit %f" << QStringList{"/a b/c;d.txt", "/e"}
                                           << QStringList{"edit", "/a b/c;d.txt"};
        // One argument for each file, at the place of the code and so before --end.
        QTest::newRow("%F takes all files") << "edit %F --end" << QStringList{"/a b", "/中文"}
                                            << QStringList{"edit", "/a b", "/中文", "--end"};
        QTest::newRow("%u takes one file") << "edit %u" << QStringList{"/a"} << QStringList{"edit", "/a"};
        // The line has no file code, so the files go to the end; otherwise the program would start
        // without them.
        QTest::newRow("files appended without a code") << "edit -w" << QStringList{"/a b"}
                                                       << QStringList{"edit", "-w", "/a b"};
        QTest::newRow("code inside an argument") << "edit --file=%f" << QStringList{"/a b"}
                                                 << QStringList{"edit", "--file=/a b"};
        // A %% is used up as a pair, so %%f gives the text %f and not a file.
        QTest::newRow("%% is a percent sign") << "prog 100%% %%f" << QStringList() << QStringList{"prog", "100%", "%f"};
        QTest::newRow("deprecated codes dropped") << "prog %d %D %n %N %v %m x" << QStringList()
                                                  << QStringList{"prog", "x"};
        // %i alone makes two arguments, --icon and the icon's name, while the blank in "My App"
        // does not split %c.
        QTest::newRow("%c %k %i") << "prog %c %k %i" << QStringList()
                                  << QStringList{"prog", "My App", "{entry}", "--icon", "my-icon"};
        // Shell code in a quoted argument gets its values quoted for the
        // shell: a file name is one word there and never runs.
        const QString hostile = "/d/notes $(touch PWNED) `touch PWNED` it's \"x\" \\y.txt";
        // The whole name stands in single quotes. A single quote within it closes them, adds an
        // escaped one and opens them again, so it's becomes 'it'\''s'.
        const QString hostileForShell = "'/d/notes $(touch PWNED) `touch PWNED` it'\\''s \"x\" \\y.txt'";
        QTest::newRow("%f in shell code") << "/bin/sh -c \"cd /d; cat %f > /dev/null\"" << QStringList{hostile}
                                          << QStringList{"/bin/sh", "-c", "cd /d; cat " + hostileForShell + " > /dev/null"};
        QTest::newRow("%u in shell code") << "sh -c \"open %u\"" << QStringList{"/a b"}
                                          << QStringList{"sh", "-c", "open '/a b'"};
        // The code sits inside one argument and the files stay in it, each quoted by itself and
        // set apart by a blank.
        QTest::newRow("%F in shell code") << "sh -c \"cat %F\" --end" << QStringList{"/a b", "/it's"}
                                          << QStringList{"sh", "-c", "cat '/a b' '/it'\\''s'", "--end"};
        // Only the code vanishes here; the argument has other text and stays, with its blank at
        // the end.
        QTest::newRow("%F in shell code without files") << "sh -c \"ls %F\"" << QStringList()
                                                        << QStringList{"sh", "-c", "ls "};
        // The option --icon is inserted bare, and just its value is quoted, so that the shell sees
        // two words.
        QTest::newRow("%c %k %i in shell code") << "sh -c \"t %c; e %k; x %i\"" << QStringList()
                                                << QStringList{"sh", "-c", "t 'My App'; e '{entry}'; x --icon 'my-icon'"};
        // The code stands outside the quotes, so its value goes in raw even though the same
        // argument has a quoted part. Shell quotes would become part of the file name here.
        QTest::newRow("quoted text around an unquoted code")
            << "prog \"a b\"%f" << QStringList{"/c $(d)"} << QStringList{"prog", "a b/c $(d)"};
        // No text surrounds the code within the quotes, so the argument is the value itself and
        // gets no shell quotes.
        QTest::newRow("a quoted argument that is only the code") << "prog \"%f\" \"%c\"" << QStringList{"/it's $(x)"}
                                                                  << QStringList{"prog", "/it's $(x)", "My App"};
        QTest::newRow("%% in shell code") << "sh -c \"echo 100%%\"" << QStringList() << QStringList{"sh", "-c", "echo 100%"};
        // An empty list means that there is nothing to run. Running the part before the open quote
        // would start a command the entry never spelled out.
        QTest::newRow("unterminated quote runs nothing") << "prog \"open" << QStringList() << QStringList();
        QTest::newRow("empty Exec") << "" << QStringList() << QStringList();
    }

    // Fills the fields by hand instead of reading a file, so that only the expansion is tested.
    // The name and icon set here are the values that %c and %i give in the rows.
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
        // The string escapes must be undone before command() splits the line: the file's a\sb
        // becomes "a b" and then two arguments.
        entry.exec = DesktopEntry::unescapeValue(exec);
        for (QString &e : expected)
            e.replace("{entry}", entry.filePath);
        QCOMPARE(entry.command(files), expected);
    }

    void splitReportsUnterminatedQuote()
    {
        // The flag starts as the opposite of what each call must report: true before the open
        // quote, then false from that call before the good line. This shows that splitExec() sets
        // it both ways.
        bool ok = true;
        QCOMPARE(DesktopEntry::splitExec("a \"b", &ok), QStringList());
        QVERIFY(!ok);
        QCOMPARE(DesktopEntry::splitExec("a \"b\"", &ok), (QStringList{"a", "b"}));
        QVERIFY(ok);
    }

    void fromFileReadsOnlyTheEntryGroup()
    {
        // The action group at the end has its own Exec and Name, which would replace the right
        // ones if reading went on past the entry group. The blanks around the first equals sign
        // and the translated Name are there to be skipped over as well.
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
        QVERIFY(!entry.terminal);
        // The entry above has no Terminal key and counts as false; this one sets it.
        QVERIFY(DesktopEntry::fromFile(write("apps/vim.desktop", "[Desktop Entry]\nTerminal=true\n")).terminal);

        const DesktopEntry link = DesktopEntry::fromFile(
            write("apps/site.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.com/a\n"));
        QCOMPARE(link.type, QString("Link"));
        QCOMPARE(link.url, QString("https://example.com/a"));

        // A file that cannot be read gives an entry with an empty type, and launch() must then
        // report failure.
        const DesktopEntry missing = DesktopEntry::fromFile(tmp.filePath("none.desktop"));
        QVERIFY(missing.type.isEmpty());
        QVERIFY(!missing.launch());
    }

    void locateFollowsTheDataDirectories()
    {
        const QByteArray saveHome = qgetenv("XDG_DATA_HOME");
        const QByteArray saveDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", tmp.filePath("home-data").toUtf8());
        // The order counts: the user's folder comes first, then sys1, then sys2.
        qputenv("XDG_DATA_DIRS", (tmp.filePath("sys1") + ":" + tmp.filePath("sys2")).toUtf8());

        // The same ID also exists under sys1, and the user's file must hide it.
        const QString user = write("home-data/applications/editor.desktop", "[Desktop Entry]\n");
        write("sys1/applications/editor.desktop", "[Desktop Entry]\n");
        // A subfolder is part of the ID, with a dash for the slash: acme/viewer.desktop is found
        // as acme-viewer.desktop. Neither the bare file name nor the form with a slash finds it,
        // as the lookups below show.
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

    // The terminal emulator: $TERMINAL, else x-terminal-emulator, else the
    // first common one, each with the option that takes a command.
    void terminalEmulator_data()
    {
        // "installed" lists the files to create in the bin folder, "terminal" is the value of
        // $TERMINAL, and "{bin}" is replaced by the folder of the row.
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QStringList>("expected");

        // The blank in the path shows that the command is appended as separate arguments and not
        // joined into one string.
        const QStringList command{"vim", "/a b/c.txt"};
        QTest::newRow("$TERMINAL") << QStringList{"x-terminal-emulator", "st"} << "st"
                                   << (QStringList{"{bin}/st", "-e"} + command);
        // The path comes out cleaned: {bin}/../bin/x-terminal-emulator becomes
        // {bin}/x-terminal-emulator.
        QTest::newRow("$TERMINAL as a path") << QStringList{"x-terminal-emulator"} << "{bin}/../bin/x-terminal-emulator"
                                             << (QStringList{"{bin}/x-terminal-emulator", "-e"} + command);
        // A $TERMINAL that cannot be found does not end the search; the next choice is taken.
        QTest::newRow("$TERMINAL missing") << QStringList{"x-terminal-emulator"} << "no-such-terminal"
                                           << (QStringList{"{bin}/x-terminal-emulator", "-e"} + command);
        // xterm is created first, yet the result follows the fixed preference and not the order of
        // the files.
        QTest::newRow("x-terminal-emulator before the rest") << QStringList{"xterm", "x-terminal-emulator"} << ""
                                                             << (QStringList{"{bin}/x-terminal-emulator", "-e"} + command);
        QTest::newRow("gnome-terminal takes --") << QStringList{"gnome-terminal", "xterm"} << ""
                                                 << (QStringList{"{bin}/gnome-terminal", "--"} + command);
        QTest::newRow("konsole takes -e") << QStringList{"konsole", "xterm"} << ""
                                          << (QStringList{"{bin}/konsole", "-e"} + command);
        QTest::newRow("xfce4-terminal takes -x") << QStringList{"xfce4-terminal"} << ""
                                                 << (QStringList{"{bin}/xfce4-terminal", "-x"} + command);
        QTest::newRow("kitty takes the command as it is") << QStringList{"kitty"} << ""
                                                          << (QStringList{"{bin}/kitty"} + command);
        QTest::newRow("xterm last") << QStringList{"xterm"} << "" << (QStringList{"{bin}/xterm", "-e"} + command);
        // The folder holds a program but no known terminal, and the answer is an empty list
        // instead of the bare command.
        QTest::newRow("none") << QStringList{"vim"} << "" << QStringList();
    }

    void terminalEmulator()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, terminal);
        QFETCH(QStringList, expected);
        // A new folder for each row, so that a terminal from an earlier row cannot be found.
        QTemporaryDir folder;
        const QString bin = folder.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        for (const QString &name : installed) {
            QFile f(bin + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Empty files with the execute bit will do, since only the resulting command is
            // compared.
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
        // A folder on the search path that holds no terminal, and one that
        // does not exist.
        const QString searchPath = folder.filePath("empty") + ":" + bin + ":/no/such/folder";
        terminal.replace("{bin}", bin);
        for (QString &part : expected)
            part.replace("{bin}", bin);
        // $TERMINAL and the search path are handed over as arguments, so the terminals of the
        // machine play no part and the environment stays untouched.
        QCOMPARE(TerminalEmulator::wrap({"vim", "/a b/c.txt"}, terminal, searchPath), expected);
    }

    // The default application of a type, as the association files say.
    void defaultApplication_data()
    {
        // The first four columns are the contents of association files; "expected" is the base
        // name of the entry that must be found.
        QTest::addColumn<QByteArray>("userList");
        QTest::addColumn<QByteArray>("desktopList");
        QTest::addColumn<QByteArray>("systemList");
        QTest::addColumn<QByteArray>("cache");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");

        // An empty column means that its file is not written at all.
        const QByteArray none;
        QTest::newRow("the user's default")
            << QByteArray("[Default Applications]\ntext/plain=editor.desktop\n") << none
            << QByteArray("[Default Applications]\ntext/plain=viewer.desktop\n") << none << "text/plain" << "editor";
        // Both lists name a default for the same type; the one made for the running desktop wins
        // over the user's general one.
        QTest::newRow("the desktop's own list first")
            << QByteArray("[Default Applications]\ntext/plain=editor.desktop\n")
            << QByteArray("[Default Applications]\ntext/plain=viewer.desktop\n") << none << none << "text/plain"
            << "viewer";
        // gone.desktop is never created, so the search has to move on to the next name in the
        // list.
        QTest::newRow("an application that is not installed is passed over")
            << QByteArray("[Default Applications]\ntext/plain=gone.desktop;viewer.desktop;\n") << none << none << none
            << "text/plain" << "viewer";
        QTest::newRow("the system's default") << none << none
                                              << QByteArray("[Default Applications]\ntext/plain=viewer.desktop\n")
                                              << none << "text/plain" << "viewer";
        // No list mentions text/markdown. The MIME database names text/plain as its parent, and
        // the default of that type is used.
        QTest::newRow("a parent type's default")
            << QByteArray("[Default Applications]\ntext/plain=editor.desktop\n") << none << none << none
            << "text/markdown" << "editor";
        QTest::newRow("added association")
            << QByteArray("[Added Associations]\ntext/plain=viewer.desktop;\n") << none << none << none
            << "text/plain" << "viewer";
        QTest::newRow("declared by an application")
            << none << none << none << QByteArray("[MIME Cache]\ntext/plain=editor.desktop;\n") << "text/plain"
            << "editor";
        // The cache offers editor first, but the user's list takes it away for this type, which
        // leaves viewer.
        QTest::newRow("removed association")
            << QByteArray("[Removed Associations]\ntext/plain=editor.desktop;\n") << none << none
            << QByteArray("[MIME Cache]\ntext/plain=editor.desktop;viewer.desktop;\n") << "text/plain" << "viewer";
        QTest::newRow("none") << none << none << none << none << "text/plain" << "";
    }

    void defaultApplication()
    {
        QFETCH(QByteArray, userList);
        QFETCH(QByteArray, desktopList);
        QFETCH(QByteArray, systemList);
        QFETCH(QByteArray, cache);
        QFETCH(QString, type);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const QStringList names{"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                "XDG_CURRENT_DESKTOP"};
        // Holds the old values in the order of "names"; the loop that restores them pairs the two
        // by index.
        QList<QByteArray> saved;
        for (const QString &name : names)
            saved << qgetenv(name.toLatin1());
        qputenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", root.filePath("sysconfig").toUtf8());
        qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
        // The system's MIME database stays for the parent types, without the
        // system's applications.
        QVERIFY(QDir(root.path()).mkpath("shared"));
        // Links in the MIME data alone. With /usr/share itself on the path, applications installed
        // on the machine could answer instead of the two created below.
        QVERIFY(QFile::link("/usr/share/mime", root.filePath("shared/mime")));
        qputenv("XDG_DATA_DIRS", root.filePath("sysdata").toUtf8() + ":" + root.filePath("shared").toUtf8());
        // The first name, in lower case, gives the prefix of the desktop's own list,
        // acme-mimeapps.list.
        qputenv("XDG_CURRENT_DESKTOP", "Acme:Generic");

        // Reports success only if all bytes were taken, so a file that could not be written fails
        // the row here and not later as a wrong default.
        const auto put = [&root](const QString &relative, const QByteArray &text) {
            QDir().mkpath(QFileInfo(root.filePath(relative)).absolutePath());
            QFile f(root.filePath(relative));
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        };
        // One entry in the user's folder and one in the system's, present for each row, so that
        // the lists alone decide which is found.
        QVERIFY(put("data/applications/editor.desktop", "[Desktop Entry]\nType=Application\nExec=editor\n"));
        QVERIFY(put("sysdata/applications/viewer.desktop", "[Desktop Entry]\nType=Application\nExec=viewer\n"));
        if (!userList.isEmpty())
            QVERIFY(put("config/mimeapps.list", userList));
        if (!desktopList.isEmpty())
            QVERIFY(put("config/acme-mimeapps.list", desktopList));
        if (!systemList.isEmpty())
            QVERIFY(put("sysdata/applications/mimeapps.list", systemList));
        if (!cache.isEmpty())
            QVERIFY(put("sysdata/applications/mimeinfo.cache", cache));

        // The lookup needs the changed variables, so its result is kept before they are put back.
        const QString found = DefaultApplication::entryFor(type);
        // Comes before the comparison, because a failing QCOMPARE leaves the slot at once and
        // later slots would run with the variables of this row.
        for (int i = 0; i < names.size(); ++i)
            qputenv(names.at(i).toLatin1(), saved.at(i));
        // Reduces a path such as .../editor.desktop to "editor"; an empty path gives an empty
        // name, which is what the last row expects.
        QCOMPARE(QFileInfo(found).completeBaseName(), expected);
    }
};

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "tst_desktop_entry.moc"
