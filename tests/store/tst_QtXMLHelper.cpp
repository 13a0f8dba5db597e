/*
 * Exercises QtXMLHelper against real files: selecting elements by leaf-first name paths, reading
 * and writing attributes, appending children, and recovering from files that are missing, damaged
 * or unwritable. Qt Test calls init() and cleanup() around each test function and each data row,
 * so a row starts in a fresh temporary folder and shares nothing with the one before except the
 * process itself. The tests build a short-lived helper per access, then judge the result by the
 * bytes on disk, by the reported flag and by the messages a LogCapture collected. Slots ending in
 * _data only fill the table that the slot of the same base name fetches row by row.
 */
#include "LogCapture.h"
#include "store/QtXMLHelper.h"
#include "StoreFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace StoreFiles;

namespace {

// Num1 occurs twice, first under KeypadMain and then under KeypadNumber, so a path has to look at
// the parent to reach the second one. The ids tell which element was picked. Several tests compare
// a file with these exact bytes, so the whitespace counts too.
const QByteArray keysDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<Application id="root">
 <System id="system">
  <Window id="window"/>
 </System>
 <KeypadMain id="main">
  <Num1 id="main1"/>
  <Num2 id="main2"/>
 </KeypadMain>
 <KeypadNumber id="pad">
  <Num1 id="pad1"/>
 </KeypadNumber>
</Application>
)";

// Application > E1 > E2 > ... > E12, each with the id "eN".
QByteArray chainDocument()
{
    // Opening tags run from E1 up to E12 and closing tags from E12 back to E1; any other order
    // would not be well-formed XML.
    QByteArray xml = "<Application id=\"root\">";
    for (int i = 1; i <= 12; ++i)
        xml += "<E" + QByteArray::number(i) + " id=\"e" + QByteArray::number(i) + "\">";
    for (int i = 12; i >= 1; --i)
        xml += "</E" + QByteArray::number(i) + ">";
    return xml + "</Application>\n";
}

// The leaf-first path E<from>, E<from-1>, ... E1, then the extra names.
QStringList chainPath(int from, const QStringList &extra = {})
{
    // chainPath(3) gives E3, E2, E1. An extra name such as "Application" lands behind E1, where
    // the outermost ancestor belongs.
    QStringList path;
    for (int i = from; i >= 1; --i)
        path << QStringLiteral("E%1").arg(i);
    return path + extra;
}

// Makes every write to a file beyond `bytes` fail, as a full disk does.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The old limit is read first, because both the new limit and the destructor start from
        // it.
        getrlimit(RLIMIT_FSIZE, &previous);
        // By default SIGXFSZ ends the process. Ignored, it lets the oversized write return with
        // EFBIG, which is the failure the caller needs to see.
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit holds for the whole process, not for one file, so an instance should live only as
    // long as the write it is meant to break.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, oldHandler);
    }
    // Stays false when setrlimit refuses the new limit. A test has to check it, or its write would
    // succeed and prove nothing.
    bool active = false;

private:
    rlimit previous {};
    void (*oldHandler)(int) = nullptr;
};

} // namespace

class TestQtXMLHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void selection_data();
    void selection();
    void writtenFormat();
    void valueConversion_data();
    void valueConversion();
    void escapedValueReadsBack();
    void creation_data();
    void creation();
    void appendUnderAbsentElement();
    void accessThatChangesNothing_data();
    void accessThatChangesNothing();
    void damagedFileKeptAside_data();
    void damagedFileKeptAside();
    void keptAsideNameTaken();
    void emptyFileReplaced();
    void failedSaveKeepsPreviousFile();
    void valueThatWouldNotReadBack_data();
    void valueThatWouldNotReadBack();
    void fileThatCannotBeMade_data();
    void fileThatCannotBeMade();
    void unmovableDamagedFileLeftAlone();
    void pipeInTheWayIsNeverOpened();

private:
    // Created by init() and deleted by cleanup(); deleting it also removes the folder from disk
    // with what the test left inside.
    QTemporaryDir *dir = nullptr;
    // Names a file "config" in the fresh folder. init() does not create it, so a test that needs
    // content writes it first.
    QString path;
};

void TestQtXMLHelper::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    path = dir->filePath(QStringLiteral("config"));
}

void TestQtXMLHelper::cleanup()
{
    delete dir;
    dir = nullptr;
}

// An index of -1 takes the first element whose ancestors match too. From 0 upwards the index
// counts elements with the leaf name in document order, and only then are the ancestors checked.
// For Num1 the candidates are main1 (0) and pad1 (1), so index 0 with parent KeypadNumber selects
// nothing and index 1 selects pad1.
void TestQtXMLHelper::selection_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("nodePath");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expectedId"); // empty: nothing selected

    const QStringList num1Pad = {"Num1", "KeypadNumber"};
    QTest::newRow("root by its name") << keysDocument << QStringList{"Application"} << -1 << "root";
    QTest::newRow("root, rest of path not compared") << keysDocument << QStringList{"Application", "Nowhere"} << -1
                                                     << "root";
    QTest::newRow("keypad Num1 past the main Num1") << keysDocument << num1Pad << -1 << "pad1";
    QTest::newRow("index 0 counts all candidates") << keysDocument << num1Pad << 0 << "";
    QTest::newRow("index 1") << keysDocument << num1Pad << 1 << "pad1";
    QTest::newRow("index past its candidate") << keysDocument << QStringList{"Num1", "KeypadMain"} << 1 << "";
    QTest::newRow("negative index other than -1") << keysDocument << num1Pad << -2 << "";
    QTest::newRow("leaf alone takes the first") << keysDocument << QStringList{"Num1"} << -1 << "main1";
    QTest::newRow("root named as last entry")
        << keysDocument << QStringList{"Window", "System", "Application"} << -1 << "window";
    QTest::newRow("one ancestor too many")
        << keysDocument << QStringList{"Window", "System", "Application", "Outer"} << -1 << "";
    QTest::newRow("wrong parent") << keysDocument << QStringList{"Window", "KeypadMain"} << -1 << "";
    QTest::newRow("names are case-sensitive") << keysDocument << QStringList{"num1", "KeypadMain"} << -1 << "";
    QTest::newRow("absent element") << keysDocument << QStringList{"Cmd", "ScriptInterpreter"} << -1 << "";
    // A descendant with the leaf name wins over the root of the same name; the root is taken only
    // when no such descendant matches.
    QTest::newRow("inner element named like the root")
        << QByteArray("<Application id=\"root\"><Application id=\"inner\"/></Application>")
        << QStringList{"Application"} << -1 << "inner";
    // Eleven names are the longest path that still selects. The root counts as a name: ten chain
    // elements plus "Application" make eleven and work, eleven plus "Application" make twelve and
    // select nothing, though the elements exist.
    QTest::newRow("11 names") << chainDocument() << chainPath(11) << -1 << "e11";
    QTest::newRow("11 names ending at the root") << chainDocument() << chainPath(10, {"Application"}) << -1 << "e10";
    QTest::newRow("12 names") << chainDocument() << chainPath(12) << -1 << "";
    QTest::newRow("12 names ending at the root") << chainDocument() << chainPath(11, {"Application"}) << -1 << "";
}

void TestQtXMLHelper::selection()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, nodePath);
    QFETCH(int, index);
    QFETCH(QString, expectedId);

    QVERIFY(writeFile(path, xml));
    bool found = false;
    const QString id = QtXMLHelper(path, nodePath, index).nodeAttribute(QStringLiteral("id"), &found);

    QCOMPARE(id, expectedId);
    // Every element in these documents carries a non-empty id, so an empty expected id can only
    // mean that nothing was selected.
    QCOMPARE(found, !expectedId.isEmpty());
    // Reading changes nothing.
    QCOMPARE(readFile(path), xml);
}

void TestQtXMLHelper::writtenFormat()
{
    // The file does not exist yet, so this write also creates the root. Quote, newline and tab
    // must be escaped inside the attribute, while > and ' may stay as they are, and the expected
    // bytes pin down both.
    QtXMLHelper(path, {"Application"}).setNodeAttribute("text", QStringLiteral("a&b<c\"d\ne\tf>g'h"));
    // A new file carries the declaration exactly as it was made.
    QCOMPARE(readFile(path),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<Application text=\"a&amp;b&lt;c&quot;d&#xa;e&#x9;f>g'h\"/>\n"));

    // In the expected output Empty is a sibling of System, not its child: appendChildNode hands
    // back something that still appends to the same parent, so chained calls add siblings. To go
    // deeper, a new helper is needed, as for Window.
    QtXMLHelper(path, {"Application"}).appendChildNode("System").appendChildNode("Empty");
    QtXMLHelper(path, {"System"}).appendChildNode("Window");
    QtXMLHelper(path, {"Window", "System"}).setNodeAttribute("x", 12);
    // Once read back, the declaration is written as the parser reports it;
    // one space of indentation per level, childless elements in short form.
    QCOMPARE(readFile(path),
             QByteArray("<?xml version='1.0' encoding='UTF-8'?>\n"
                        "<Application text=\"a&amp;b&lt;c&quot;d&#xa;e&#x9;f>g'h\">\n"
                        " <System>\n"
                        "  <Window x=\"12\"/>\n"
                        " </System>\n"
                        " <Empty/>\n"
                        "</Application>\n"));
}

void TestQtXMLHelper::valueConversion_data()
{
    // The stored column is needed besides the text: an empty string is stored as an empty
    // attribute, while a refused type leaves no attribute at all, and both have the text "".
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("text");

    QTest::newRow("bool true") << QVariant(true) << true << "1";
    QTest::newRow("bool false") << QVariant(false) << true << "0";
    QTest::newRow("int") << QVariant(int(-42)) << true << "-42";
    QTest::newRow("int max") << QVariant(int(2147483647)) << true << "2147483647";
    // This is 2^53 + 1, the first positive integer a double cannot hold. A conversion that went
    // through double would write ...992 instead.
    QTest::newRow("qint64") << QVariant(qint64(9007199254740993LL)) << true << "9007199254740993";
    QTest::newRow("qint64 min") << QVariant(std::numeric_limits<qint64>::min()) << true << "-9223372036854775808";
    QTest::newRow("double 0.1") << QVariant(0.1) << true << "0.1";
    // Doubles are expected in the shortest form that reads back to the same value: 0.1 stays
    // "0.1", while a third needs sixteen digits.
    QTest::newRow("double third") << QVariant(1.0 / 3) << true << "0.3333333333333333";
    QTest::newRow("double whole") << QVariant(100.0) << true << "100";
    QTest::newRow("double large") << QVariant(1e20) << true << "1e+20";
    QTest::newRow("double small") << QVariant(-2.5e-7) << true << "-2.5e-07";
    QTest::newRow("string") << QVariant(QStringLiteral("Alt|Ctrl")) << true << "Alt|Ctrl";
    QTest::newRow("empty string") << QVariant(QString()) << true << "";
    // From here on the types are refused, even where the value itself, such as 7, would fit a
    // supported type. The caller must convert to int, qint64, double, bool or QString first.
    QTest::newRow("uint") << QVariant(uint(7)) << false << "";
    QTest::newRow("quint64") << QVariant(quint64(7)) << false << "";
    QTest::newRow("byte array") << QVariant(QByteArray("7")) << false << "";
    QTest::newRow("invalid") << QVariant() << false << "";
}

void TestQtXMLHelper::valueConversion()
{
    QFETCH(QVariant, value);
    QFETCH(bool, stored);
    QFETCH(QString, text);

    QVERIFY(writeFile(path, "<Application><Target/></Application>\n"));
    const QByteArray before = readFile(path);
    bool ok = false;
    QtXMLHelper(path, {"Target"}).setNodeAttribute("value", value, &ok);
    // The flag does not tell whether a value was stored: it is true for the refused types as well,
    // so callers cannot use it to detect an unsupported type.
    QVERIFY(ok); // reported in every case

    // Parsed here with QDomDocument directly, so that a mistake shared by the helper's reading and
    // writing cannot hide itself.
    QDomDocument document;
    QVERIFY(document.setContent(readFile(path)));
    const QDomElement target = document.documentElement().firstChildElement("Target");
    QCOMPARE(target.hasAttribute("value"), stored);
    QCOMPARE(target.attribute("value"), text);
    if (stored)
        QVERIFY(readFile(path).contains("<Target value=\"" + text.toUtf8() + "\"/>"));
    else
        QCOMPARE(readFile(path), before);
}

void TestQtXMLHelper::escapedValueReadsBack()
{
    QVERIFY(writeFile(path, keysDocument));
    // Covers the characters with a meaning in markup as well as newline and tab. Written raw
    // inside an attribute, those two would come back as spaces, because an XML parser normalizes
    // attribute whitespace.
    const QString value = QStringLiteral("C:/a \"quoted\" & <odd> 'name'\n\tend");
    QtXMLHelper(path, {"Num2", "KeypadMain"}).setNodeAttribute("alias", value);
    const QByteArray bytes = readFile(path);
    QVERIFY(bytes.contains("&quot;quoted&quot; &amp; &lt;odd>"));
    QCOMPARE(QtXMLHelper(path, {"Num2", "KeypadMain"}).nodeAttribute("alias"), value);
}

void TestQtXMLHelper::creation_data()
{
    QTest::addColumn<QString>("subPath"); // below the temporary folder
    QTest::addColumn<bool>("newDirectories");

    QTest::newRow("existing folder") << "config" << false;
    QTest::newRow("missing folders") << "a/b/c/config" << true;
}

void TestQtXMLHelper::creation()
{
    QFETCH(QString, subPath);
    QFETCH(bool, newDirectories);

    const QString file = dir->filePath(subPath);
    const QString folder = QFileInfo(file).absolutePath();
    // Checks the starting point: without it, the missing-folders row could pass although the
    // folders had been there all along.
    QCOMPARE(QDir(folder).exists(), !newDirectories);
    LogCapture log;
    bool found = false;
    // A plain read is enough to create folders and file. The new root is Num1, and a root matched
    // by its own name is not checked against the rest of the path, so KeypadMain does no harm. The
    // flag reports the element, not the attribute, hence true with an empty value.
    const QString value = QtXMLHelper(file, {"Num1", "KeypadMain"}).nodeAttribute("fullFilePath", &found);

    QVERIFY(value.isEmpty());
    QVERIFY(found); // the new root is named after the leaf
    QVERIFY(QDir(folder).exists());
    QCOMPARE(readFile(file), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Num1/>\n"));
    // The new document serves the next access.
    QtXMLHelper(file, {"Num1"}).setNodeAttribute("alias", QStringLiteral("one"));
    QCOMPARE(QtXMLHelper(file, {"Num1"}).nodeAttribute("alias"), QStringLiteral("one"));
    // A file that is not there yet is made: nothing went wrong.
    QVERIFY(!log.contains("[ERROR]"));
}

void TestQtXMLHelper::appendUnderAbsentElement()
{
    QVERIFY(writeFile(path, keysDocument));
    QtXMLHelper(path, {"Python", "ScriptInterpreter"}).appendChildNode("Extra");
    QCOMPARE(readFile(path), keysDocument);
    // Starts as true so that the false checked below must come from the helper. Extra must not
    // turn up anywhere, neither at the root nor in a newly made ScriptInterpreter.
    bool found = true;
    QtXMLHelper(path, {"Extra"}).nodeAttribute("id", &found);
    QVERIFY(!found);
}

void TestQtXMLHelper::accessThatChangesNothing_data()
{
    // The numbers are the case labels of the switch in accessThatChangesNothing(); a new row needs
    // a matching case there.
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("rewritten");

    QTest::newRow("read") << 0 << false;
    QTest::newRow("read of an absent element") << 1 << false;
    QTest::newRow("write of the same value") << 2 << false;
    QTest::newRow("write of an unsigned value") << 3 << false;
    QTest::newRow("write of a new value") << 4 << true;
}

void TestQtXMLHelper::accessThatChangesNothing()
{
    QFETCH(int, action);
    QFETCH(bool, rewritten);

    // A file as an older run (with its own attribute order) may have left it.
    const QByteArray original = R"(<?xml version="1.0" encoding="UTF-8"?>
<Application Version="1.0.0">
 <System startupFlag="1" hideKeyboardFlag="0" firstReadMe="1" zeta="z" alpha="a"/>
 <KeypadMain>
  <Num5 shortcuts="Alt|Ctrl" fullFilePath="/opt/tool" alias="Tool" extra="x"/>
 </KeypadMain>
</Application>
)";
    QVERIFY(writeFile(path, original));
    // Thirty days back, so that a rewrite shows in the modification time even where the file
    // system keeps coarse timestamps.
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    {
        // The inner block closes the file before its time is read back and before the helper gets
        // to it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // Read back from disk instead of using the requested time, since the file system may have
    // rounded it.
    const QDateTime before = QFileInfo(path).lastModified();

    const QStringList num5 = {"Num5", "KeypadMain"};
    switch (action) {
    case 0:
        QCOMPARE(QtXMLHelper(path, num5).nodeAttribute("fullFilePath"), QStringLiteral("/opt/tool"));
        break;
    case 1:
        QCOMPARE(QtXMLHelper(path, {"Window", "System"}).nodeAttribute("x"), QString());
        break;
    case 2:
        QtXMLHelper(path, num5).setNodeAttribute("alias", QStringLiteral("Tool"));
        break;
    case 3:
        QtXMLHelper(path, num5).setNodeAttribute("alias", uint(3));
        break;
    case 4:
        QtXMLHelper(path, num5).setNodeAttribute("alias", QStringLiteral("Other"));
        break;
    }

    QCOMPARE(readFile(path) != original, rewritten);
    // Catches what the byte comparison cannot: a file saved again with identical content.
    QCOMPARE(QFileInfo(path).lastModified() != before, rewritten);
    if (rewritten)
        QCOMPARE(QtXMLHelper(path, num5).nodeAttribute("alias"), QStringLiteral("Other"));
}

void TestQtXMLHelper::damagedFileKeptAside_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("not XML") << "config" << QByteArray("this is no configuration\n");
    QTest::newRow("truncated") << "config" << keysDocument.left(keysDocument.size() / 2);
    // Each <a> is closed again, so this document is well-formed and only its depth is the problem.
    // It must end up kept aside like the broken ones, without exhausting the stack on the way.
    QByteArray deep = "<Application>";
    deep += QByteArray("<a>").repeated(100000);
    QTest::newRow("nested 100000 levels") << "config" << deep + QByteArray("</a>").repeated(100000) + "</Application>";
    QTest::newRow("another file name") << "settings.xml" << QByteArray("<Application><System>");
}

void TestQtXMLHelper::damagedFileKeptAside()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);

    const QString file = dir->filePath(fileName);
    QVERIFY(writeFile(file, content));
    LogCapture log;
    bool found = true;
    QtXMLHelper(file, {"Num1", "KeypadMain"}).nodeAttribute("fullFilePath", &found);

    // Exactly one kept file is expected: a single access must not move anything aside twice.
    const QStringList kept = brokenFiles(dir->path(), fileName);
    QCOMPARE(kept.size(), 1);
    // The file name is escaped because the dot in "settings.xml" would otherwise match any
    // character. The suffix is eight digits, a hyphen and six digits, the same yyyyMMdd-hhmmss
    // pattern that keptAsideNameTaken() builds.
    QVERIFY(QRegularExpression("^" + QRegularExpression::escape(fileName) + "\\.broken-\\d{8}-\\d{6}$")
                .match(kept.first())
                .hasMatch());
    const QString keptPath = dir->filePath(kept.first());
    QCOMPARE(readFile(keptPath), content);
    // Where the user's file went.
    QVERIFY(log.all().filter("damaged configuration file kept as: " + keptPath).value(0).startsWith("[ERROR]"));
    // The same access that moved the damaged file away already works on the new document, whose
    // root is Num1.
    QVERIFY(found);
    QCOMPARE(readFile(file), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Num1/>\n"));
}

void TestQtXMLHelper::keptAsideNameTaken()
{
    // Take the names of this second and the next ones, so that the kept file
    // must get a number whenever the access happens.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    // Covers the current second and the two after it, so the access below may start up to two
    // seconds late and still find its name taken.
    for (int s = 0; s < 3; ++s) {
        const QString name = "config.broken-" + now.addSecs(s).toString("yyyyMMdd-hhmmss");
        QVERIFY(writeFile(dir->filePath(name), "older " + name.toUtf8()));
        taken << name;
    }
    QVERIFY(writeFile(path, "<Application"));
    LogCapture log;
    QtXMLHelper(path, {"Application"}).nodeAttribute("Version");

    for (const QString &name : taken)
        QCOMPARE(readFile(dir->filePath(name)), "older " + name.toUtf8());
    const QStringList kept = brokenFiles(dir->path());
    // The three older files plus the newly kept one; fewer would mean that an older one had been
    // overwritten.
    QCOMPARE(kept.size(), 4);
    QString fresh;
    for (const QString &name : kept)
        if (!taken.contains(name))
            fresh = name;
    // Cutting the last two characters, "-1", must leave one of the taken names: the number is
    // appended to the timestamp name and counting starts at 1.
    QVERIFY2(taken.contains(fresh.chopped(2)) && fresh.endsWith("-1"), qPrintable(fresh));
    QCOMPARE(readFile(dir->filePath(fresh)), QByteArray("<Application"));
    QVERIFY(log.messages().contains("damaged configuration file kept as: " + dir->filePath(fresh)));
}

void TestQtXMLHelper::emptyFileReplaced()
{
    // Zero bytes are not a valid document either, but this case is handled like a missing file: a
    // new root is made and nothing is moved aside.
    QVERIFY(writeFile(path, QByteArray()));
    QtXMLHelper(path, {"Application"}).setNodeAttribute("Version", QStringLiteral("1.0.0"));
    // Nothing in it to keep.
    QVERIFY(brokenFiles(dir->path()).isEmpty());
    QCOMPARE(readFile(path),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Application Version=\"1.0.0\"/>\n"));
}

void TestQtXMLHelper::failedSaveKeepsPreviousFile()
{
    QVERIFY(writeFile(path, keysDocument));
    {
        // The new document is bigger than the limit: the write fails midway.
        FileSizeLimit limit(keysDocument.size() / 2);
        // Without the limit in force the save would succeed and the checks below would fail for a
        // misleading reason.
        QVERIFY(limit.active);
        LogCapture log;
        QtXMLHelper(path, {"Num1", "KeypadMain"}).setNodeAttribute("fullFilePath", QStringLiteral("/new/target"));
        QVERIFY(log.all().filter("failed to write xml file: " + path).value(0).startsWith("[ERROR]"));
        // The reason for the failure must be logged along with the path, so that a full disk can
        // be told from, say, missing rights.
        QVERIFY(log.all().filter("EFBIG").value(0).startsWith("[ERROR]"));
        // The change is not kept in memory either: reads give what the file holds.
        QCOMPARE(QtXMLHelper(path, {"Num1", "KeypadMain"}).nodeAttribute("fullFilePath"), QString());
    }
    QCOMPARE(readFile(path), keysDocument);
    // The unfinished new file is gone too.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"config"});
    // Without the limit the same change is saved.
    QtXMLHelper(path, {"Num1", "KeypadMain"}).setNodeAttribute("fullFilePath", QStringLiteral("/new/target"));
    QCOMPARE(QtXMLHelper(path, {"Num1", "KeypadMain"}).nodeAttribute("fullFilePath"), QStringLiteral("/new/target"));
}

void TestQtXMLHelper::valueThatWouldNotReadBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("stored");

    // XML 1.0 allows neither U+FFFF nor U+FFFE, so a file containing them could not be parsed
    // again. Such a save is refused before it replaces the good file.
    QTest::newRow("noncharacter U+FFFF") << (QStringLiteral("a") + QChar(0xFFFF) + QStringLiteral("b")) << false;
    QTest::newRow("noncharacter U+FFFE") << (QStringLiteral("a") + QChar(0xFFFE) + QStringLiteral("b")) << false;
    // 2 * 1024 * 1024 = 2097152 characters, at least as many bytes in the file.
    QTest::newRow("more than the size limit") << QString(2 * 1024 * 1024, QLatin1Char('x')) << false;
    // Unlike the noncharacters above, these two are expected to survive the round trip unchanged,
    // the NUL without cutting the string short.
    QTest::newRow("control character") << (QStringLiteral("a") + QChar(1) + QStringLiteral("b")) << true;
    QTest::newRow("NUL character") << (QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << true;
}

void TestQtXMLHelper::valueThatWouldNotReadBack()
{
    QFETCH(QString, value);
    QFETCH(bool, stored);

    QVERIFY(writeFile(path, keysDocument));
    LogCapture log;
    QtXMLHelper(path, {"Num2", "KeypadMain"}).setNodeAttribute("alias", value);
    QCOMPARE(log.messages().contains("failed to write xml file: " + path), !stored);
    if (!stored)
        QCOMPARE(readFile(path), keysDocument);
    // The file stays readable either way.
    bool found = false;
    // Num2 has no alias in keysDocument, so after a refused save the read gives an empty string,
    // while the flag is still true because the element itself exists.
    QCOMPARE(QtXMLHelper(path, {"Num2", "KeypadMain"}).nodeAttribute("alias", &found), stored ? value : QString());
    QVERIFY(found);
    QVERIFY(brokenFiles(dir->path()).isEmpty());
}

void TestQtXMLHelper::fileThatCannotBeMade_data()
{
    QTest::addColumn<int>("obstacle");
    QTest::addColumn<bool>("writeTried"); // false: something is there that cannot be read

    QTest::newRow("config is a folder") << 0 << false;
    QTest::newRow("its folder is a file") << 1 << true;
    QTest::newRow("folder that takes no files") << 2 << true;
}

void TestQtXMLHelper::fileThatCannotBeMade()
{
    QFETCH(int, obstacle);
    QFETCH(bool, writeTried);

    QString file;
    QString blocker;
    switch (obstacle) {
    case 0:
        file = path;
        // Creating "inside" makes the config path itself a folder, and a non-empty one, so that
        // its loss or removal would show.
        QVERIFY(QDir().mkpath(path + "/inside"));
        break;
    case 1:
        blocker = dir->filePath("blocker");
        QVERIFY(writeFile(blocker, "keep me"));
        // The parent of this path is a regular file, so the missing folder cannot be created.
        file = blocker + "/config";
        break;
    case 2:
        file = QStringLiteral("/proc/self/config"); // not even root can add a file there
        break;
    }

    LogCapture log;
    bool found = true;
    // In creation() the same two-name path succeeds on a missing file. Here no file can be made,
    // so no element is reported.
    QCOMPARE(QtXMLHelper(file, {"Num1", "KeypadMain"}).nodeAttribute("fullFilePath", &found), QString());
    QVERIFY(!found);
    QVERIFY(log.all().filter("failed to load xml: " + file).value(0).startsWith("[ERROR]"));

    // A one-name path makes a root in memory; it is written where a file can
    // be made, and saving it fails and says so. Over something that cannot be
    // read nothing is written at all.
    log.clear();
    bool ok = false;
    QtXMLHelper(file, {"Application"}).setNodeAttribute("Version", QStringLiteral("1.0.0"), &ok);
    // True even though nothing reaches the disk: the flag says that the element was there to set,
    // and a failed save shows only in the log.
    QVERIFY(ok);
    QCOMPARE(log.count("failed to write xml file: " + file) >= 1, writeTried);
    if (!writeTried)
        QVERIFY(log.all().filter("failed to read xml file: " + file).value(0).startsWith("[ERROR]"));

    switch (obstacle) {
    case 0:
        // A folder in the way is not a damaged file: it must be neither renamed nor emptied.
        QVERIFY(QFileInfo(path + "/inside").isDir());
        QVERIFY(brokenFiles(dir->path()).isEmpty());
        break;
    case 1:
        QCOMPARE(readFile(blocker), QByteArray("keep me"));
        break;
    case 2:
        QVERIFY(!QFileInfo::exists(file));
        break;
    }
}

void TestQtXMLHelper::unmovableDamagedFileLeftAlone()
{
    // Not XML, and nobody can rename it: it must be neither replaced nor written.
    const QString file = QStringLiteral("/proc/self/status");
    LogCapture log;
    bool found = true;
    // A write and a read, because both have to load the file first. Each access logs its own pair
    // of messages, which gives the counts of 2 below.
    QtXMLHelper(file, {"Application"}).setNodeAttribute("Version", QStringLiteral("1.0.0"));
    QtXMLHelper(file, {"Num1", "KeypadMain"}).nodeAttribute("fullFilePath", &found);
    QVERIFY(!found);
    QCOMPARE(log.count("failed to keep the damaged configuration file aside, leaving it untouched: " + file), 2);
    QCOMPARE(log.count("failed to load xml: " + file), 2);
    QCOMPARE(log.count("failed to write xml file"), 0);
    // The kernel's status text begins with "Name:", so the path still shows its own content.
    QVERIFY(readFile(file).startsWith("Name:"));
}

void TestQtXMLHelper::pipeInTheWayIsNeverOpened()
{
    // Opening a pipe without a writer (or reader) blocks: the store must not.
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    LogCapture log;
    bool found = true;
    QtXMLHelper(path, {"Application"}).setNodeAttribute("Version", QStringLiteral("1.0.0"));
    QCOMPARE(QtXMLHelper(path, {"Num1", "KeypadMain"}).nodeAttribute("fullFilePath", &found), QString());
    QVERIFY(!found);
    // One message for the write and one for the read.
    QCOMPARE(log.count("failed to load xml: " + path), 2);
    QVERIFY(log.all().filter("not a regular file").value(0).startsWith("[ERROR]"));
    QVERIFY(!log.contains("failed to write xml file"));
    struct stat info {};
    // stat looks at the path without opening it, so the check itself cannot block. It shows that
    // the pipe was not replaced by a regular file.
    QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
    QVERIFY(brokenFiles(dir->path()).isEmpty());
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included afterwards
// because the Q_OBJECT class is declared in a .cpp file and its generated code needs to see that
// declaration.
QTEST_GUILESS_MAIN(TestQtXMLHelper)
#include "tst_QtXMLHelper.moc"
