/*
 * Checks where the configuration file is looked for, what a default document holds, and what the
 * start-up check does with a missing, whole, incomplete or damaged file. Each test gets a fresh
 * temporary folder from init(), which points the program's path override at a file "config" in it;
 * cleanup() takes the override back. Most tests put bytes at that path, call
 * prepareConfigAtStartup(), and then look at the file, at copies kept beside it and at the
 * captured log. Table-driven tests take their rows from the slot of the same name ending in _data.
 */
#include "store/ConfigDocument.h"
#include "store/ConfigFile.h"
#include "store/ConfigStore.h"
#include "LogCapture.h"
#include "store/QtXMLHelper.h"
#include "system/UserNotice.h"
#include "StoreFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

using namespace StoreFiles;

namespace {

// Holds every layout element plus things the layout does not know: a comment, the owner and
// hideNumPlaneFlag attributes, and Plugins. Losing any of them shows as a difference. Other rows
// cut or alter this text by searching for exact pieces of it, such as "Weekly" or " <System", so a
// change here can make those replacements miss.
const QByteArray fullDocument = R"(<?xml version='1.0' encoding='UTF-8'?>
<!-- written by hand -->
<Application Version="1.0.0" owner="me">
 <System firstReadMe="1" startupFlag="0" hideKeyboardFlag="0" hideNumPlaneFlag="1">
  <Window x="412" y="230" width="640" height="520"/>
 </System>
 <ScriptInterpreter>
  <Python path="/usr/bin/python3" args=""/>
  <Cmd path="cmd" args="/k"/>
 </ScriptInterpreter>
 <KeypadMain>
  <Num1 fullFilePath="/home/me/report.odt" alias="Weekly" shortcuts="Alt|Ctrl"/>
  <Num2 fullFilePath="/home/me" alias="" shortcuts="Ctrl"/>
  <Num3/>
  <Num4/>
  <Num5/>
  <Num6/>
  <Num7/>
  <Num8/>
  <Num9/>
 </KeypadMain>
 <KeypadNumber>
  <Num1/>
  <Num2/>
  <Num3/>
  <Num4/>
  <Num5/>
  <Num6/>
  <Num7/>
  <Num8/>
  <Num9/>
 </KeypadNumber>
 <Plugins enabled="0"/>
</Application>
)";

QStringList keyLines(int indent, const QList<int> &numbers)
{
    QStringList lines;
    // keyLines(2, {1, 2}) gives "  Num1" and "  Num2", in the form outline() uses for keys without
    // attributes.
    for (int n : numbers)
        lines << QString(indent, QLatin1Char(' ')) + QStringLiteral("Num%1").arg(n);
    return lines;
}

QList<int> allKeys()
{
    return {1, 2, 3, 4, 5, 6, 7, 8, 9};
}

} // namespace

class TestConfigDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void overrideReplacesPath();
    void location_data();
    void location();
    void keyElementPath_data();
    void keyElementPath();
    void defaultDocument_data();
    void defaultDocument();
    void startupWithoutFile();
    void startupLeavesFullDocument();
    void startupRepairs_data();
    void startupRepairs();
    void startupWithDamagedFile_data();
    void startupWithDamagedFile();
    void startupWithFolderInTheWay();
    void startupWithUnmovableFile();

private:
    // Owned by the test object: created in init(), deleted in cleanup(), and null in between,
    // which includes the time when the _data slots run.
    QTemporaryDir *dir = nullptr;
    QString path;
};

void TestConfigDocument::initTestCase()
{
    // The first use decides and says once which file is used.
    LogCapture log;
    // Qt Test calls this slot before the first init(), so no override is set yet and the real
    // default path is seen.
    const QString expected = QCoreApplication::applicationDirPath() + QStringLiteral("/config");
    QCOMPARE(configFilePath(), expected);
    // The second call is there for the count below: it must give the same path without logging it
    // again.
    QCOMPARE(configFilePath(), expected);
    QCOMPARE(log.count("configuration file: " + expected), 1);
    QVERIFY(log.all().first().startsWith("[INFO] "));
}

void TestConfigDocument::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    // Only the name is fixed here. No file exists until a test or the program writes one.
    path = dir->filePath(QStringLiteral("config"));
    setConfigFilePathOverride(path);
}

void TestConfigDocument::cleanup()
{
    // The override goes before the folder does, so the program is never left pointing into a
    // deleted folder.
    setConfigFilePathOverride(QString());
    delete dir;
    dir = nullptr;
}

void TestConfigDocument::overrideReplacesPath()
{
    QCOMPARE(configFilePath(), path);
    // An empty override means none: the path beside the program comes back.
    setConfigFilePathOverride(QString());
    QCOMPARE(configFilePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/config"));
}

void TestConfigDocument::location_data()
{
    QTest::addColumn<QString>("applicationDir");
    QTest::addColumn<bool>("useFallback");

    // Rows are built before init() has made the folder, so an empty string stands for it and
    // location() fills it in.
    QTest::newRow("writable folder") << QString() << false; // the temporary folder
    // This folder exists but no file can be created in it, not even by root, so a permission
    // setting cannot spoil the row.
    QTest::newRow("folder that takes no files") << "/proc/self" << true;
    QTest::newRow("missing folder") << "/nonexistent/pellora" << true;
}

void TestConfigDocument::location()
{
    QFETCH(QString, applicationDir);
    QFETCH(bool, useFallback);

    if (applicationDir.isEmpty())
        applicationDir = dir->path();
    const QString fallback = dir->filePath(QStringLiteral("home/.config/Pellora"));
    const QString chosen = ConfigFile::locate(applicationDir, fallback);
    QCOMPARE(chosen, (useFallback ? fallback : applicationDir) + QStringLiteral("/config"));
    // The fallback folder, several levels deep, is created exactly when it is chosen; with a
    // usable program folder it must not appear.
    QCOMPARE(QFileInfo(fallback).isDir(), useFallback);
    // The probe leaves nothing behind.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestConfigDocument::keyElementPath_data()
{
    QTest::addColumn<bool>("isKeypad");
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("main 1") << false << 1 << QStringList{"Num1", "KeypadMain"};
    QTest::newRow("main 5") << false << 5 << QStringList{"Num5", "KeypadMain"};
    QTest::newRow("keypad 9") << true << 9 << QStringList{"Num9", "KeypadNumber"};
}

void TestConfigDocument::keyElementPath()
{
    QFETCH(bool, isKeypad);
    QFETCH(int, number);
    QFETCH(QStringList, expected);
    // The leading :: is needed because the slot has the same name and would hide the function
    // under test.
    QCOMPARE(::keyElementPath(isKeypad, number), expected);
}

void TestConfigDocument::defaultDocument_data()
{
    QTest::addColumn<QByteArray>("previous"); // empty: no file

    QTest::newRow("no file") << QByteArray();
    QTest::newRow("a used document") << fullDocument;
    QTest::newRow("a damaged document") << QByteArray("<Application><Sys");
}

void TestConfigDocument::defaultDocument()
{
    QFETCH(QByteArray, previous);

    if (!previous.isEmpty())
        QVERIFY(writeFile(path, previous));
    writeDefaultConfig();

    QCOMPARE(outline(readFile(path)), defaultOutline());
    // A reset is asked for: the old file is replaced, not kept.
    QVERIFY(brokenFiles(dir->path()).isEmpty());
    // What the program reads from then on is the new document.
    bool found = false;
    // The found flag tells an attribute that is present from one that is absent, which the
    // returned string alone may not show.
    QCOMPARE(QtXMLHelper(path, {"System"}).nodeAttribute("startupFlag", &found), QStringLiteral("1"));
    QVERIFY(found);
    // In the "a used document" row key 1 had a target. An empty answer shows that nothing of the
    // replaced document is still served.
    QCOMPARE(QtXMLHelper(path, ::keyElementPath(false, 1)).nodeAttribute("fullFilePath"), QString());
}

void TestConfigDocument::startupWithoutFile()
{
    LogCapture log;
    prepareConfigAtStartup();
    QCOMPARE(outline(readFile(path)), defaultOutline());
    // A first start is no error.
    QVERIFY(log.all().filter("[ERROR]").isEmpty());
    // The outline does not show the XML declaration, so its exact form and the line break after it
    // are checked on the bytes.
    QVERIFY(readFile(path).startsWith("<?xml version='1.0' encoding='UTF-8'?>\n<Application"));
}

void TestConfigDocument::startupLeavesFullDocument()
{
    QVERIFY(writeFile(path, fullDocument));
    // A week back is far enough that any rewrite, even one with identical bytes, moves the time
    // stamp visibly.
    const QDateTime old = QDateTime::currentDateTime().addDays(-7);
    {
        // setFileTime() needs an open file, and the block closes it again before the time is read
        // and the program looks at the file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // Read back from the disk instead of using old, since a file system may store the time with
    // less precision.
    const QDateTime before = QFileInfo(path).lastModified();
    LogCapture log;
    prepareConfigAtStartup();
    // Compared byte by byte: quotes, comment and unknown parts must all survive, not only the
    // elements.
    QCOMPARE(readFile(path), fullDocument);
    QCOMPARE(QFileInfo(path).lastModified(), before);
    QVERIFY(!log.contains("repaired"));
    QVERIFY(brokenFiles(dir->path()).isEmpty());
}

void TestConfigDocument::startupRepairs_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("added");

    const QStringList defaults = defaultOutline();
    QStringList bare = defaults;
    bare[1] = QStringLiteral(" System"); // elements only: no default flags
    // The root has no content and no Version, so Version is added too. The last column lists the
    // additions in layout order, as the log line must give them.
    QTest::newRow("root only") << QByteArray("<Application/>") << bare
                               << "Version, System, System/Window, ScriptInterpreter, ScriptInterpreter/Python, "
                                  "ScriptInterpreter/Cmd, KeypadMain, KeypadMain/Num1, KeypadMain/Num2, "
                                  "KeypadMain/Num3, KeypadMain/Num4, KeypadMain/Num5, KeypadMain/Num6, "
                                  "KeypadMain/Num7, KeypadMain/Num8, KeypadMain/Num9, KeypadNumber, "
                                  "KeypadNumber/Num1, KeypadNumber/Num2, KeypadNumber/Num3, KeypadNumber/Num4, "
                                  "KeypadNumber/Num5, KeypadNumber/Num6, KeypadNumber/Num7, KeypadNumber/Num8, "
                                  "KeypadNumber/Num9";

    // A Version that is already there keeps its value, even a different one, and so is missing
    // from the list of additions.
    QStringList ownVersion = bare;
    ownVersion[0] = QStringLiteral("Application[Version=0.9]");
    QTest::newRow("root only with its own version")
        << QByteArray("<?xml version=\"1.0\"?>\n<Application Version=\"0.9\"></Application>") << ownVersion
        << "System, System/Window, ScriptInterpreter, ScriptInterpreter/Python, ScriptInterpreter/Cmd, KeypadMain, "
           "KeypadMain/Num1, KeypadMain/Num2, KeypadMain/Num3, KeypadMain/Num4, KeypadMain/Num5, KeypadMain/Num6, "
           "KeypadMain/Num7, KeypadMain/Num8, KeypadMain/Num9, KeypadNumber, KeypadNumber/Num1, KeypadNumber/Num2, "
           "KeypadNumber/Num3, KeypadNumber/Num4, KeypadNumber/Num5, KeypadNumber/Num6, KeypadNumber/Num7, "
           "KeypadNumber/Num8, KeypadNumber/Num9";

    // Unknown elements and attributes stay, missing ones come in at their
    // place in the layout.
    const QByteArray partial = R"(<?xml version="1.0" encoding="UTF-8"?>
<Application theme="dark">
 <Extra a="1"><Inner/></Extra>
 <KeypadMain note="n">
  <Num1 fullFilePath="/a" alias="A"/>
  <Num5 fullFilePath="/b" shortcuts="Alt"/>
  <Custom/>
 </KeypadMain>
 <ScriptInterpreter>
  <Cmd path="cmd" args="/k"/>
 </ScriptInterpreter>
 <System startupFlag="0"/>
</Application>
)";
    // The missing keys go between their neighbours: Num2 to Num4 before Num5, and Num6 to Num9
    // after it but before Custom. Unlike the bare root above, this one has content and gets no
    // Version.
    QStringList repaired = {
        "Application[theme=dark]",
        " Extra[a=1]",
        "  Inner",
        " KeypadMain[note=n]",
        "  Num1[alias=A,fullFilePath=/a]",
        "  Num2",
        "  Num3",
        "  Num4",
        "  Num5[fullFilePath=/b,shortcuts=Alt]",
        "  Num6",
        "  Num7",
        "  Num8",
        "  Num9",
        "  Custom",
    };
    // KeypadNumber is missing as a whole and comes right after KeypadMain, its predecessor in the
    // layout. ScriptInterpreter and System stay in the file's own order, which differs from the
    // layout's.
    repaired << " KeypadNumber" << keyLines(2, allKeys());
    repaired << " ScriptInterpreter"
             << "  Python"
             << "  Cmd[args=/k,path=cmd]"
             << " System[startupFlag=0]"
             << "  Window";
    QTest::newRow("partial document with unknown parts")
        << partial << repaired
        << "System/Window, ScriptInterpreter/Python, KeypadMain/Num2, KeypadMain/Num3, KeypadMain/Num4, "
           "KeypadMain/Num6, KeypadMain/Num7, KeypadMain/Num8, KeypadMain/Num9, KeypadNumber, KeypadNumber/Num1, "
           "KeypadNumber/Num2, KeypadNumber/Num3, KeypadNumber/Num4, KeypadNumber/Num5, KeypadNumber/Num6, "
           "KeypadNumber/Num7, KeypadNumber/Num8, KeypadNumber/Num9";

    // A first layout element goes before the layout elements that follow it.
    QByteArray noSystem = fullDocument;
    // Cuts the whole System block, from its opening tag up to the line where ScriptInterpreter
    // starts.
    noSystem.replace(fullDocument.mid(fullDocument.indexOf(" <System"),
                                      fullDocument.indexOf(" <ScriptInterpreter") - fullDocument.indexOf(" <System")),
                     QByteArray());
    QStringList withSystem = outline(fullDocument);
    withSystem[1] = QStringLiteral(" System");
    withSystem[2] = QStringLiteral("  Window");
    QTest::newRow("System missing") << noSystem << withSystem << "System, System/Window";
}

void TestConfigDocument::startupRepairs()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    QFETCH(QString, added);

    QVERIFY(writeFile(path, content));
    LogCapture log;
    prepareConfigAtStartup();
    QCOMPARE(outline(readFile(path)), expected);
    QVERIFY(log.contains("configuration repaired, added: " + added));
    QVERIFY(brokenFiles(dir->path()).isEmpty());

    // Repaired once, it is whole: the next start leaves it alone.
    const QByteArray repaired = readFile(path);
    // Without this the "repaired" line of the first start would still be in the log and fail the
    // last check.
    log.clear();
    prepareConfigAtStartup();
    QCOMPARE(readFile(path), repaired);
    QVERIFY(!log.contains("repaired"));
}

void TestConfigDocument::startupWithDamagedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("keptAside");
    // What the error line gives as the reason, where the file says it.
    QTest::addColumn<QString>("reason");

    // An empty file has nothing worth keeping, so it is the one row that leaves no copy. The blank
    // file in the next row does hold bytes and is kept.
    QTest::newRow("empty") << QByteArray() << false << QString();
    QTest::newRow("blank") << QByteArray(" \n\t\n") << true << QString();
    QTest::newRow("truncated") << fullDocument.left(fullDocument.size() * 2 / 3) << true << QString();
    QTest::newRow("declaration only") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") << true
                                      << QString();
    QByteArray binary(4096, '\0');
    // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (char &c : binary)
        c = char(random.bounded(256));
    QTest::newRow("binary") << binary << true << QString();
    QTest::newRow("another root") << QByteArray("<html><body><p>hello</p></body></html>\n") << true << QString();
    // Every tag is closed, so the text is well formed and the depth alone is the reason for
    // refusing it.
    QTest::newRow("nested 100000 levels")
        << QByteArray("<Application>") + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000)
               + "</Application>"
        << true << QStringLiteral("elements are nested deeper than 256 levels");
    // The quoted > inside each tag does not end the tag, so counting levels by that character
    // alone would go wrong.
    QTest::newRow("nested 100000 levels, unclosed")
        << QByteArray("<Application>") + QByteArray("<a x='>'>").repeated(100000) << true << QString();
    QByteArray big = fullDocument;
    // The owner value alone is 10 * 1024 * 1024 = 10485760 bytes, ten times the 1048576 named in
    // the expected reason. The document is otherwise well formed.
    big.replace("owner=\"me\"", "owner=\"" + QByteArray(10 * 1024 * 1024, 'x') + "\"");
    QTest::newRow("10 MB") << big << true << QStringLiteral("the file is larger than 1048576 bytes");
    // Starts at the comment to leave out the declaration, which would name UTF-8. QString holds
    // two-byte units, hence size() * 2 bytes below.
    const QString plain = QString::fromUtf8(fullDocument.mid(fullDocument.indexOf("<!--")));
    QTest::newRow("UTF-16 without byte order mark")
        << QByteArray(reinterpret_cast<const char *>(plain.utf16()), plain.size() * 2) << true << QString();
    QByteArray latin1 = fullDocument;
    // In UTF-8 the byte E9 opens a three-byte character, but the plain letter "s" follows it, so
    // the bytes cannot be UTF-8.
    latin1.replace("/home/me/report.odt", "/home/me/r\xE9sum\xE9.odt");
    QTest::newRow("Latin-1 bytes declared as UTF-8")
        << latin1 << true << QStringLiteral("the file is not UTF-8 text");
    QByteArray badGbk = fullDocument;
    badGbk.replace("encoding='UTF-8'", "encoding='GBK'");
    badGbk.replace("Weekly", "\x81\x20"); // a lead byte without its trail
    QTest::newRow("declared GBK, bytes that are not")
        << badGbk << true << QStringLiteral("the file is not GBK text");
    QByteArray unknown = fullDocument;
    unknown.replace("encoding='UTF-8'", "encoding='x-no-such-encoding'");
    QTest::newRow("declared encoding unknown")
        << unknown << true
        << QStringLiteral("the file declares the encoding x-no-such-encoding, which cannot be read");
    // E6 97 are the first two bytes of a three-byte character, and the file ends there, inside an
    // attribute value.
    QTest::newRow("cut inside a UTF-8 character") << QByteArray("<Application alias=\"\xE6\x97") << true << QString();
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE Application [<!ENTITY a \"aaaaaaaaaa\">";
    // Each entity repeats the one before it ten times: a is 10 characters, a1 is 100, and a9 would
    // be 10 * 10^9 = 10^10. The file itself stays tiny, so a size limit would not stop it; it must
    // be refused for declaring entities.
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY a" + QByteArray::number(i) + " \""
            + ("&a" + (i > 1 ? QByteArray::number(i - 1) : QByteArray()) + ";").repeated(10) + "\">";
    laughs += "]><Application Version=\"&a9;\"/>";
    QTest::newRow("entity expansion")
        << laughs << true << QStringLiteral("its document type declaration declares entities");
    // No reason is pinned for this row, only that the document is refused and kept aside like the
    // others.
    QTest::newRow("external entity")
        << QByteArray("<!DOCTYPE Application [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Application>&e;</Application>")
        << true << QString();
}

void TestConfigDocument::startupWithDamagedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, keptAside);
    QFETCH(QString, reason);

    QVERIFY(writeFile(path, content));
    LogCapture log;
    prepareConfigAtStartup();
    // The tray connects once the window exists, after the start-up check:
    // what the check had to say waits for it.
    QSignalSpy notices(UserNotice::instance(), &UserNotice::posted);

    QCOMPARE(outline(readFile(path)), defaultOutline());
    const QStringList kept = brokenFiles(dir->path());
    QCOMPARE(kept.size(), keptAside ? 1 : 0);
    if (keptAside) {
        // The kept copy must hold the very bytes that were refused, not a decoded or shortened
        // form of them.
        QCOMPARE(readFile(dir->filePath(kept.first())), content);
        QVERIFY(log.contains("damaged configuration file kept as: " + dir->filePath(kept.first())));
        // value(0) gives an empty string when no line matches, so the next check fails instead of
        // reading past the end of the list.
        const QString refusal = log.all().filter("the configuration file cannot be used: " + path).value(0);
        QVERIFY(refusal.startsWith("[ERROR]"));
        // Rows without a reason pass an empty string, which every line contains, so they check
        // only that an error was logged.
        QVERIFY2(refusal.contains(reason), qPrintable(refusal));
        // The notice may come only once the event loop runs, so the check waits for it. Exactly
        // one is expected, and its second argument must name the kept copy.
        QTRY_COMPARE(notices.size(), 1);
        QVERIFY2(notices.first().at(1).toString().contains(dir->filePath(kept.first())),
                 qPrintable(notices.first().at(1).toString()));
    } else {
        // Gives a waiting notice the chance to arrive; without it a count of 0 would prove
        // nothing.
        QCoreApplication::processEvents();
        QCOMPARE(notices.size(), 0);
    }
    // Later accesses work on the new document.
    QtXMLHelper(path, ::keyElementPath(true, 3)).setNodeAttribute("alias", QStringLiteral("three"));
    // A new helper object reads the value back through the path, after another one has written it.
    QCOMPARE(QtXMLHelper(path, ::keyElementPath(true, 3)).nodeAttribute("alias"), QStringLiteral("three"));
}

void TestConfigDocument::startupWithFolderInTheWay()
{
    // Makes a folder where the file should be, with another folder inside it, so that removing or
    // replacing the outer one would show.
    QVERIFY(QDir().mkpath(path + "/inside"));
    LogCapture log;
    prepareConfigAtStartup();
    // Two errors are expected: one names the path that could not be read, the other says why.
    QVERIFY(log.all().filter("failed to read xml file: " + path).value(0).startsWith("[ERROR]"));
    QVERIFY(log.all().filter("not a regular file").value(0).startsWith("[ERROR]"));
    QVERIFY(QFileInfo(path + "/inside").isDir());
    QVERIFY(brokenFiles(dir->path()).isEmpty());
    // Later accesses leave it alone too.
    ConfigStore::configuration().setKeyTarget(false, 1, QStringLiteral("/x"));
    QVERIFY(QFileInfo(path + "/inside").isDir());
    // Hidden entries are listed too, so a temporary file left by a failed save would be found. The
    // folder itself must be the only entry.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"config"});
}

void TestConfigDocument::startupWithUnmovableFile()
{
    // Not ours and impossible to rename: no default document replaces it.
    setConfigFilePathOverride(QStringLiteral("/proc/self/status"));
    LogCapture log;
    prepareConfigAtStartup();
    // This file can be read but is no configuration, so the check treats it as damaged and tries
    // to move it aside.
    QVERIFY(log.contains("the configuration file cannot be used: /proc/self/status"));
    QVERIFY(log.all()
                .filter("failed to keep the damaged configuration file aside, leaving it untouched")
                .value(0)
                .startsWith("[ERROR]"));
    // Once the file cannot be kept aside, no write may even be tried; a failed attempt would log
    // this line.
    QVERIFY(!log.contains("failed to write xml file"));
    QVERIFY(readFile(QStringLiteral("/proc/self/status")).startsWith("Name:"));
}

// Creates a QCoreApplication without a GUI, which applicationDirPath() and the event processing in
// these tests rely on.
QTEST_GUILESS_MAIN(TestConfigDocument)
#include "tst_ConfigDocument.moc"
