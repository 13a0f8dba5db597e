#include "LogCapture.h"
#include "StoreFiles.h"
#include "store/ConfigDocument.h"
#include "store/ConfigStore.h"
#include "store/FileStat.h"
#include "store/QtXMLHelper.h"
#include "store/SystemCodePage.h"
#include "system/UserNotice.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace StoreFiles;

namespace {

// A used document with every layout element, a key bound and interpreters set.
QByteArray usedDocument(const QString &alias = QStringLiteral("Weekly"),
                        const QString &declaration = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>"))
{
    QString keys;
    for (int n = 1; n <= 9; ++n)
        keys += n == 5 ? QStringLiteral("  <Num5 fullFilePath=\"/srv/report.odt\" alias=\"%1\" shortcuts=\"Ctrl\"/>\n").arg(alias)
                       : QStringLiteral("  <Num%1/>\n").arg(n);
    QString pad;
    for (int n = 1; n <= 9; ++n)
        pad += QStringLiteral("  <Num%1/>\n").arg(n);
    const QString text = declaration + QStringLiteral("\n<Application Version=\"1.0.0\">\n"
                                                      " <System firstReadMe=\"1\" startupFlag=\"1\" hideKeyboardFlag=\"0\">\n"
                                                      "  <Window/>\n"
                                                      " </System>\n"
                                                      " <ScriptInterpreter>\n"
                                                      "  <Python path=\"/usr/bin/python3\" args=\"-u\"/>\n"
                                                      "  <Cmd path=\"cmd\" args=\"/k\"/>\n"
                                                      " </ScriptInterpreter>\n"
                                                      " <KeypadMain>\n")
        + keys + QStringLiteral(" </KeypadMain>\n <KeypadNumber>\n") + pad
        + QStringLiteral(" </KeypadNumber>\n</Application>\n");
    return text.toUtf8();
}

// Waits until the clock has moved past the file's time stamps, so that the
// store's next look at it can trust them.
bool waitSettled(const QString &path)
{
    for (int i = 0; i < 1000; ++i) {
        if (FileStat::instance().identify(path).settled)
            return true;
        QTest::qWait(5);
    }
    return false;
}

// Lets the process open no more files: the soft limit goes down to the lowest
// free descriptor, so every open fails with EMFILE, as when a program has run
// out of them.
class NoDescriptorsLeft
{
public:
    NoDescriptorsLeft()
    {
        getrlimit(RLIMIT_NOFILE, &previous);
        const int lowestFree = dup(0);
        close(lowestFree);
        rlimit limit = previous;
        limit.rlim_cur = rlim_t(lowestFree);
        active = lowestFree > 0 && setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
    ~NoDescriptorsLeft() { setrlimit(RLIMIT_NOFILE, &previous); }
    bool active = false;

private:
    rlimit previous {};
};

QString attribute(const QByteArray &bytes, const QString &grid, int number, const QString &name)
{
    QDomDocument document;
    document.setContent(bytes);
    return document.documentElement()
        .firstChildElement(grid)
        .firstChildElement(QStringLiteral("Num%1").arg(number))
        .attribute(name, QStringLiteral("<absent>"));
}

// The file system's answer, frozen: what a file system with coarse time
// stamps gives for a file changed within the clock tick of the last look.
class FrozenStat : public FileStat
{
public:
    FrozenStat(const QString &path, bool settled)
        : frozen(FileStat::instance().identify(path))
    {
        frozen.settled = settled;
        FileStat::setInstance(this);
    }
    ~FrozenStat() override { FileStat::setInstance(nullptr); }
    Identity identify(const QString &) const override { return frozen; }

private:
    Identity frozen;
};

// Another program's edit that lands while the store is inside one access:
// just before the store's look at the file number `at` (counting from 1).
class EditDuringAccess : public FileStat
{
public:
    EditDuringAccess(int at, std::function<void()> edit)
        : platform(FileStat::instance()), at(at), edit(std::move(edit))
    {
        FileStat::setInstance(this);
    }
    ~EditDuringAccess() override { FileStat::setInstance(nullptr); }
    Identity identify(const QString &path) const override
    {
        if (++looks == at)
            edit();
        return platform.identify(path);
    }
    mutable int looks = 0;

private:
    const FileStat &platform;
    int at;
    std::function<void()> edit;
};

// The system's code page as a test chooses it.
class ChosenCodePage : public SystemCodePage
{
public:
    explicit ChosenCodePage(const QByteArray &name) : chosen(QTextCodec::codecForName(name))
    {
        if (!name.isEmpty())
            SystemCodePage::setInstance(this);
    }
    ~ChosenCodePage() override { SystemCodePage::setInstance(nullptr); }
    QTextCodec *codec() const override { return chosen; }

private:
    QTextCodec *chosen;
};

// Makes every write to a file beyond `bytes` fail, as a full disk does.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, oldHandler);
    }
    bool active = false;

private:
    rlimit previous {};
    void (*oldHandler)(int) = nullptr;
};

// Puts the file's modification time a minute back: it has been still.
bool makeStill(const QString &path)
{
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_sec -= 60;
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

class TestConfigStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answersFromMemoryWithNoDescriptorLeft();
    void changeOnDiskIsReadAgain_data();
    void changeOnDiskIsReadAgain();
    void stampsOfTheSameTick_data();
    void stampsOfTheSameTick();
    void declaredEncodings_data();
    void declaredEncodings();
    void damageWhileRunningWaits_data();
    void damageWhileRunningWaits();
    void damagedFileStaysUntilReplaced();
    void removedWhileRunning();
    void halfWrittenFileIsReadOnceComplete_data();
    void halfWrittenFileIsReadOnceComplete();
    void editDuringSaveIsKept();

private:
    QTemporaryDir *dir = nullptr;
    QString path;
};

void TestConfigStore::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    path = dir->filePath(QStringLiteral("config"));
    setConfigFilePathOverride(path);
}

void TestConfigStore::cleanup()
{
    setConfigFilePathOverride(QString());
    delete dir;
    dir = nullptr;
}

void TestConfigStore::answersFromMemoryWithNoDescriptorLeft()
{
    QVERIFY(writeFile(path, usedDocument()));
    prepareConfigAtStartup();
    QVERIFY(waitSettled(path));
    ConfigStore &store = ConfigStore::configuration();
    QCOMPARE(store.keyBinding(false, 5).alias, QStringLiteral("Weekly"));
    // Another document, ready to be put in place without a descriptor.
    const QString replacement = dir->filePath(QStringLiteral("replacement"));
    QVERIFY(writeFile(replacement, usedDocument(QStringLiteral("Monthly"))));
    const QByteArray replaced = readFile(replacement);

    {
        LogCapture log;
        NoDescriptorsLeft limit;
        QVERIFY(limit.active);
        QVERIFY(std::fopen(QFile::encodeName(path).constData(), "r") == nullptr);

        // The file is as the store last saw it: everything comes from memory.
        const ConfigStore::KeyBinding key = store.keyBinding(false, 5);
        QCOMPARE(key.target, QStringLiteral("/srv/report.odt"));
        QCOMPARE(key.alias, QStringLiteral("Weekly"));
        QCOMPARE(key.shortcuts, QStringLiteral("Ctrl"));
        const Interpreters interpreters = store.interpreters();
        QCOMPARE(interpreters.python.path, QStringLiteral("/usr/bin/python3"));
        QCOMPARE(interpreters.python.args, QStringLiteral("-u"));
        QCOMPARE(interpreters.cmd.path, QStringLiteral("cmd"));
        QCOMPARE(interpreters.cmd.args, QStringLiteral("/k"));
        QVERIFY(log.all().filter("[ERROR]").isEmpty());

        // Changed on disk, it must be read, and cannot be: the access fails,
        // says why, and writes nothing.
        QCOMPARE(std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path).constData()), 0);
        QCOMPARE(store.keyBinding(false, 5).alias, QString());
        store.setKeyAlias(false, 5, QStringLiteral("Lost"));
        store.setKeyShortcuts(false, 6, QStringLiteral("Alt"));
        QVERIFY(log.all().filter("EMFILE").value(0).startsWith("[ERROR]"));
        QVERIFY(log.all().filter("failed to read xml file: " + path).value(0).startsWith("[ERROR]"));
    }
    QCOMPARE(readFile(path), replaced);
    QVERIFY(brokenFiles(dir->path()).isEmpty());

    // With descriptors back, the new document is read and changes are written.
    QCOMPARE(store.keyBinding(false, 5).alias, QStringLiteral("Monthly"));
    store.setKeyAlias(false, 5, QStringLiteral("Daily"));
    QCOMPARE(attribute(readFile(path), "KeypadMain", 5, "alias"), QStringLiteral("Daily"));
}

void TestConfigStore::changeOnDiskIsReadAgain_data()
{
    QTest::addColumn<bool>("inPlace");

    // Rewritten with the same size, its modification time put back (as
    // copies that keep time stamps do).
    QTest::newRow("rewritten in place, time kept") << true;
    QTest::newRow("another file renamed over it") << false;
}

void TestConfigStore::changeOnDiskIsReadAgain()
{
    QFETCH(bool, inPlace);

    QVERIFY(writeFile(path, usedDocument()));
    prepareConfigAtStartup();
    ConfigStore &store = ConfigStore::configuration();
    const QString other = dir->filePath(QStringLiteral("other"));
    // The store's bytes are known before it writes them (the aliases have
    // the same length), so the edit follows its write at once.
    QString previous = QStringLiteral("Weekly");
    store.setKeyAlias(false, 5, QStringLiteral("mine000"));
    previous = QStringLiteral("mine000");
    for (int round = 1; round <= 5; ++round) {
        const QString mine = QStringLiteral("mine%1").arg(round, 3, 10, QLatin1Char('0'));
        const QString theirs = QStringLiteral("hand%1").arg(round, 3, 10, QLatin1Char('0'));
        QByteArray edited = readFile(path);
        edited.replace(previous.toUtf8(), theirs.toUtf8());
        struct stat before {};
        store.setKeyAlias(false, 5, mine);
        if (inPlace) {
            QCOMPARE(stat(QFile::encodeName(path).constData(), &before), 0);
            QVERIFY(writeFile(path, edited));
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        } else {
            QVERIFY(writeFile(other, edited));
            QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        }
        previous = theirs;
        QCOMPARE(store.keyBinding(false, 5).alias, theirs);
        QCOMPARE(QtXMLHelper(path, keyElementPath(false, 5)).nodeAttribute("alias"), theirs);
    }
}

void TestConfigStore::stampsOfTheSameTick_data()
{
    QTest::addColumn<bool>("settled");
    QTest::addColumn<QString>("alias");

    // The clock had not moved past the stamps: only the content can tell.
    QTest::newRow("stamps of the clock tick of the last look") << false << "hand";
    // Stamps older than the last look: a change would have moved them, so
    // memory answers.
    QTest::newRow("stamps older than the last look") << true << "mine";
}

void TestConfigStore::stampsOfTheSameTick()
{
    QFETCH(bool, settled);
    QFETCH(QString, alias);

    QVERIFY(writeFile(path, usedDocument()));
    prepareConfigAtStartup();
    ConfigStore &store = ConfigStore::configuration();
    FrozenStat stat(path, settled);
    store.setKeyAlias(false, 5, QStringLiteral("mine"));
    QByteArray edited = readFile(path);
    edited.replace("\"mine\"", "\"hand\"");
    QVERIFY(writeFile(path, edited));
    QCOMPARE(store.keyBinding(false, 5).alias, alias);
}

void TestConfigStore::declaredEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QByteArray>("codePage"); // the system's; empty: the platform's

    const QString chinese = QStringLiteral("周报 Weekly");
    const QString accented = QStringLiteral("Résumé");
    // Without a byte order mark of the codec's own: the rows add it.
    auto encoded = [](const char *codec, const QString &text) {
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        return QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &state);
    };
    const QByteArray platform;
    QTest::newRow("GBK") << encoded("GBK", QString::fromUtf8(usedDocument(chinese, "<?xml version=\"1.0\" encoding=\"GBK\"?>")))
                         << chinese << platform;
    QTest::newRow("gb2312, lower case")
        << encoded("GB2312", QString::fromUtf8(usedDocument(chinese, "<?xml version='1.0' encoding='gb2312'?>")))
        << chinese << platform;
    QTest::newRow("ISO-8859-1")
        << encoded("ISO-8859-1", QString::fromUtf8(usedDocument(accented, "<?xml version='1.0' encoding='ISO-8859-1'?>")))
        << accented << platform;
    const QString utf16 = QString::fromUtf8(usedDocument(chinese, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
    QTest::newRow("UTF-16, little-endian byte order mark")
        << QByteArray("\xFF\xFE", 2) + encoded("UTF-16LE", utf16) << chinese << platform;
    QTest::newRow("UTF-16, big-endian byte order mark")
        << QByteArray("\xFE\xFF", 2) + encoded("UTF-16BE", utf16) << chinese << platform;
    QTest::newRow("UTF-8, byte order mark") << QByteArray("\xEF\xBB\xBF") + usedDocument(chinese) << chinese << platform;
    // Notepad's "ANSI": the system's code page under the declaration it found.
    QTest::newRow("GBK saved as ANSI, declared UTF-8, code page 936")
        << encoded("GBK", QString::fromUtf8(usedDocument(chinese))) << chinese << QByteArray("GBK");
    QTest::newRow("GBK saved as ANSI, no declaration, code page 936")
        << encoded("GBK", QString::fromUtf8(usedDocument(chinese, QString()))) << chinese << QByteArray("GBK");
    QTest::newRow("Windows-1252 saved as ANSI, declared UTF-8, code page 1252")
        << encoded("windows-1252", QString::fromUtf8(usedDocument(accented))) << accented << QByteArray("windows-1252");
    // A document type declaration that names the root and declares nothing.
    QTest::newRow("type declaration naming the root")
        << usedDocument(chinese, "<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE Application>") << chinese << platform;
    QTest::newRow("type declaration with an external identifier")
        << usedDocument(chinese, "<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE Application SYSTEM \"pellora.dtd\">")
        << chinese << platform;
}

void TestConfigStore::declaredEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, alias);
    QFETCH(QByteArray, codePage);

    ChosenCodePage system(codePage);
    QVERIFY(codePage.isEmpty() || SystemCodePage::instance()->codec());
    QVERIFY(writeFile(path, bytes));
    LogCapture log;
    prepareConfigAtStartup();
    ConfigStore &store = ConfigStore::configuration();
    QCOMPARE(store.keyBinding(false, 5).alias, alias);
    QCOMPARE(store.keyBinding(false, 5).target, QStringLiteral("/srv/report.odt"));
    // Read as it is: not taken for damage, not rewritten.
    QVERIFY(log.all().filter("[ERROR]").isEmpty());
    QVERIFY(brokenFiles(dir->path()).isEmpty());
    QCOMPARE(readFile(path), bytes);

    // The first change writes UTF-8, and says so.
    store.setKeyTarget(false, 4, QStringLiteral("/srv/other"));
    const QByteArray written = readFile(path);
    QVERIFY(written.startsWith("<?xml version='1.0' encoding='UTF-8'?>\n") || !bytes.startsWith("<?xml"));
    QVERIFY(written.contains("<Application"));
    QVERIFY(QTextCodec::codecForMib(106)->canEncode(QString::fromUtf8(written)));
    QCOMPARE(attribute(written, "KeypadMain", 5, "alias"), alias);
    QCOMPARE(attribute(written, "KeypadMain", 4, "fullFilePath"), QStringLiteral("/srv/other"));
    QVERIFY(written.contains(alias.toUtf8()));
}

void TestConfigStore::damageWhileRunningWaits_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file is emptied
    QTest::addColumn<bool>("keptAside");

    QTest::newRow("not XML") << QByteArray("garbage\n") << true;
    QTest::newRow("cut short") << usedDocument().left(300) + "<<x" << true;
    QTest::newRow("another root") << QByteArray("<html><body/></html>\n") << true;
    QTest::newRow("type declaration with entities")
        << QByteArray("<!DOCTYPE Application [<!ENTITY e \"x\">]><Application Version=\"&e;\"/>\n") << true;
    QTest::newRow("emptied") << QByteArray() << false;
}

void TestConfigStore::damageWhileRunningWaits()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, keptAside);

    QVERIFY(writeFile(path, usedDocument()));
    prepareConfigAtStartup();
    ConfigStore &store = ConfigStore::configuration();
    QCOMPARE(store.keyBinding(false, 5).alias, QStringLiteral("Weekly"));
    QSignalSpy notices(UserNotice::instance(), &UserNotice::posted);
    // Only what this test makes the store say.
    QCoreApplication::processEvents();
    notices.clear();

    // While the program runs, the file is damaged; then a key changes. The
    // damage may be another program's save half-way: it is left as it is,
    // and the program goes on with what it read.
    QVERIFY(writeFile(path, content));
    store.setKeyAlias(true, 3, QStringLiteral("three"));
    QCOMPARE(readFile(path), content);
    QVERIFY(brokenFiles(dir->path()).isEmpty());
    QCOMPARE(store.keyBinding(false, 5).alias, QStringLiteral("Weekly"));
    QCOMPARE(store.keyBinding(true, 3).alias, QStringLiteral("three"));
    QCOMPARE(readFile(path), content);

    // It stays so: no longer written to, it is kept aside, and the document
    // read before, with both changes, takes its place.
    QVERIFY(makeStill(path));
    store.setKeyAlias(true, 4, QStringLiteral("four"));
    const QStringList kept = brokenFiles(dir->path());
    QCOMPARE(kept.size(), keptAside ? 1 : 0);
    QStringList expected = outline(usedDocument());
    const int pad = expected.indexOf(QStringLiteral(" KeypadNumber"));
    expected[pad + 3] = QStringLiteral("  Num3[alias=three]");
    expected[pad + 4] = QStringLiteral("  Num4[alias=four]");
    QCOMPARE(outline(readFile(path)), expected);
    if (keptAside) {
        QCOMPARE(readFile(dir->filePath(kept.first())), content);
        QTRY_COMPARE(notices.size(), 1);
        QVERIFY2(notices.first().at(1).toString().contains(dir->filePath(kept.first())),
                 qPrintable(notices.first().at(1).toString()));
    } else {
        // Nothing in it to keep, nothing to tell.
        QCoreApplication::processEvents();
        QCOMPARE(notices.size(), 0);
    }
}

void TestConfigStore::damagedFileStaysUntilReplaced()
{
    QVERIFY(writeFile(path, usedDocument()));
    prepareConfigAtStartup();
    ConfigStore &store = ConfigStore::configuration();
    QCOMPARE(store.keyBinding(false, 5).alias, QStringLiteral("Weekly"));
    const QByteArray damaged = usedDocument().left(300) + "<<x";
    QVERIFY(writeFile(path, damaged));
    store.setKeyAlias(true, 3, QStringLiteral("three"));
    QVERIFY(makeStill(path));
    {
        // The document cannot be written in its place (a full disk): the
        // damaged file is never left missing, and nothing is said yet.
        FileSizeLimit limit(200);
        QVERIFY(limit.active);
        store.setKeyAlias(true, 4, QStringLiteral("four"));
        QCOMPARE(readFile(path), damaged);
        QVERIFY(brokenFiles(dir->path()).isEmpty());
    }
    // Room again: the next access replaces it, with the changes made meanwhile.
    store.setKeyAlias(true, 5, QStringLiteral("five"));
    QCOMPARE(brokenFiles(dir->path()).size(), 1);
    const QByteArray written = readFile(path);
    QCOMPARE(attribute(written, "KeypadMain", 5, "alias"), QStringLiteral("Weekly"));
    QCOMPARE(attribute(written, "KeypadNumber", 3, "alias"), QStringLiteral("three"));
    QCOMPARE(attribute(written, "KeypadNumber", 4, "alias"), QStringLiteral("four"));
    QCOMPARE(attribute(written, "KeypadNumber", 5, "alias"), QStringLiteral("five"));
}

void TestConfigStore::removedWhileRunning()
{
    QVERIFY(writeFile(path, usedDocument()));
    prepareConfigAtStartup();
    ConfigStore &store = ConfigStore::configuration();
    QCOMPARE(store.keyBinding(false, 5).alias, QStringLiteral("Weekly"));

    // Gone while the program holds its document: the next change writes
    // that document again, not the default one.
    QVERIFY(QFile::remove(path));
    store.setKeyAlias(true, 3, QStringLiteral("three"));
    QStringList expected = outline(usedDocument());
    expected[expected.indexOf(QStringLiteral(" KeypadNumber")) + 3] = QStringLiteral("  Num3[alias=three]");
    QCOMPARE(outline(readFile(path)), expected);
    QVERIFY(brokenFiles(dir->path()).isEmpty());
}

void TestConfigStore::halfWrittenFileIsReadOnceComplete_data()
{
    QTest::addColumn<bool>("byAnAccess");

    QTest::newRow("read by the next access") << true;
    // Nothing else happens: the store looks again by itself.
    QTest::newRow("read again when it may be done") << false;
}

void TestConfigStore::halfWrittenFileIsReadOnceComplete()
{
    QFETCH(bool, byAnAccess);

    QVERIFY(writeFile(path, usedDocument()));
    prepareConfigAtStartup();
    ConfigStore &store = ConfigStore::configuration();
    QCOMPARE(store.keyBinding(false, 5).alias, QStringLiteral("Weekly"));

    // An editor saves in place: it empties the file and writes it.
    const QByteArray edited = usedDocument(QStringLiteral("Edited by hand"));
    QFile editor(path);
    QVERIFY(editor.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    QCOMPARE(editor.write(edited.left(edited.size() / 2)), qint64(edited.size() / 2));
    // A change in between waits; nothing is written over the half.
    store.setKeyShortcuts(false, 5, QStringLiteral("Alt"));
    QCOMPARE(readFile(path), edited.left(edited.size() / 2));
    QCOMPARE(editor.write(edited.mid(edited.size() / 2)), qint64(edited.size() - edited.size() / 2));
    editor.close();

    // The editor's file is read, and the change that waited is made on it.
    if (byAnAccess)
        QCOMPARE(store.keyBinding(false, 5).alias, QStringLiteral("Edited by hand"));
    QTRY_COMPARE_WITH_TIMEOUT(attribute(readFile(path), "KeypadMain", 5, "shortcuts"), QStringLiteral("Alt"),
                              ConfigStore::stillForMs * 3);
    QCOMPARE(attribute(readFile(path), "KeypadMain", 5, "alias"), QStringLiteral("Edited by hand"));
    QCOMPARE(store.keyBinding(false, 5).shortcuts, QStringLiteral("Alt"));
    QVERIFY(brokenFiles(dir->path()).isEmpty());
}

void TestConfigStore::editDuringSaveIsKept()
{
    QVERIFY(writeFile(path, usedDocument()));
    prepareConfigAtStartup();
    ConfigStore &store = ConfigStore::configuration();
    QCOMPARE(store.keyBinding(false, 5).alias, QStringLiteral("Weekly"));

    // The edit lands after the access has looked at the file and before it
    // writes: the write must not undo it.
    const QByteArray edited = usedDocument(QStringLiteral("Edited by hand"));
    EditDuringAccess edit(2, [&] { QVERIFY(writeFile(path, edited)); });
    store.setKeyShortcuts(false, 5, QStringLiteral("Alt|Ctrl"));
    QVERIFY(edit.looks >= 2);
    QCOMPARE(attribute(readFile(path), "KeypadMain", 5, "alias"), QStringLiteral("Edited by hand"));
    QCOMPARE(attribute(readFile(path), "KeypadMain", 5, "shortcuts"), QStringLiteral("Alt|Ctrl"));
    QCOMPARE(store.keyBinding(false, 5).alias, QStringLiteral("Edited by hand"));
}

QTEST_GUILESS_MAIN(TestConfigStore)
#include "tst_ConfigStore.moc"
