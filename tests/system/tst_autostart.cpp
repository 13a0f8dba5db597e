/*
 * Checks how the program registers itself to start at login, both as a value in a Windows Run key
 * and as a desktop entry in the XDG autostart folder. Most tests seed a temporary folder with an
 * earlier state, switch startup on or off, and compare the reported StartupChange or log line and
 * the stored result. setStartup() finds its folder through XDG_CONFIG_HOME, so a test that calls
 * it must first point that variable at a temporary folder, under an EnvironmentGuard. Further
 * tests pin the escaping of unusual paths, and the last group starts a written entry for real.
 */
#include "system/common_functions.h"
#include "system/DesktopEntry_xdg.h"

#include "LogCapture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// QFETCH and addColumn carry the value through Qt's meta-type system, which needs this declaration
// ahead of their use.
Q_DECLARE_METATYPE(StartupChange)

namespace {

// Gives an empty array for a file that cannot be opened, so a missing file and an empty one look
// alike; tests that care ask QFile::exists() as well.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Replaces the file's content. It makes no folders, so the parent has to exist already.
bool writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Saves an environment variable and puts it back when the test ends.
class EnvironmentGuard
{
public:
    // Reads the current value at construction, so the guard has to be created before the test
    // changes the variable.
    explicit EnvironmentGuard(const char *name)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {
    }
    // Runs on a failed check too, since QVERIFY and QCOMPARE leave the test by returning, so later
    // tests do not inherit the changed value.
    ~EnvironmentGuard()
    {
        if (m_wasSet)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept: the name has to outlive the guard, as a string literal does.
    const char *m_name;
    // An unset variable and an empty one read the same through qgetenv(), so this flag decides
    // whether to restore the value or to unset it.
    bool m_wasSet;
    QByteArray m_value;
};

// The executable's path with forward slashes, as Qt writes paths on every platform. The next two
// are the forms in which a Run key may name the same file.
const QString windowsExe = QStringLiteral("C:/Program Files/Pellora/Pellora.exe");
const QString windowsQuoted = QStringLiteral("\"C:\\Program Files\\Pellora\\Pellora.exe\"");
const QString windowsBare = QStringLiteral("C:\\Program Files\\Pellora\\Pellora.exe");
// The same file name in another folder: a matching name alone must not count as this executable's
// registration.
const QString foreignValue = QStringLiteral("\"D:\\Old copy\\Pellora.exe\"");

// What the autostart folder holds before and after a call.
enum class Entry { None, OwnQuoted, OwnBare, OwnWritten, Foreign, HiddenOwn, OwnSpaced, OtherGroup,
                   OwnWithArgument };

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which has to
// happen at global scope.
Q_DECLARE_METATYPE(Entry)

class tst_Autostart : public QObject
{
    Q_OBJECT

private slots:
    void runKeyValueData_data();
    void runKeyValueData();
    void runKeyRule_data();
    void runKeyRule();
    void runKeyNameOfDottedExecutable();
    void runKeyWriteFailure();

    void execCommand_data();
    void execCommand();
    void entryTextEscapesForKeyFile_data();
    void entryTextEscapesForKeyFile();
    void olderPercentEntryIsWrittenAgain();
    void entryPath_data();
    void entryPath();
    void setStartupRule_data();
    void setStartupRule();
    void unusualPathRoundTrip();
    void writtenEntryIsValid();
    void entryStartsTheExecutable_data();
    void entryStartsTheExecutable();
    void setStartupReportsWriteFailure();

private:
    QByteArray entryText(Entry entry) const;
};

void tst_Autostart::runKeyValueData_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("data");
    // The path turns to backslashes and gains quotes; without quotes the blank in "Program Files"
    // could end the program's name.
    QTest::newRow("with blank") << windowsExe << windowsQuoted;
    QTest::newRow("already native") << "C:\\Pellora\\Pellora.exe" << "\"C:\\Pellora\\Pellora.exe\"";
    QTest::newRow("second dot") << "D:/Apps/Pellora.v2.exe" << "\"D:\\Apps\\Pellora.v2.exe\"";
}

void tst_Autostart::runKeyValueData()
{
    QFETCH(QString, path);
    QFETCH(QString, data);
    // The leading :: is needed because this test slot has the same name as the free function and
    // hides it inside the class.
    QCOMPARE(::runKeyValueData(path), data);
}

void tst_Autostart::runKeyRule_data()
{
    QTest::addColumn<QString>("before"); // null: no value of that name
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("after");  // null: no value of that name
    QTest::addColumn<StartupChange>("change");

    // A null string stands for no value at all. It differs from the "" of the last row, which is a
    // value that exists and is empty.
    const QString absent;
    QTest::newRow("absent, on") << absent << true << windowsQuoted << StartupChange::Written;
    QTest::newRow("absent, off") << absent << false << absent << StartupChange::LeftAlone;
    QTest::newRow("quoted own, on") << windowsQuoted << true << windowsQuoted << StartupChange::Kept;
    // The unquoted form is accepted as it stands: switching on reports Kept and does not add the
    // quotes.
    QTest::newRow("bare own, on") << windowsBare << true << windowsBare << StartupChange::Kept;
    QTest::newRow("quoted own, off") << windowsQuoted << false << absent << StartupChange::Removed;
    QTest::newRow("bare own, off") << windowsBare << false << absent << StartupChange::Removed;
    QTest::newRow("foreign, on") << foreignValue << true << windowsQuoted << StartupChange::Written;
    // Switching off removes only this executable's own value, so another copy's registration
    // survives.
    QTest::newRow("foreign, off") << foreignValue << false << foreignValue
                                  << StartupChange::LeftAlone;
    // The stored text has to match in native form: the same path with forward slashes is not
    // recognised and is written anew.
    QTest::newRow("own with forward slashes is foreign, on")
        << QString("\"" + windowsExe + "\"") << true << windowsQuoted << StartupChange::Written;
    // The whole value is compared, so a command that starts this executable with something added
    // belongs to someone else and stays.
    QTest::newRow("own with an argument is foreign, off")
        << QString(windowsQuoted + " --hidden") << false << QString(windowsQuoted + " --hidden")
        << StartupChange::LeftAlone;
    QTest::newRow("empty value, on") << "" << true << windowsQuoted << StartupChange::Written;
}

// The rule against an INI file standing in for the registry; every step goes
// through a fresh QSettings, so what is checked is what was stored.
void tst_Autostart::runKeyRule()
{
    QFETCH(QString, before);
    QFETCH(bool, on);
    QFETCH(QString, after);
    QFETCH(StartupChange, change);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Run.ini"));
    // Another program's value, which has to come through each row unchanged.
    const QString neighbour = QStringLiteral("\"C:\\Tools\\other.exe\" /tray");
    {
        // The object's destructor writes its pending changes, so the block's end puts the starting
        // state into the file before the rule runs.
        QSettings seed(file, QSettings::IniFormat);
        seed.setValue(QStringLiteral("OtherTool"), neighbour);
        if (!before.isNull())
            seed.setValue(QStringLiteral("Pellora"), before);
    }
    {
        QSettings runKey(file, QSettings::IniFormat);
        QCOMPARE(applyRunKeyStartup(runKey, QStringLiteral("Pellora"), windowsExe, on), change);
    }
    QSettings stored(file, QSettings::IniFormat);
    QCOMPARE(stored.contains(QStringLiteral("Pellora")), !after.isNull());
    if (!after.isNull())
        QCOMPARE(stored.value(QStringLiteral("Pellora")).toString(), after);
    QCOMPARE(stored.value(QStringLiteral("OtherTool")).toString(), neighbour);
    // Counts the keys to catch stray ones: the neighbour alone makes 1, and with the program's own
    // value there are 2.
    QCOMPARE(stored.allKeys().size(), after.isNull() ? 1 : 2);
}

// On Windows the application name is the executable's name up to its first dot;
// the value is stored under that name while its data keeps the whole file name.
void tst_Autostart::runKeyNameOfDottedExecutable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Run.ini"));
    const QString exe = QStringLiteral("D:/Apps/Pellora.v2.exe");
    // baseName() stops at the first dot, so "Pellora.v2.exe" gives "Pellora".
    const QString name = QFileInfo(exe).baseName();
    QCOMPARE(name, QStringLiteral("Pellora"));
    {
        QSettings runKey(file, QSettings::IniFormat);
        QCOMPARE(applyRunKeyStartup(runKey, name, exe, true), StartupChange::Written);
        // The second call has to recognise the value just written by its full path, although the
        // key's name lacks the ".v2" part.
        QCOMPARE(applyRunKeyStartup(runKey, name, exe, true), StartupChange::Kept);
    }
    QSettings stored(file, QSettings::IniFormat);
    QCOMPARE(stored.allKeys(), QStringList{QStringLiteral("Pellora")});
    QCOMPARE(stored.value(QStringLiteral("Pellora")).toString(),
             QStringLiteral("\"D:\\Apps\\Pellora.v2.exe\""));
}

// A store that cannot be written is reported, not counted as registered.
void tst_Autostart::runKeyWriteFailure()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An ordinary file takes the place of the folder that Run.ini would need. Unlike missing
    // permissions, this stops even a privileged user from creating it.
    QVERIFY(writeAll(dir.filePath(QStringLiteral("blocker")), "not a folder"));
    QSettings runKey(dir.filePath(QStringLiteral("blocker/Run.ini")), QSettings::IniFormat);
    // QSettings::setValue() returns nothing, and a failed write shows only in status() after a
    // sync. Failed here shows that the outcome of the write is looked at.
    QCOMPARE(applyRunKeyStartup(runKey, QStringLiteral("Pellora"), windowsExe, true),
             StartupChange::Failed);
}

void tst_Autostart::execCommand_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/Pellora" << "\"/usr/bin/Pellora\"";
    QTest::newRow("blank") << "/opt/My Apps/Pellora" << "\"/opt/My Apps/Pellora\"";
    // Quote, backquote, dollar and backslash are special inside a quoted Exec argument, so each
    // gets one backslash: a"b becomes a\"b.
    QTest::newRow("quote") << "/opt/a\"b/Pellora" << "\"/opt/a\\\"b/Pellora\"";
    QTest::newRow("backquote") << "/opt/a`b/Pellora" << "\"/opt/a\\`b/Pellora\"";
    QTest::newRow("dollar") << "/opt/$HOME/Pellora" << "\"/opt/\\$HOME/Pellora\"";
    QTest::newRow("backslash") << "/opt/a\\b/Pellora" << "\"/opt/a\\\\b/Pellora\"";
    // A single "%" begins a field code in Exec, so a literal one is doubled and "100%" becomes
    // "100%%".
    QTest::newRow("percent") << "/opt/100%/Pellora" << "\"/opt/100%%/Pellora\"";
    QTest::newRow("field code lookalike") << "/opt/%f/Pellora" << "\"/opt/%%f/Pellora\"";
    QTest::newRow("non-ASCII") << QString::fromUtf8("/home/小明/Pellora")
                               << QString::fromUtf8("\"/home/小明/Pellora\"");
}

void tst_Autostart::execCommand()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    // This is the quoting level alone; the further escaping of the key file is checked on the
    // whole entry text.
    QCOMPARE(desktopExecCommand(path), exec);
}

void tst_Autostart::entryTextEscapesForKeyFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("exec");
    // Two levels add up here. One backslash in the path becomes two by quoting and four in the key
    // file, and a quote becomes \" and then \\", which the C++ literal doubles yet again.
    QTest::newRow("quoted path") << "/opt/a\\b \"c\"/Pellora"
                                 << QByteArray("Exec=\"/opt/a\\\\\\\\b \\\\\"c\\\\\"/Pellora\"\n");
    // GLib would look for a program named with "%%": the path goes to sh as $0.
    QTest::newRow("path with percent")
        << "/opt/a\\b \"c\"/100%/Pellora"
        << QByteArray("Exec=/bin/sh -c \"exec \\\\\"\\\\$0\\\\\"\" \"/opt/a\\\\\\\\b \\\\\"c\\\\\"/100%%/Pellora\"\n");
}

// The key file escapes every backslash once more after the quoting rules.
void tst_Autostart::entryTextEscapesForKeyFile()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, exec);
    // Undoing both levels in the row with a percent sign leaves sh the script: exec "$0". The path
    // arrives as a separate argument, so the shell does not parse its characters, and exec puts
    // the program in the shell's place.
    QCOMPARE(autostartEntryText(path), QByteArray("[Desktop Entry]\n"
                                                  "Type=Application\n"
                                                  "Name=Pellora\n")
                                           + exec + "Terminal=false\n");
}

// An entry that an earlier version wrote for a path with "%" (the quoted path,
// which GLib ignores) is this executable's: switching on writes it again in
// the form GLib starts, switching off removes it.
void tst_Autostart::olderPercentEntryIsWrittenAgain()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString entryPath = dir.filePath(QStringLiteral("autostart/Pellora.desktop"));
    const QString exe = QStringLiteral("/opt/100%/Pellora");
    // The older form has the path itself as the command and no Terminal line, so it differs from
    // the current text in two places.
    const QByteArray older = "[Desktop Entry]\nType=Application\nName=Pellora\nExec=\"/opt/100%%/Pellora\"\n";
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("autostart"))));
    QVERIFY(writeAll(entryPath, older));

    QVERIFY(isAutostartRegistration(entryPath, exe));
    // Kept says that the registration already was this executable's, not that the file is
    // untouched: the next check finds its text replaced.
    QCOMPARE(applyAutostartEntry(entryPath, exe, true), StartupChange::Kept);
    QCOMPARE(readAll(entryPath), autostartEntryText(exe));
    QVERIFY(readAll(entryPath).contains("Exec=/bin/sh -c "));

    // The call above rewrote the file, so the older text is put back to check removal from the
    // same starting point.
    QVERIFY(writeAll(entryPath, older));
    QCOMPARE(applyAutostartEntry(entryPath, exe, false), StartupChange::Removed);
    QVERIFY(!QFile::exists(entryPath));
}

void tst_Autostart::entryPath_data()
{
    // An environment variable can be unset or empty, and both cases are tested, so unset needs a
    // marker of its own.
    QTest::addColumn<QByteArray>("configHome"); // "-": unset
    QTest::addColumn<QString>("expected");
    QTest::newRow("set") << QByteArray("/srv/conf") << "/srv/conf/autostart/Pellora.desktop";
    QTest::newRow("trailing slash") << QByteArray("/srv/conf/")
                                    << "/srv/conf/autostart/Pellora.desktop";
    QTest::newRow("unset") << QByteArray("-") << "/home/someone/.config/autostart/Pellora.desktop";
    QTest::newRow("empty") << QByteArray("") << "/home/someone/.config/autostart/Pellora.desktop";
    // The XDG base directory rules accept absolute paths only, so a relative one is passed over
    // and the default below HOME applies.
    QTest::newRow("relative") << QByteArray("conf")
                              << "/home/someone/.config/autostart/Pellora.desktop";
}

void tst_Autostart::entryPath()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QString, expected);
    // Both guards come before the first change, so each saves the caller's value and not the
    // test's.
    EnvironmentGuard home("HOME");
    EnvironmentGuard config("XDG_CONFIG_HOME");
    qputenv("HOME", "/home/someone");
    if (configHome == "-")
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
    QCOMPARE(autostartEntryPath(QStringLiteral("Pellora")), expected);
}

// Gives the file text for a state. The paths are those of the running test program, because that
// is the executable setStartup() registers. The same text serves as the starting state and as the
// expected one, so a row with equal states demands that the file stays the same byte for byte.
QByteArray tst_Autostart::entryText(Entry entry) const
{
    const QByteArray exe = QCoreApplication::applicationFilePath().toUtf8();
    switch (entry) {
    // Stands for no file: the test neither writes this text nor compares with it.
    case Entry::None:
        return QByteArray();
    case Entry::OwnQuoted:
        return "[Desktop Entry]\nType=Application\nName=Pellora\nExec=\"" + exe + "\"\n";
    case Entry::OwnBare:
        return "[Desktop Entry]\nType=Application\nName=Pellora\nExec=" + exe + "\n";
    // Has to equal what the program writes itself, including the order of the lines and the
    // closing Terminal line.
    case Entry::OwnWritten:
        return "[Desktop Entry]\nType=Application\nName=Pellora\nExec=\"" + exe
               + "\"\nTerminal=false\n";
    case Entry::Foreign:
        return "[Desktop Entry]\nType=Application\nName=Pellora\nExec=\"/opt/old/Pellora\"\n";
    // Hidden=true marks an entry as deleted by the user, so it does not count as a registration
    // even though its Exec matches.
    case Entry::HiddenOwn:
        return "[Desktop Entry]\nType=Application\nName=Pellora\nExec=\"" + exe
               + "\"\nHidden=true\n";
    // Legal variations for the reader to accept: a comment, blank lines, carriage returns, blanks
    // around "=", and a later group whose Exec must not replace the main one.
    case Entry::OwnSpaced:
        return "# written by hand\n\n[Desktop Entry]\r\nType = Application\r\nExec = \"" + exe
               + "\"\r\n\n[Desktop Action other]\nExec=/bin/true\n";
    // This executable stands only in an action's group, ahead of the main group, so a reader that
    // takes the first Exec line it meets would be wrong.
    case Entry::OtherGroup:
        return "[Desktop Action start]\nExec=\"" + exe
               + "\"\n[Desktop Entry]\nType=Application\nExec=/bin/true\n";
    case Entry::OwnWithArgument:
        return "[Desktop Entry]\nType=Application\nExec=\"" + exe + "\" --hidden\n";
    }
    return QByteArray();
}

void tst_Autostart::setStartupRule_data()
{
    QTest::addColumn<Entry>("before");
    QTest::addColumn<bool>("on");
    QTest::addColumn<Entry>("after");
    // True in the rows where the starting entry is not recognised as this executable's own; an own
    // entry is kept or removed without a message.
    QTest::addColumn<bool>("logged");

    QTest::newRow("absent, on") << Entry::None << true << Entry::OwnWritten << true;
    QTest::newRow("absent, off") << Entry::None << false << Entry::None << true;
    // The entry lacks the Terminal line that the program would write, yet it stays as it is,
    // because its Exec already starts this executable.
    QTest::newRow("quoted own, on") << Entry::OwnQuoted << true << Entry::OwnQuoted << false;
    QTest::newRow("bare own, on") << Entry::OwnBare << true << Entry::OwnBare << false;
    QTest::newRow("quoted own, off") << Entry::OwnQuoted << false << Entry::None << false;
    QTest::newRow("bare own, off") << Entry::OwnBare << false << Entry::None << false;
    QTest::newRow("foreign, on") << Entry::Foreign << true << Entry::OwnWritten << true;
    QTest::newRow("foreign, off") << Entry::Foreign << false << Entry::Foreign << true;
    QTest::newRow("hidden own counts as absent, on")
        << Entry::HiddenOwn << true << Entry::OwnWritten << true;
    // The hidden entry is not this executable's active registration, so switching off leaves the
    // file in place.
    QTest::newRow("hidden own counts as absent, off")
        << Entry::HiddenOwn << false << Entry::HiddenOwn << true;
    QTest::newRow("own written by hand, off") << Entry::OwnSpaced << false << Entry::None << false;
    QTest::newRow("own Exec only in an action is foreign, on")
        << Entry::OtherGroup << true << Entry::OwnWritten << true;
    // The extra argument makes it a different command, so it is not removed.
    QTest::newRow("own with an argument is foreign, off")
        << Entry::OwnWithArgument << false << Entry::OwnWithArgument << true;
}

void tst_Autostart::setStartupRule()
{
    QFETCH(Entry, before);
    QFETCH(bool, on);
    QFETCH(Entry, after);
    QFETCH(bool, logged);

    // The fixtures write the executable's path as it is, so it must need no escaping.
    QVERIFY(!QCoreApplication::applicationFilePath().contains(QRegularExpression("[\"`$\\\\%]")));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    EnvironmentGuard config("XDG_CONFIG_HOME");
    // The environment holds bytes, so the path is given in the encoding that file names use.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    // The file is named after the application, so the expected path follows the name of the test
    // program.
    const QString entryPath = dir.filePath(QStringLiteral("autostart/")
                                           + QCoreApplication::applicationName()
                                           + QStringLiteral(".desktop"));
    // Without a starting entry even the folder is absent, so the "absent, on" row also covers its
    // creation.
    if (before != Entry::None) {
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("autostart"))));
        QVERIFY(writeAll(entryPath, entryText(before)));
    }

    // Created right before the call, since the checks below compare the complete list of captured
    // messages.
    LogCapture log;
    setStartup(on);

    QCOMPARE(QFile::exists(entryPath), after != Entry::None);
    if (after != Entry::None)
        QCOMPARE(readAll(entryPath), entryText(after));
    // Nothing else is left in the folder (no temporary files of the atomic write).
    const QStringList files = QDir(dir.filePath(QStringLiteral("autostart")))
                                  .entryList(QDir::Files | QDir::Hidden | QDir::System);
    // A folder that does not exist lists no files, so 0 also fits the "absent, off" row.
    QCOMPARE(files.size(), after != Entry::None ? 1 : 0);

    if (logged) {
        // The message is the same for both directions: "foreign, off" expects it although the
        // entry is left alone.
        QCOMPARE(log.messages(), QStringList{QStringLiteral("success register")});
        const QString line = log.all().constFirst();
        QVERIFY2(line.startsWith(QStringLiteral("[INFO] [")), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("common_functions")), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral(":setStartup:")), qPrintable(line));
    } else {
        QCOMPARE(log.all(), QStringList());
    }
}

// An executable in a folder with every character that the Exec quoting and the
// key file escape: what is written is recognised again as this executable's.
void tst_Autostart::unusualPathRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString entryPath = dir.filePath(QStringLiteral("autostart/Pellora.desktop"));
    const QString exe = QStringLiteral("/opt/My \"Apps\"/$x/`y`/a\\b/100%/Pellora");
    // Differs from exe only by the trailing "2", so a comparison that stops at the end of the
    // shorter path would confuse the two.
    const QString other = QStringLiteral("/opt/My \"Apps\"/$x/`y`/a\\b/100%/Pellora2");

    // The autostart folder does not exist yet, so Written also shows that the call makes it.
    QCOMPARE(applyAutostartEntry(entryPath, exe, true), StartupChange::Written);
    QCOMPARE(readAll(entryPath), autostartEntryText(exe));
    // Recognising the entry means undoing the escapes or building the same text again; a slip in
    // either direction would give Written here instead of Kept.
    QCOMPARE(applyAutostartEntry(entryPath, exe, true), StartupChange::Kept);
    // Comes before the removal, while the entry is still there to be left alone.
    QCOMPARE(applyAutostartEntry(entryPath, other, false), StartupChange::LeftAlone);
    QCOMPARE(readAll(entryPath), autostartEntryText(exe));
    QCOMPARE(applyAutostartEntry(entryPath, exe, false), StartupChange::Removed);
    QVERIFY(!QFile::exists(entryPath));
}

// The desktop's own validator accepts the entry, escapes included.
void tst_Autostart::writtenEntryIsValid()
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing tool fails the test instead of skipping it, so a run cannot pass without the
    // validation.
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate (desktop-file-utils) is not installed");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString entryPath = dir.filePath(QStringLiteral("Pellora.desktop"));
    QVERIFY(writeAll(entryPath, autostartEntryText(QStringLiteral(
                                    "/opt/My \"Apps\"/$x/`y`/a\\b/100%/小明/Pellora"))));

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, {entryPath});
    QVERIFY(process.waitForFinished(30000));
    const QByteArray output = process.readAll();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             output.constData());
    // The validator can print warnings and still exit with 0, so its output has to be empty as
    // well.
    QVERIFY2(output.trimmed().isEmpty(), output.constData());
}

void tst_Autostart::entryStartsTheExecutable_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reader");
    // Each name aims at a different step: percent signs at field codes, quotes and backslashes at
    // the escaping, "$HOME" and `id` at expansion by a shell, and blanks at splitting into words.
    // With two readers, the eight folders make 16 rows.
    const QStringList folders = {QStringLiteral("plain"), QStringLiteral("100%"), QStringLiteral("%f %u"),
                                 QStringLiteral("My Apps"), QStringLiteral("a \"quoted\" name"),
                                 QStringLiteral("$HOME and `id`"), QStringLiteral("it's a=b"),
                                 QStringLiteral("all: 100% \"q\" $x 'y' `z` \\ =")};
    for (const QString &reader : {QStringLiteral("gio"), QStringLiteral("DesktopEntry")})
        for (const QString &folder : folders)
            QTest::newRow(qPrintable(reader + ": " + folder)) << folder << reader;
}

// The entry that is written starts exactly this executable, as one argument,
// through GLib (gio launch, as GLib-based sessions start autostart entries)
// and through the desktop entry reader that the launcher uses.
void tst_Autostart::entryStartsTheExecutable()
{
    QFETCH(QString, folder);
    QFETCH(QString, reader);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(folder));
    // A stand-in for Pellora that notes how it was started.
    const QString exe = dir.path() + QLatin1Char('/') + folder + QStringLiteral("/Pellora");
    const QString ran = dir.path() + QLatin1Char('/') + folder + QStringLiteral("/ran");
    // The script writes its own path and the number of its arguments beside itself. A path that
    // was split, expanded or escaped wrongly would not find the script, or would change one of the
    // two lines.
    QVERIFY(writeAll(exe, "#!/bin/sh\n{ printf '%s\\n' \"$0\"; printf '%s\\n' \"$#\"; } > \"$(dirname \"$0\")/ran\"\n"));
    // Reading is needed besides executing, because the shell named in the first line opens the
    // script as a file.
    QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString entryPath = dir.filePath(QStringLiteral("autostart/Pellora.desktop"));
    QCOMPARE(applyAutostartEntry(entryPath, exe, true), StartupChange::Written);
    QVERIFY(isAutostartRegistration(entryPath, exe));

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (reader == QLatin1String("gio")) {
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        QVERIFY2(!gio.isEmpty(), "gio (libglib2.0-bin) is not installed");
        process.start(gio, {QStringLiteral("launch"), entryPath});
    } else {
        // The reader has to undo the key file's escapes, the quoting and the doubled percent
        // signs, leaving the program and its arguments as separate strings.
        const QStringList command = DesktopEntry::fromFile(entryPath).command();
        QVERIFY(!command.isEmpty());
        // QProcess passes the strings on without a shell, so nothing expands them a second time.
        process.start(command.first(), command.mid(1));
    }
    QVERIFY(process.waitForFinished(30000));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAll().constData());
    // `gio launch` may return before the started program has done its work, so the result is
    // waited for.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ran), 10000);
    // Retried as well, because the redirection creates the file before both lines are in it. The 0
    // means that the program got no arguments.
    QTRY_COMPARE_WITH_TIMEOUT(readAll(ran), exe.toUtf8() + "\n0\n", 10000);
}

// A folder that cannot be made is reported as an error instead of a success.
void tst_Autostart::setStartupReportsWriteFailure()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeAll(dir.filePath(QStringLiteral("blocker")), "not a folder"));
    EnvironmentGuard config("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME names an ordinary file, so no autostart folder can be made below it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("blocker"))));

    LogCapture log;
    setStartup(true);

    // Exactly one line is expected, so the error is neither repeated nor followed by the success
    // message.
    QCOMPARE(log.all().size(), 1);
    QVERIFY2(log.all().constFirst().startsWith(QStringLiteral("[ERROR] [")),
             qPrintable(log.all().constFirst()));
    QVERIFY(log.all().constFirst().contains(QStringLiteral(":setStartup:")));
    QVERIFY(!log.contains(QStringLiteral("success register")));
}

// No window system is needed, but a core application is: applicationFilePath() and
// applicationName() depend on it.
QTEST_GUILESS_MAIN(tst_Autostart)
#include "tst_autostart.moc"
