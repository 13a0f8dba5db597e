/*
 * Checks how a search path is turned into the Python and Cmd settings of the configuration file,
 * under a Windows rule and a Linux rule. Each test lays out folders and files in a scratch folder,
 * passes a search path to the finder alone or to the step that also saves its result, and reads
 * the saved XML back. The reading goes through QDomDocument rather than the program's own helper,
 * so that a mistake shared by writer and reader would show. The scratch folder is also the current
 * folder and holds the configuration file, so its setup has to come before any fixture or
 * discovery call.
 */
#include "system/InterpreterDiscovery.h"

#include "store/ConfigDocument.h"
#include "store/QtXMLHelper.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

// Windows search path entries such as "D:\Python39\" name drive folders. On Linux
// "D:/Python39" is a relative path, so the tests work inside a scratch folder made
// current, where "D:" is an ordinary folder holding the fixture installations.
using Attributes = QMap<QString, QString>;

// Qt Test runs init() and cleanup() around every data row, not just every test function, so each
// row starts with an empty scratch folder and a default configuration. Fixtures of one row, such
// as a Scripts folder that makes an entry qualify, can't affect the next.
class tst_InterpreterDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entryDirectory_data();
    void entryDirectory();
    void windowsRule_data();
    void windowsRule();
    void windowsRuleWithAbsoluteEntries();

    void linuxRule_data();
    void linuxRule();
    void linuxRuleKeepsLinkedName();
    void discoverInterpretersReadsPath_data();
    void discoverInterpretersReadsPath();
    void withoutQualifyingEntryPythonIsKept();

private:
    void makeFolder(const QString &relative);
    void makeFile(const QString &relative, bool executable);
    // The attributes of an interpreter's element as the configuration file holds them.
    Attributes stored(const QString &interpreter) const;

    // Taken before init() changes the current folder, and needed by cleanup() to leave the scratch
    // folder.
    QString m_previousCurrent;
    // Owned by the fixture and null between rows. The _data functions run before init(), so they
    // must not use it.
    QTemporaryDir *m_root = nullptr;
};

// The order matters: the configuration path is redirected before the default file is written, so
// that the file lands in the scratch folder. The last two checks establish that both elements
// exist without attributes, so whatever a test finds there later was written by the calls it made.
void tst_InterpreterDiscovery::init()
{
    m_root = new QTemporaryDir();
    QVERIFY(m_root->isValid());
    m_previousCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_root->path()));
    setConfigFilePathOverride(m_root->filePath(QStringLiteral("config")));
    writeDefaultConfig();
    QCOMPARE(stored(QStringLiteral("Python")), Attributes());
    QCOMPARE(stored(QStringLiteral("Cmd")), Attributes());
}

// Restores the current folder before the QTemporaryDir is deleted, because its destructor removes
// the directory and the process would otherwise be left standing in a folder that is gone.
void tst_InterpreterDiscovery::cleanup()
{
    QDir::setCurrent(m_previousCurrent);
    delete m_root;
    m_root = nullptr;
}

// Failures come back as a map with an "error" key instead of through QVERIFY, which can't be used
// in a function that returns a value. Such a map differs from every expected one, including the
// empty map, so a missing element is not mistaken for an element without attributes.
Attributes tst_InterpreterDiscovery::stored(const QString &interpreter) const
{
    QFile file(configFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {{QStringLiteral("error"), QStringLiteral("no configuration file")}};
    QDomDocument document;
    if (!document.setContent(&file))
        return {{QStringLiteral("error"), QStringLiteral("unreadable configuration file")}};
    const QDomElement element = document.documentElement()
                                    .firstChildElement(QStringLiteral("ScriptInterpreter"))
                                    .firstChildElement(interpreter);
    if (element.isNull())
        return {{QStringLiteral("error"), QStringLiteral("no element ") + interpreter}};
    Attributes attributes;
    // All attributes are copied, so comparing whole maps also catches an attribute that should not
    // have been written.
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes.insert(map.item(i).nodeName(), map.item(i).nodeValue());
    return attributes;
}

void tst_InterpreterDiscovery::makeFolder(const QString &relative)
{
    QVERIFY(QDir(m_root->path()).mkpath(relative));
}

// Creates missing parent folders first, so a row can name "b/python3" without listing "b".
void tst_InterpreterDiscovery::makeFile(const QString &relative, bool executable)
{
    const QString path = m_root->filePath(relative);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // Permissions are set explicitly after writing, so whether the file counts as executable
    // depends on the argument alone and not on the umask of the process running the test.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                     | QFile::ReadOther;
    if (executable)
        permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QVERIFY(file.setPermissions(permissions));
}

void tst_InterpreterDiscovery::entryDirectory_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("directory");

    QTest::newRow("installation folder") << "D:\\Python39\\" << "D:/Python39";
    QTest::newRow("its Scripts folder") << "D:\\Python39\\Scripts\\" << "D:/Python39/Scripts";
    // Whatever follows the last separator is dropped. Without the final backslash, "Scripts"
    // itself is cut off and the installation folder remains; with it, as in the row above, only
    // the empty tail goes.
    QTest::newRow("Scripts without final backslash") << "D:\\Python39\\Scripts" << "D:/Python39";
    // Cutting "Python39" leaves the drive, and here the slash stays: "D:/", not "D:". The bare
    // "D:" below has no separator and is returned unchanged, while a plain name gives ".".
    QTest::newRow("drive folder without final backslash") << "D:\\Python39" << "D:/";
    QTest::newRow("drive root") << "D:\\" << "D:/";
    QTest::newRow("bare drive") << "D:" << "D:";
    QTest::newRow("no separator") << "Python39" << ".";
    QTest::newRow("empty") << "" << ".";
    QTest::newRow("rooted without drive") << "\\Python39" << "/";
    QTest::newRow("forward slashes") << "C:/Tools/Python38/" << "C:/Tools/Python38";
    QTest::newRow("mixed separators") << "C:\\Tools/Python38\\bin" << "C:/Tools/Python38";
}

void tst_InterpreterDiscovery::entryDirectory()
{
    QFETCH(QString, entry);
    QFETCH(QString, directory);
    QCOMPARE(windowsEntryDirectory(entry), directory);
}

void tst_InterpreterDiscovery::windowsRule_data()
{
    QTest::addColumn<QString>("searchPath");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("pythons");

    const QStringList none;

    // Only one path results from two entries. The first entry's directory is D:/Python39/Scripts,
    // which has no Scripts child of its own; the second's is D:/Python39, which has one.
    QTest::newRow("installation's two entries")
        << "D:\\Python39\\Scripts\\;D:\\Python39\\" << QStringList{"D:/Python39/Scripts"} << none
        << QStringList{"D:/Python39/python.exe"};
    QTest::newRow("Scripts entry without final backslash")
        << "C:\\Windows;D:\\Python39\\Scripts" << QStringList{"D:/Python39/Scripts"} << none
        << QStringList{"D:/Python39/python.exe"};
    QTest::newRow("installation entry without final backslash")
        << "D:\\Python39" << QStringList{"D:/Python39/Scripts"} << none << none;
    // The directory is "D:/", so D:/Scripts makes the entry qualify although Python39 itself is
    // never looked into. The result has a single slash after the drive.
    QTest::newRow("without final backslash, drive has Scripts")
        << "D:\\Python39" << QStringList{"D:/Scripts"} << none
        << QStringList{"D:/python.exe"};
    QTest::newRow("two installations, both stored in order")
        << "C:\\Python27\\;C:\\Windows\\;D:\\Python39\\"
        << QStringList{"C:/Python27/Scripts", "D:/Python39/Scripts"} << none
        << QStringList{"C:/Python27/python.exe", "D:/Python39/python.exe"};
    QTest::newRow("two installations, other order")
        << "D:\\Python39\\;C:\\Python27\\"
        << QStringList{"C:/Python27/Scripts", "D:/Python39/Scripts"} << none
        << QStringList{"D:/Python39/python.exe", "C:/Python27/python.exe"};
    QTest::newRow("upper case")
        << "D:\\PYTHON27\\" << QStringList{"D:/PYTHON27/Scripts"} << none
        << QStringList{"D:/PYTHON27/python.exe"};
    // At least one character must follow the digit 2 or 3. "Python3" ends the entry here, so it
    // fails even though D:/Tools/Scripts exists; the next two rows supply a backslash and an "8"
    // and pass.
    QTest::newRow("Python3 with nothing after the digit")
        << "D:\\Tools\\Python3" << QStringList{"D:/Tools/Scripts"} << none << none;
    QTest::newRow("Python3 with a backslash after the digit")
        << "D:\\Python3\\" << QStringList{"D:/Python3/Scripts"} << none
        << QStringList{"D:/Python3/python.exe"};
    QTest::newRow("Python38 without final backslash")
        << "D:\\Tools\\Python38" << QStringList{"D:/Tools/Scripts"} << none
        << QStringList{"D:/Tools/python.exe"};
    QTest::newRow("python without digits")
        << "D:\\Python\\" << QStringList{"D:/Python/Scripts"} << none << none;
    // The name is looked for in the whole entry, not just its last part, and the character after
    // the digit may be a letter: "python2x" is enough.
    QTest::newRow("match anywhere in the entry")
        << "C:\\tools\\python2x-helpers\\bin\\"
        << QStringList{"C:/tools/python2x-helpers/bin/Scripts"} << none
        << QStringList{"C:/tools/python2x-helpers/bin/python.exe"};
    // Scripts only has to exist; a plain file of that name counts as well.
    QTest::newRow("Scripts is a file")
        << "D:\\Python39\\" << none << QStringList{"D:/Python39/Scripts"}
        << QStringList{"D:/Python39/python.exe"};
    QTest::newRow("no Scripts child")
        << "D:\\Python39\\" << QStringList{"D:/Python39/Lib"} << none << none;
    QTest::newRow("Scripts in another case")
        << "D:\\Python39\\" << QStringList{"D:/Python39/scripts"} << none << none;
    QTest::newRow("empty entries")
        << ";;D:\\Python39\\;" << QStringList{"D:/Python39/Scripts"} << none
        << QStringList{"D:/Python39/python.exe"};
    // A Scripts folder stands in the current folder, so an empty entry wrongly resolved to "."
    // would find it. The rows with empty entries expect nothing from them.
    QTest::newRow("only empty entries") << ";;" << QStringList{"Scripts"} << none << none;
    QTest::newRow("empty search path") << "" << QStringList{"Scripts"} << none << none;
    QTest::newRow("entry without separator")
        << "Python39x" << QStringList{"Scripts"} << none << QStringList{"./python.exe"};
}

void tst_InterpreterDiscovery::windowsRule()
{
    QFETCH(QString, searchPath);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QStringList, pythons);

    for (const QString &folder : folders)
        makeFolder(folder);
    for (const QString &file : files)
        makeFile(file, false);

    // No row creates a python.exe, so the expected paths show that the rule goes by the entry's
    // text and the Scripts child alone.
    QCOMPARE(qualifyingPythonPaths(searchPath), pythons);

    discoverWindowsInterpreters(searchPath);
    // With several qualifying entries the last one is what remains stored: for C:/Python27
    // followed by D:/Python39 that is D:/Python39/python.exe. The empty case is split off because
    // constLast() needs a non-empty list.
    const Attributes python = pythons.isEmpty()
                                  ? Attributes()
                                  : Attributes{{"path", pythons.constLast()}, {"args", ""}};
    QCOMPARE(stored(QStringLiteral("Python")), python);
    // Cmd is written whether or not a Python was found. The extra parentheses keep the commas
    // inside the braces from being taken as separators of macro arguments.
    QCOMPARE(stored(QStringLiteral("Cmd")), (Attributes{{"path", "cmd"}, {"args", "/k"}}));
}

// Fixture installations addressed by absolute paths written with backslashes, as
// a Windows search path writes them.
void tst_InterpreterDiscovery::windowsRuleWithAbsoluteEntries()
{
    const QString root = m_root->path();
    makeFolder(QStringLiteral("Programs/Python310/Scripts"));
    makeFolder(QStringLiteral("Programs/Python311/Lib"));
    // Both entries keep their final separator, so each one's directory is the installation folder
    // itself. Python311 has Lib but no Scripts and must drop out, and the result is expected with
    // forward slashes.
    QString native = root + QStringLiteral("/Programs/Python310/;")
                     + root + QStringLiteral("/Programs/Python311/");
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));

    QCOMPARE(qualifyingPythonPaths(native),
             QStringList{root + QStringLiteral("/Programs/Python310/python.exe")});
}

void tst_InterpreterDiscovery::linuxRule_data()
{
    QTest::addColumn<QString>("searchPath");
    QTest::addColumn<QStringList>("executables");
    QTest::addColumn<QStringList>("plainFiles");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("expected"); // relative to the scratch folder; empty: none

    const QStringList none;

    // The name outranks the position: python3 is sought in all entries before python is
    // considered, so b/python3 beats a/python.
    QTest::newRow("python3 wins over an earlier python")
        << "{root}/a:{root}/b" << QStringList{"a/python", "b/python3"} << none << none
        << "b/python3";
    QTest::newRow("python when there is no python3")
        << "{root}/a:{root}/b" << QStringList{"b/python"} << none << none << "b/python";
    QTest::newRow("the first python3")
        << "{root}/a:{root}/b" << QStringList{"a/python3", "b/python3"} << none << none
        << "a/python3";
    QTest::newRow("not executable")
        << "{root}/a:{root}/b" << QStringList{"b/python3"} << QStringList{"a/python3"} << none
        << "b/python3";
    QTest::newRow("a folder named python3")
        << "{root}/a:{root}/b" << QStringList{"b/python"} << none << QStringList{"a/python3"}
        << "b/python";
    // The current folder is the scratch folder, so "rel" and the empty entries would lead to real
    // executables named python3. Only the absolute entry may count, which leaves b/python even
    // though python3 is the preferred name.
    QTest::newRow("empty and relative entries")
        << "::rel:{root}/b:" << QStringList{"rel/python3", "python3", "b/python"} << none << none
        << "b/python";
    QTest::newRow("trailing slash")
        << "{root}/a/" << QStringList{"a/python3"} << none << none << "a/python3";
    QTest::newRow("nothing") << "{root}/a:{root}/b" << none << QStringList{"a/python3"} << none
                             << "";
    QTest::newRow("empty search path") << "" << QStringList{"python3"} << none << none << "";
}

void tst_InterpreterDiscovery::linuxRule()
{
    QFETCH(QString, searchPath);
    QFETCH(QStringList, executables);
    QFETCH(QStringList, plainFiles);
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);

    makeFolder(QStringLiteral("a"));
    makeFolder(QStringLiteral("b"));
    for (const QString &file : executables)
        makeFile(file, true);
    for (const QString &file : plainFiles)
        makeFile(file, false);
    for (const QString &folder : folders)
        makeFolder(folder);

    // The placeholder is filled in here because the scratch folder does not exist yet when the
    // rows are built.
    searchPath.replace(QStringLiteral("{root}"), m_root->path());
    const QString want = expected.isEmpty() ? QString() : m_root->filePath(expected);
    QCOMPARE(findPythonOnSearchPath(searchPath), want);

    discoverLinuxInterpreters(searchPath);
    QCOMPARE(stored(QStringLiteral("Python")),
             (want.isEmpty() ? Attributes() : Attributes{{"path", want}, {"args", ""}}));
    QCOMPARE(stored(QStringLiteral("Cmd")), (Attributes{{"path", "cmd"}, {"args", "/k"}}));
}

// Distributions install python3 as a link to the versioned interpreter; the link
// is what is stored, so an upgrade of the interpreter keeps working.
void tst_InterpreterDiscovery::linuxRuleKeepsLinkedName()
{
    makeFile(QStringLiteral("lib/python3.11"), true);
    makeFolder(QStringLiteral("bin"));
    QVERIFY(QFile::link(m_root->filePath(QStringLiteral("lib/python3.11")),
                        m_root->filePath(QStringLiteral("bin/python3"))));
    // The dangling link comes first on the search path, so the search has to pass over a python3
    // whose target is missing and go on to the next entry.
    makeFolder(QStringLiteral("dangling"));
    QVERIFY(QFile::link(m_root->filePath(QStringLiteral("missing")),
                        m_root->filePath(QStringLiteral("dangling/python3"))));

    const QString searchPath = m_root->filePath(QStringLiteral("dangling")) + QLatin1Char(':')
                               + m_root->filePath(QStringLiteral("bin"));
    QCOMPARE(findPythonOnSearchPath(searchPath), m_root->filePath(QStringLiteral("bin/python3")));
}

void tst_InterpreterDiscovery::discoverInterpretersReadsPath_data()
{
    QTest::addColumn<bool>("pathSet");
    QTest::newRow("PATH set") << true;
    QTest::newRow("PATH unset") << false;
}

// The program's own entry point reads the process's search path.
void tst_InterpreterDiscovery::discoverInterpretersReadsPath()
{
    QFETCH(bool, pathSet);
    makeFile(QStringLiteral("bin/python3"), true);
    const QString python = m_root->filePath(QStringLiteral("bin/python3"));

    const QByteArray previous = qgetenv("PATH");
    if (pathSet)
        qputenv("PATH", QFile::encodeName(m_root->filePath(QStringLiteral("bin"))));
    else
        qunsetenv("PATH");
    discoverInterpreters();
    // PATH is put back before the comparisons, since a failing QCOMPARE returns from the function
    // at once and would leave the changed value to later tests.
    qputenv("PATH", previous);

    QCOMPARE(stored(QStringLiteral("Python")),
             (pathSet ? Attributes{{"path", python}, {"args", ""}} : Attributes()));
    QCOMPARE(stored(QStringLiteral("Cmd")), (Attributes{{"path", "cmd"}, {"args", "/k"}}));
    // Reads the same value through the program's own helper, which takes the element name first
    // and its parent after it.
    QCOMPARE(QtXMLHelper(configFilePath(), {"Python", "ScriptInterpreter"}).nodeAttribute("path"),
             pathSet ? python : QString());
}

// An interpreter chosen by hand stays when the search path offers none.
void tst_InterpreterDiscovery::withoutQualifyingEntryPythonIsKept()
{
    // Both attributes differ from what discovery would write, so a reset of either the path or the
    // arguments would be noticed.
    QtXMLHelper(configFilePath(), {"Python", "ScriptInterpreter"})
        .setNodeAttribute("path", "E:/Py/python.exe")
        .setNodeAttribute("args", "-u");
    makeFolder(QStringLiteral("D:/Python39/Lib"));

    discoverWindowsInterpreters(QStringLiteral("C:\\Windows;;D:\\Python39\\;"));
    QCOMPARE(stored(QStringLiteral("Python")),
             (Attributes{{"path", "E:/Py/python.exe"}, {"args", "-u"}}));
    QCOMPARE(stored(QStringLiteral("Cmd")), (Attributes{{"path", "cmd"}, {"args", "/k"}}));

    // A colon separates entries under the Linux rule, so this text is read as a folder "D", which
    // does not exist, and an empty entry. Neither offers an interpreter, and the stored one has to
    // survive this rule too.
    discoverLinuxInterpreters(m_root->filePath(QStringLiteral("D:")));
    QCOMPARE(stored(QStringLiteral("Python")),
             (Attributes{{"path", "E:/Py/python.exe"}, {"args", "-u"}}));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included
// afterwards because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_InterpreterDiscovery)
#include "tst_interpreterdiscovery.moc"
